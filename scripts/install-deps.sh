#!/bin/sh
# Installs everything lumo3d needs to build and test on Debian 12. Run as root.
set -eu
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# liballegro4-dev and gnuplot-nox serve the side-by-side benchmark and its plot only; libsdl2-dev
# and unifont (its glyphs) the window, xvfb and xdotool the window's tests.
apt-get install -y -qq --no-install-recommends \
    build-essential g++ cmake ninja-build pkg-config clang-format-14 clang \
    libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev \
    libpng-dev libunicorn-dev libgif-dev libtomlplusplus-dev libtinyobjloader-dev libzydis-dev \
    libturbojpeg0-dev libstb-dev \
    liballegro4-dev gnuplot-nox \
    nasm gcc-multilib g++-multilib libc6-dev-i386 \
    libc-bin \
    dosbox mtools \
    libsdl2-dev unifont xvfb xdotool
