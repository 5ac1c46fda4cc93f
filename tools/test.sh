#!/usr/bin/env bash
# Builds everything (plug-ins, tests, benchmarks) and runs the whole test suite. The build folder
# is the one tools/install.sh uses (tools/build-settings.sh), so either may run first.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/build-settings.sh

configure_release_build
cmake --build "$mirovel_build_dir" --parallel "$(nproc)"
ctest --test-dir "$mirovel_build_dir" --output-on-failure --no-tests=error --parallel "$(nproc)"
