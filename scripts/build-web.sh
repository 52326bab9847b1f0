#!/bin/sh
# Builds the ripshow page into build-web/site/: the renderer compiled to WebAssembly with
# Debian's emscripten (no downloads, no ports), the page from web/ and the bundled pictures.
# Any static web server can serve the folder, for example:
#   python3 -m http.server -d build-web/site 8000     and open http://127.0.0.1:8000/
# The font converters run on this machine, so they come from a native build: HOST_BUILD names
# its folder (build/ by default), and only the converters are built there if they are missing.
set -e
cd "$(dirname "$0")/.."
JOBS=$(nproc)
HOST_BUILD=${HOST_BUILD:-build}
WEB_BUILD=${WEB_BUILD:-build-web}

if [ ! -x "$HOST_BUILD/bin/fontconv" ] || [ ! -x "$HOST_BUILD/bin/bitmapfont" ]; then
    [ -f "$HOST_BUILD/CMakeCache.txt" ] || cmake -S . -B "$HOST_BUILD" -G Ninja
    cmake --build "$HOST_BUILD" -j "$JOBS" --target fontconv bitmapfont
fi

# Debian's emscripten finds its JavaScript modules (acorn and others) here; its cache is the
# prebuilt one it ships, so EM_CACHE stays unset.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcmake cmake -S . -B "$WEB_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DJOINFORM_WERROR=ON \
    -DJOINFORM_HOST_TOOLS="$(cd "$HOST_BUILD/bin" && pwd)" >/dev/null
cmake --build "$WEB_BUILD" -j "$JOBS"
echo "The page is in $WEB_BUILD/site/"
