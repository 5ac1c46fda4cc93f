#!/usr/bin/env bash
# Installs the build dependencies, builds the plug-ins (Release) and installs them for the current
# user: VST3 in ~/.vst3, LV2 in ~/.lv2, the Standalone program as ~/.local/bin/mirovel-channel.
# The build folder is the one tools/test.sh uses (tools/build-settings.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/build-settings.sh

tools/install-deps.sh
configure_release_build
cmake --build "$mirovel_build_dir" --target MirovelChannel_All --parallel "$(nproc)"
cmake --install "$mirovel_build_dir"
