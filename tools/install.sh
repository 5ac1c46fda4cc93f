#!/usr/bin/env bash
# Installs the build dependencies, builds Release and installs the plug-ins for the current user:
# VST3 in ~/.vst3, LV2 in ~/.lv2, the Standalone program as ~/.local/bin/mirovel-channel.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIROVEL_BUILD_TESTS=OFF -DMIROVEL_BUILD_BENCHMARKS=OFF
cmake --build build --parallel "$(nproc)"
cmake --install build
