#!/bin/sh
# Checks that every C++ file of the project is formatted as .clang-format says, with
# clang-format 14 (Debian 12's clang-format-14): other versions format some constructs
# differently. Names the files that are not, and how to format them.
set -eu
cd "$(dirname "$0")/.."
format=clang-format-14
if ! command -v "$format" >/dev/null 2>&1; then
    echo "check-format: $format is missing; ./scripts/install-deps.sh installs it" >&2
    exit 1
fi
version=$("$format" --version)
case "$version" in
    *"version 14."*) ;;
    *) echo "check-format: $format says \"$version\", not version 14" >&2; exit 1 ;;
esac

if [ -d .git ] || [ -f .git ]; then
    files=$(git ls-files '*.cpp' '*.hpp')
else
    files=$(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.hpp' \) -print)
fi
# A few dozen files to each clang-format run, as many runs at a time as the machine has
# processors; each file it finds unformatted it names in a "FILE:LINE:COLUMN: error" line.
failed=""
report=$(printf '%s\n' $files | xargs -n 32 -P "$(nproc)" "$format" --dry-run --Werror 2>&1 >/dev/null) || failed=yes
unformatted=$(printf '%s\n' "$report" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/ \1/p' |
    sort -u | tr -d '\n')
if [ -z "$unformatted" ] && [ -n "$failed" ]; then
    echo "check-format: $format failed:" >&2
    printf '%s\n' "$report" >&2
    exit 1
fi
if [ -n "$unformatted" ]; then
    echo "check-format: these files are not formatted as .clang-format says:" >&2
    for file in $unformatted; do
        echo "  $file" >&2
    done
    echo "format them with: $format -i$unformatted" >&2
    exit 1
fi
