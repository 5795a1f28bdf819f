#!/bin/sh
# Configures and builds lumo3d (release build with debug information) in build/default.
set -eu
cd "$(dirname "$0")/.."
cmake --preset default
cmake --build --preset default
