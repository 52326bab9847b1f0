#!/bin/sh
# Builds everything from scratch and runs the whole test suite twice: once plain with warnings as
# errors, once under AddressSanitizer and UndefinedBehaviorSanitizer. Exits non-zero on any failure.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
JOBS=$(nproc)
sh scripts/check-format.sh

cmake -S . -B build -G Ninja -DJOINFORM_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$JOBS"
ctest --test-dir build --output-on-failure -j "$JOBS"

cmake -S . -B build-sanitize -G Ninja -DJOINFORM_WERROR=ON -DSANITIZE=ON -DBUILD_BENCHMARKS=OFF \
    -DCMAKE_BUILD_TYPE=Debug
cmake --build build-sanitize -j "$JOBS"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure -j "$JOBS"

# A short fuzz run of every libFuzzer target (clang, -DFUZZ=ON in build-fuzz): 60 s with the
# three targets at once; fails on any crash, leak or hang and keeps the input under
# fuzz/regressions/.
sh scripts/fuzz.sh 60
