#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing Mirovel Channel needs.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    juce-modules-source juce-tools
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev
    libxrender-dev libgl1-mesa-dev libpng-dev libjpeg-dev zlib1g-dev
    libgtest-dev libbenchmark-dev
    liblilv-dev lv2-dev sordi   # the LV2 host tests (lilv) and the check of the LV2 metadata
    clang libclang-rt-14-dev   # tools/sanitize.sh
    clang-format               # tools/check-format.sh
    xvfb xauth fonts-dejavu-core   # the window tests: a virtual X screen for the editor and the Standalone
    libxtst-dev                    # the window tests' clicks and key presses (XTest)
)

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${packages[@]}"
