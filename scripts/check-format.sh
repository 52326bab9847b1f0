#!/bin/sh
# Formats every C++ file that git tracks and fails when that changed anything. clang-format 14
# crashes on the aligned test tables of the files listed below (fixed in later releases), so they
# are kept formatted by hand.
set -e
cd "$(dirname "$0")/.."
git ls-files '*.cpp' '*.h' |
    grep -v -x -e tests/faults/joinform_binary_faults_test.cpp \
        -e tests/joinform/program_flow_test.cpp \
        -e tests/joinform/questionnaire_test.cpp |
    xargs clang-format-14 -i
if ! git diff --exit-code --stat; then
    echo "check-format: the files above are not formatted; run scripts/check-format.sh and commit" >&2
    exit 1
fi
