#!/bin/sh
# Short fuzz run of every libFuzzer target, for CI and for a quick local check.
#
#   scripts/fuzz.sh [SECONDS]      (default 60, or the environment variable FUZZ_SECONDS)
#
# Builds build-fuzz with clang and -DFUZZ=ON, then runs every target at the same time for
# SECONDS with -timeout=10 and -rss_limit_mb=2048, each on its own corpus under
# build-fuzz/fuzz-corpus/<target>/ (kept between runs) seeded from fuzz/corpus/<target>/,
# fuzz/regressions/<target>/ and, for the two RIP readers, the pictures of RIP/, the corpus (tests/corpus) and
# the tests' fixtures. Any crash, leak, timeout or out-of-memory input is copied into
# fuzz/regressions/<target>/ for a human to look at and commit; the script then exits 1.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
DURATION=${1:-${FUZZ_SECONDS:-60}}
BUILD=$ROOT/build-fuzz
TARGETS="rip_reader_fuzz rip_complete_fuzz rip_names_fuzz joinform_keys_fuzz"
CC_FUZZ=${CC_FUZZ:-clang-14}
CXX_FUZZ=${CXX_FUZZ:-clang++-14}

CC=$CC_FUZZ CXX=$CXX_FUZZ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DFUZZ=ON -DBUILD_TESTING=OFF \
    -DBUILD_BENCHMARKS=OFF -DJOINFORM_WERROR=ON >/dev/null
# The viewer's text commands draw with the stroked fonts in FONTS/ beside the executables.
EXTRA=""
if ninja -C "$BUILD" -t targets all 2>/dev/null | grep -q '^stroked_fonts:'; then
    EXTRA=stroked_fonts
fi
# shellcheck disable=SC2086
cmake --build "$BUILD" --target $TARGETS $EXTRA

seed_rip_reader() {
    dir=$1
    mkdir -p "$dir"
    for f in "$ROOT"/RIP/*.RIP "$ROOT"/RIP/*.rip "$ROOT"/tests/corpus/*.rip "$ROOT"/tests/ripshow/golden/*.rip; do
        [ -f "$f" ] && cp "$f" "$dir/" || true
    done
}

RUN_DIR=$BUILD/fuzz-run
rm -rf "$RUN_DIR"
mkdir -p "$RUN_DIR"
pids=""
for t in $TARGETS; do
    corpus=$BUILD/fuzz-corpus/$t
    seeds=$RUN_DIR/$t-seeds
    mkdir -p "$corpus" "$seeds" "$RUN_DIR/$t-artifacts" "$ROOT/fuzz/regressions/$t"
    [ -d "$ROOT/fuzz/corpus/$t" ] && cp "$ROOT/fuzz/corpus/$t"/* "$seeds/" 2>/dev/null || true
    for f in "$ROOT/fuzz/regressions/$t"/*; do
        [ -f "$f" ] && [ "$(basename "$f")" != README.md ] && cp "$f" "$seeds/" || true
    done
    { [ "$t" = rip_reader_fuzz ] || [ "$t" = rip_complete_fuzz ]; } && seed_rip_reader "$seeds"
    echo "fuzz: $t for $DURATION s"
    (
        cd "$RUN_DIR"
        if "$BUILD/bin/$t" -max_total_time="$DURATION" -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="$RUN_DIR/$t-artifacts/" \
            "$corpus" "$seeds" >"$RUN_DIR/$t.log" 2>&1; then
            echo 0 >"$RUN_DIR/$t.status"
        else
            echo 1 >"$RUN_DIR/$t.status"
        fi
    ) &
    pids="$pids $!"
done
# shellcheck disable=SC2086
wait $pids

failed=0
for t in $TARGETS; do
    log=$RUN_DIR/$t.log
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | tail -1)
    found=0
    for a in "$RUN_DIR/$t-artifacts"/*; do
        [ -f "$a" ] || continue
        found=$((found + 1))
        cp "$a" "$ROOT/fuzz/regressions/$t/"
        echo "fuzz: $t: kept $(basename "$a") in fuzz/regressions/$t/"
    done
    status=$(cat "$RUN_DIR/$t.status")
    if [ "$status" != 0 ] || [ "$found" != 0 ]; then
        failed=1
        echo "fuzz: $t FAILED ($found inputs kept); log: $log"
        grep -E "^(==[0-9]+==ERROR|SUMMARY|fuzz check failed|ALARM)" "$log" | head -5 || true
    else
        echo "fuzz: $t ok: ${runs:-?} runs, ${rate:-?} runs/s, peak RSS ${rss:-?} MB"
    fi
done
exit $failed
