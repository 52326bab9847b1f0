#!/bin/sh
# Installs the Debian packages that the build, the tests and the fonts need. Safe to run again.
set -e
PACKAGES="build-essential cmake ninja-build pkg-config googletest libgtest-dev libgmock-dev \
libbenchmark-dev libpng-dev libsdl2-dev hershey-fonts-data console-data \
clang-14 libclang-rt-14-dev clang-format-14 clang-tidy-14 xvfb xdotool x11-apps imagemagick tmux \
libchafa-dev libgif-dev libncurses-dev python3 libdeflate-dev optipng \
emscripten nodejs chromium"
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
fi
# npm comes with some builds of Node.js (NodeSource's) and as a package of its own with Debian's.
if ! command -v npm >/dev/null 2>&1; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq npm
fi
