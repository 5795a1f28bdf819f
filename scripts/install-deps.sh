#!/bin/sh
# Installs everything lumo3d needs to build and test on Debian 12. Run as root.
set -eu
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# liballegro4-dev and gnuplot-nox serve the side-by-side benchmark and its plot only; libsdl2-dev
# and unifont (its glyphs) the window, xvfb and xdotool the window's tests; chromium runs DOSBox-X
# for the PC-98 emulator check.
apt-get install -y -qq --no-install-recommends \
    build-essential g++ cmake ninja-build pkg-config clang-format-14 clang \
    libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev \
    libpng-dev libunicorn-dev libgif-dev libtomlplusplus-dev libtinyobjloader-dev libzydis-dev \
    libturbojpeg0-dev libstb-dev \
    liballegro4-dev gnuplot-nox \
    nasm gcc-multilib g++-multilib libc6-dev-i386 \
    libc-bin \
    dosbox mtools \
    libsdl2-dev unifont xvfb xdotool \
    chromium
# node and npm run the PC-98 emulator check (tests/pc98_emulator, in Chromium), unless a node is
# there already (one not from Debian brings its own npm, which Debian's would conflict with).
if ! command -v npm >/dev/null 2>&1; then
    apt-get install -y -qq --no-install-recommends nodejs npm
fi
