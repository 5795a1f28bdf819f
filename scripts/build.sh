#!/bin/sh
# Configures lumo3d (release build with debug information) in build/default and builds what the
# main job needs: the lumo3d command and LUMO3D.COM (no tests, no benchmarks).
set -eu
cd "$(dirname "$0")/.."
cmake --preset default
cmake --build --preset main
