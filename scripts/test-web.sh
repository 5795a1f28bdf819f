#!/bin/sh
# Runs the playground's browser tests (web/tests): the page that scripts/build-web.sh wrote into
# build/web, served by build/default/lumo3d serve, in Debian's chromium, headless. The test
# packages come from web/tests/package-lock.json (npm ci); no browser is downloaded.
set -eu
cd "$(dirname "$0")/.."
for file in build/default/lumo3d build/web/index.html; do
    if [ ! -e "$file" ]; then
        echo "test-web.sh: $file is missing: build with scripts/build.sh and scripts/build-web.sh first" >&2
        exit 1
    fi
done
cd web/tests
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
node --test
