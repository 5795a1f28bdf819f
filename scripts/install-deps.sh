#!/bin/sh
# Installs everything lumo3d needs to build and test on Debian 12. Run as root.
set -eu
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends \
    build-essential g++ cmake ninja-build pkg-config \
    libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev \
    libpng-dev libunicorn-dev libcapstone-dev libgif-dev libtomlplusplus-dev libtinyobjloader-dev libzydis-dev \
    nasm gcc-multilib g++-multilib libc6-dev-i386 \
    libc-bin
