#!/bin/sh
# Installs everything lumo3d needs to build and test on Debian 12. Run as root.
set -eu
export DEBIAN_FRONTEND=noninteractive
# The web build compiles Debian's own sources of its C libraries (apt-get source): a deb-src entry
# for the archive the packages come from.
sources=/etc/apt/sources.list.d/lumo3d-source-packages.sources
if [ ! -e "$sources" ]; then
    cat >"$sources" <<'LIST'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
LIST
fi
apt-get update -qq
# liballegro4-dev and gnuplot-nox serve the side-by-side benchmark and its plot only; libsdl2-dev
# and unifont (its glyphs) the window, xvfb and xdotool the window's tests; chromium runs DOSBox-X
# for the PC-98 emulator check and the playground for its browser tests; emscripten, node-acorn and
# dpkg-dev (apt-get source) build the playground.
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
    emscripten node-acorn dpkg-dev chromium
# node and npm run the PC-98 emulator check (tests/pc98_emulator, in Chromium) and the playground's
# browser tests, unless a node is there already (one not from Debian brings its own npm, which
# Debian's would conflict with).
if ! command -v npm >/dev/null 2>&1; then
    apt-get install -y -qq --no-install-recommends nodejs npm
fi
