#!/bin/sh
# Draws the golden images of the corpus (tests/corpus) again, on purpose, after a change in drawing.
#
#   scripts/update-goldens.sh        (BUILD_DIR=build by default; CORPUS_DIR=tests/corpus)
#
# Builds rip2png, draws every corpus picture into tests/golden/corpus/<name>.png, removes the
# goldens whose picture is gone, then draws the complete-command-set goldens of the pictures that
# the two command sets draw differently into tests/golden/corpus-complete/ (with the test program
# complete_corpus_test, which chooses those pictures from the tests/corpus it was built with),
# and lists what changed. Look at the changed images, then commit
# them with a message that says why the drawing changed.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${BUILD_DIR:-build}
CORPUS_DIR=${CORPUS_DIR:-$ROOT/tests/corpus}
GOLDEN_DIR=$ROOT/tests/golden/corpus

if [ ! -d "$CORPUS_DIR" ]; then
    echo "update-goldens: no corpus at $CORPUS_DIR" >&2
    exit 1
fi
[ -f "$BUILD_DIR/build.ninja" ] || cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DJOINFORM_WERROR=ON
# rip2png draws text with the stroked fonts in FONTS/ beside it: without them every golden would
# show the fallback font.
cmake --build "$BUILD_DIR" --target rip2png stroked_fonts complete_corpus_test
[ -f "$BUILD_DIR/bin/FONTS/TRIP.CHR" ] || { echo "update-goldens: no fonts in $BUILD_DIR/bin/FONTS" >&2; exit 1; }

mkdir -p "$GOLDEN_DIR"
for golden in "$GOLDEN_DIR"/*.png; do
    [ -f "$golden" ] || continue
    name=$(basename "$golden" .png)
    if [ ! -f "$CORPUS_DIR/$name.rip" ]; then
        rm "$golden"
        echo "update-goldens: removed $golden (no picture $name.rip)"
    fi
done
"$BUILD_DIR/bin/rip2png" "$CORPUS_DIR"/*.rip -o "$GOLDEN_DIR"
echo "update-goldens: $(ls "$GOLDEN_DIR"/*.png | wc -l) goldens in tests/golden/corpus/"

COMPLETE_DIR=$ROOT/tests/golden/corpus-complete
mkdir -p "$COMPLETE_DIR"
rm -f "$COMPLETE_DIR"/*.png
UPDATE_GOLDENS=1 "$BUILD_DIR/bin/complete_corpus_test" --gtest_filter='Corpus/CompleteGolden.*' >/dev/null
echo "update-goldens: $(ls "$COMPLETE_DIR"/*.png | wc -l) goldens in tests/golden/corpus-complete/"
git status --short -- "$GOLDEN_DIR" "$COMPLETE_DIR" || true
