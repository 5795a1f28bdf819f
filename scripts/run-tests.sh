#!/bin/sh
# Checks the formatting, then builds lumo3d twice, as a release build with GCC and with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs the tests of each preset (the
# sanitizer preset leaves the parity suite to the release build), as many at a time as the
# machine has processors. After the release build's tests, the playground page is built with
# emscripten and tested in a headless chromium against the release build's lumo3d.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc)
echo "== formatting"
./scripts/check-format.sh
for preset in default sanitize; do
    echo "== $preset build"
    cmake --preset "$preset"
    cmake --build --preset "$preset" --parallel "$jobs"
    echo "== $preset tests"
    ctest --preset "$preset" --parallel "$jobs"
    if [ "$preset" = default ]; then
        echo "== web build"
        ./scripts/build-web.sh
        echo "== browser tests"
        ./scripts/test-web.sh
    fi
done
