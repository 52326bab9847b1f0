#!/bin/sh
# Runs clang-tidy 14 (.clang-tidy) on the C++ files changed since main, and fails on any warning
# in them. The files are those that differ from the merge base of HEAD and main (or of HEAD and
# TIDY_BASE; origin/main in a clone), committed or not, untracked ones included; on main itself,
# the uncommitted ones.
# Warnings in headers count only for the headers among them.
#
#   scripts/check-tidy.sh          (BUILD_DIR=build by default: its compile_commands.json)
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
BASE_REF=${TIDY_BASE:-main}
if [ ! -f "$BUILD_DIR/compile_commands.json" ]; then
    echo "check-tidy: no $BUILD_DIR/compile_commands.json; configure and build $BUILD_DIR first" >&2
    exit 1
fi
base=$(git merge-base HEAD "$BASE_REF" 2>/dev/null || git merge-base HEAD "origin/$BASE_REF" 2>/dev/null ||
    git rev-parse HEAD)
changed=$( { git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h'
             git ls-files --others --exclude-standard -- '*.cpp' '*.h'; } | sort -u)
sources=""
headers=""
for f in $changed; do
    case $f in
    *.h) headers="$headers|$(pwd)/$f" ;;
    *.cpp)
        # Only files that the build compiles (the fuzz targets are not in every build).
        if grep -q "\"file\": \"$(pwd)/$f\"" "$BUILD_DIR/compile_commands.json"; then
            sources="$sources $f"
        fi
        ;;
    esac
done
if [ -z "$sources" ]; then
    echo "check-tidy: no changed C++ source to check"
    exit 0
fi
filter="^(${headers#|})\$"
[ -n "$headers" ] || filter='^$'
echo "check-tidy: $(echo $sources | wc -w) changed sources"
log=$BUILD_DIR/clang-tidy.log
status=0
# shellcheck disable=SC2086
printf '%s\n' $sources | xargs -P "$(nproc)" -n 1 clang-tidy-14 -p "$BUILD_DIR" --quiet \
    -header-filter="$filter" -warnings-as-errors='*' >"$log" 2>&1 || status=1
if [ "$status" != 0 ]; then
    grep -v -e "warnings generated" -e "^Suppressed" -e "^Use -header-filter" "$log" >&2 || true
    echo "check-tidy: clang-tidy found problems (above, and in $log)" >&2
    exit 1
fi
echo "check-tidy: clean"
