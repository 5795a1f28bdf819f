#!/bin/sh
# Builds lumo3d twice, as a release build and with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test in both.
set -eu
cd "$(dirname "$0")/.."
for preset in default sanitize; do
    echo "== $preset build"
    cmake --preset "$preset"
    cmake --build --preset "$preset"
    echo "== $preset tests"
    ctest --preset "$preset"
done
