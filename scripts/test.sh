#!/bin/sh
# The whole check, as CI runs it: formatting, clang-tidy on the changed files, the suite built
# with warnings as errors, the web page's tests in Chromium, the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, the tests that draw in several threads at
# once under ThreadSanitizer, and a one-minute run of each of the four libFuzzer targets. Exits
# non-zero on any failure.
#
# It builds in folders of its own (build-check, build-web, build-sanitize, build-tsan,
# build-fuzz) and keeps them, so a second run rebuilds only what changed; the README's build/ is
# never reconfigured.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
JOBS=$(nproc)
sh scripts/check-format.sh

cmake -S . -B build-check -G Ninja -DJOINFORM_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-check -j "$JOBS"
BUILD_DIR=build-check sh scripts/check-tidy.sh
ctest --test-dir build-check --output-on-failure -j "$JOBS"

# The renderer built for WebAssembly: its unit tests under Node, and the page in Chromium
# against build-check's rip2png.
HOST_BUILD=build-check sh scripts/test-web.sh

cmake -S . -B build-sanitize -G Ninja -DJOINFORM_WERROR=ON -DSANITIZE=ON -DBUILD_BENCHMARKS=OFF \
    -DCMAKE_BUILD_TYPE=Debug
cmake --build build-sanitize -j "$JOBS"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0" \
    ctest --test-dir build-sanitize --output-on-failure -j "$JOBS"

# The renderer's pictures in eight threads, two graphics contexts at once, joinform's runs in
# six threads and rip2png's batches on threads, under ThreadSanitizer; any report fails.
cmake -S . -B build-tsan -G Ninja -DJOINFORM_WERROR=ON -DSANITIZE=thread -DBUILD_BENCHMARKS=OFF \
    -DCMAKE_BUILD_TYPE=Debug
cmake --build build-tsan -j "$JOBS" --target render_test graph_test joinform_test rip2png_test
TSAN_OPTIONS="halt_on_error=1 exitcode=66" ctest --test-dir build-tsan --output-on-failure \
    -j "$JOBS" -R '^(Render|Contexts|ConcurrentRuns|Rip2PngTest)\.'

# A short fuzz run of every libFuzzer target (clang, -DFUZZ=ON in build-fuzz): 60 s with the
# four targets at once; fails on any crash, leak or hang and keeps the input under
# fuzz/regressions/.
sh scripts/fuzz.sh 60
