#!/bin/sh
# Fails when a C++ file that git tracks is not formatted as .clang-format says; run
# `clang-format-14 -i FILE` to format it. clang-format 14 crashes on the aligned test tables of
# the files listed below (fixed in later releases), so they are kept formatted by hand.
set -e
cd "$(dirname "$0")/.."
git ls-files '*.cpp' '*.h' |
    grep -v -x -e tests/faults/joinform_binary_faults_test.cpp \
        -e tests/joinform/program_flow_test.cpp \
        -e tests/joinform/questionnaire_test.cpp |
    xargs clang-format-14 --dry-run --Werror
