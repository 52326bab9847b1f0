#!/bin/sh
# Usage: readme_example_test.sh BUILD_DIR SOURCE_DIR RIP2PNG [EXTRA_FLAGS]
# Installs the build into a temporary prefix, compiles the C++ example of ripshow/README.md
# against it with pkg-config alone, and checks that it draws each test picture with rip2png's
# pixels. Fails with a message on the first difference.
set -eu
build=$1
source=$2
rip2png=$3
extra_flags=${4:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/ripshow-install-XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
# The first C++ block of the README's section on using the renderer in a program.
awk '/^## Using the renderer in a program/ { section = 1 }
     section && /^```cpp/ { block = 1; next }
     block && /^```/ { exit }
     block { print }' "$source/ripshow/README.md" >"$work/topnm.cpp"
[ -s "$work/topnm.cpp" ] || { echo "no example found in ripshow/README.md"; exit 1; }

flags=$(PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" pkg-config --cflags --libs ripshow)
# Built from outside the source tree, so that only what was installed can be found.
# shellcheck disable=SC2086 # the flags are words
(cd "$work" && c++ -std=c++20 -Wall -Werror $extra_flags topnm.cpp $flags -o topnm)

for picture in "$source/RIP/DEMO.RIP" "$source/RIP/SAMPLER.RIP" "$source/tests/corpus/set1-bear.rip"; do
    name=$(basename "$picture")
    # Run in an empty folder: the fonts must come from the library, not from a FONTS folder.
    (cd "$work" && ./topnm "$picture" "$work/$name.ppm")
    "$rip2png" -q "$picture" "$work/$name.png"
    ours=$(/usr/bin/convert "$work/$name.ppm" rgb:- | sha256sum)
    theirs=$(/usr/bin/convert "$work/$name.png" rgb:- | sha256sum)
    if [ "$ours" != "$theirs" ]; then
        echo "$name: the installed renderer drew other pixels than rip2png"
        exit 1
    fi
done
echo "the installed example drew every picture as rip2png does"
