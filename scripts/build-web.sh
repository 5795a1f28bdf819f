#!/bin/sh
# Builds the playground page: the machine, the native resident and the scene tools compiled to
# WebAssembly with Debian's emscripten, and the static page around them, into build/web/
# (index.html, lumo3d.js, lumo3d.wasm, the page's script and style, the demo's files).
#
# The C libraries the scene tools use (zlib, libpng, giflib, libjpeg-turbo) and the two C++ ones
# (toml++, tinyobjloader) are built with emcc from Debian's own source packages, at the very
# versions the host has installed, so that the page reads and writes pictures as `lumo3d render`
# does, to the byte; stb_image, one header, is taken as Debian installs it.
# emscripten's own ports cannot be used: Debian's emscripten has a frozen cache. Everything is
# kept in build/emscripten/ and built again only when its version changes.
#
# Needs what scripts/install-deps.sh installs (emscripten, node-acorn, dpkg-dev and a deb-src
# entry for the archive). LUMO3D.COM is not part of the page: it runs on the x86 processor,
# which the web build leaves out.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
work=$root/build/emscripten
sources=$work/sources
prefix=$work/prefix
site=$root/build/web
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4

# Debian's emscripten runs its JavaScript tools on node and finds Debian's node-acorn there; a node
# that is not Debian's looks only in its own folders.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

for tool in emcc emcmake emmake emar dpkg-query apt-get cmake ninja node; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "build-web.sh: $tool is missing: run scripts/install-deps.sh first" >&2
        exit 1
    fi
done

# The version of the source package behind an installed development package.
source_version() {
    if ! dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null; then
        echo "build-web.sh: $1 is not installed: run scripts/install-deps.sh first" >&2
        exit 1
    fi
}

# fetch SOURCE_PACKAGE DEV_PACKAGE: unpacks the source package at the version of the installed
# DEV_PACKAGE into $sources/SOURCE_PACKAGE and prints its folder.
fetch() {
    version=$(source_version "$2")
    folder=$sources/$1
    if [ "$(cat "$folder/.version" 2>/dev/null)" != "$version" ]; then
        rm -rf "$folder"
        mkdir -p "$folder/unpacked"
        (cd "$folder/unpacked" && apt-get source -qq "$1=$version" >/dev/null 2>"$folder/apt.log") || {
            cat "$folder/apt.log" >&2
            echo "build-web.sh: apt-get source $1=$version failed (is there a deb-src entry? scripts/install-deps.sh adds one)" >&2
            exit 1
        }
        mv "$(find "$folder/unpacked" -mindepth 1 -maxdepth 1 -type d | head -n 1)" "$folder/tree"
        rm -rf "$folder/unpacked"
        echo "$version" >"$folder/.version"
    fi
    echo "$folder/tree"
}

# quietly LOG COMMAND...: runs COMMAND with its output in $work/logs/LOG.log, shown when it fails.
quietly() {
    log=$work/logs/$1.log
    shift
    mkdir -p "$work/logs"
    if ! "$@" >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "build-web.sh: failed: $* (the whole output is in $log)" >&2
        exit 1
    fi
}

# built NAME VERSION: true when NAME was installed into the prefix at VERSION already.
built() {
    [ "$(cat "$prefix/.built-$1" 2>/dev/null)" = "$2" ]
}
mark_built() {
    echo "$2" >"$prefix/.built-$1"
}

mkdir -p "$sources" "$prefix/include" "$prefix/lib"
# C++ exceptions are caught (emscripten leaves them out unless asked): the tools report every
# failure by one. Test programs a configure step runs (libjpeg-turbo's type sizes) run on node
# without its fetch, which this emscripten's JavaScript mistakes for a browser's.
node=$(command -v node)
cmake_options="-G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$prefix -DCMAKE_FIND_ROOT_PATH=$prefix -DBUILD_SHARED_LIBS=OFF -DCMAKE_CXX_FLAGS=-fexceptions -DCMAKE_CROSSCOMPILING_EMULATOR=$node;--no-experimental-fetch"

echo "== zlib"
tree=$(fetch zlib zlib1g-dev)
version=$(source_version zlib1g-dev)
if ! built zlib "$version"; then
    cd "$tree"
    quietly zlib-configure emconfigure ./configure --static --prefix="$prefix"
    quietly zlib-build emmake make -j"$jobs" libz.a
    quietly zlib-install emmake make install
    cd "$root"
    mark_built zlib "$version"
fi

# cmake_package NAME SOURCE_PACKAGE DEV_PACKAGE [OPTION...]: the source package's own CMake
# build, with OPTIONs, installed into the prefix.
cmake_package() {
    name=$1
    echo "== $name"
    tree=$(fetch "$2" "$3")
    version=$(source_version "$3")
    shift 3
    if ! built "$name" "$version"; then
        # shellcheck disable=SC2086
        quietly "$name-configure" emcmake cmake -S "$tree" -B "$work/$name" $cmake_options "$@"
        quietly "$name-build" cmake --build "$work/$name" --parallel "$jobs"
        quietly "$name-install" cmake --install "$work/$name"
        mark_built "$name" "$version"
    fi
}

cmake_package libpng libpng1.6 libpng-dev -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_ROOT="$prefix"
cmake_package libjpeg-turbo libjpeg-turbo libturbojpeg0-dev -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
    -DWITH_TURBOJPEG=ON -DWITH_JAVA=OFF
cmake_package toml++ tomlplusplus libtomlplusplus-dev
cmake_package tinyobjloader tinyobjloader libtinyobjloader-dev

# giflib has a plain Makefile.
echo "== giflib"
tree=$(fetch giflib libgif-dev)
version=$(source_version libgif-dev)
if ! built giflib "$version"; then
    quietly giflib-build emmake make -C "$tree" -j"$jobs" CC=emcc AR=emar libgif.a
    cp "$tree/libgif.a" "$prefix/lib/"
    cp "$tree/gif_lib.h" "$prefix/include/"
    mark_built giflib "$version"
fi

# stb_image is one header: Debian's libstb-dev as it is installed.
echo "== stb"
stb=$(dpkg-query -L libstb-dev 2>/dev/null | grep '/stb/stb_image\.h$' || true)
if [ -z "$stb" ]; then
    echo "build-web.sh: libstb-dev is not installed: run scripts/install-deps.sh first" >&2
    exit 1
fi
mkdir -p "$prefix/include/stb"
cp "$stb" "$prefix/include/stb/"

echo "== lumo3d for the web"
# shellcheck disable=SC2086
quietly lumo3d-configure emcmake cmake -S "$root" -B "$work/lumo3d" $cmake_options -DLUMO3D_WEB_SITE_DIR="$site" -DLUMO3D_WEB=ON \
    -DLUMO3D_X86_PROCESSOR=OFF -DLUMO3D_DOS_PROGRAMS=OFF -DLUMO3D_COMMAND=OFF -DLUMO3D_TESTS=OFF \
    -DLUMO3D_BENCHMARKS=OFF -DLUMO3D_INSTALL=OFF -DLUMO3D_WERROR=ON -DGIF_INCLUDE_DIR="$prefix/include" \
    -DGIF_LIBRARY="$prefix/lib/libgif.a" -DLUMO3D_STB_INCLUDE_DIR="$prefix/include"
nice cmake --build "$work/lumo3d" --parallel "$jobs" --target lumo3d_web_site
echo "build-web.sh: the page is in $site (serve it with: lumo3d serve $site)"
