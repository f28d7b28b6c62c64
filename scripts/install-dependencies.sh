#!/usr/bin/env bash
# Installs everything the build, the program and the tests need on Debian 12.
set -euo pipefail

packages=(
    build-essential cmake pkg-config patch
    juce-modules-source libasound2-dev libfreetype-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev
    libxcursor-dev libxtst-dev libpng-dev libjpeg-dev fonts-dejavu-core
    googletest libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
    xvfb xauth xdotool openbox x11-utils
    clang libclang-rt-14-dev
    bash-completion desktop-file-utils appstream lintian file man-db jq
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
