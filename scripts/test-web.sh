#!/bin/sh
# The web front end's tests: the renderer's unit tests built for wasm32 and run under Node, then
# the page in Debian's Chromium (playwright-core from tests/web/package-lock.json) against
# rip2png's images. Needs the native build (HOST_BUILD, build/ by default) with rip2png.
set -e
cd "$(dirname "$0")/.."
HOST_BUILD=${HOST_BUILD:-build}
WEB_BUILD=${WEB_BUILD:-build-web}
HOST_BUILD="$HOST_BUILD" WEB_BUILD="$WEB_BUILD" sh scripts/build-web.sh
ctest --test-dir "$WEB_BUILD" --output-on-failure -j "$(nproc)"
site=$(cd "$WEB_BUILD/site" && pwd)
rip2png=$(cd "$HOST_BUILD/bin" && pwd)/rip2png
[ -x "$rip2png" ] || cmake --build "$HOST_BUILD" -j "$(nproc)" --target rip2png
cd tests/web
npm ci --no-audit --no-fund --loglevel=error
SITE_DIR="$site" RIP2PNG="$rip2png" node --test web_test.mjs
