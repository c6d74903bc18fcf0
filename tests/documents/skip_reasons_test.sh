#!/usr/bin/env bash
# The README's test command shows why a test was skipped: a scratch
# project that includes tests/support/skip_reasons.cmake, as tests/ does,
# with a GoogleTest skip, a script's skip and a test that passes, run with
# the README's CTest options, must print each reason after CTest's list
# of the tests that did not run, and succeed.
#   skip_reasons_test.sh SOURCE_ROOT
set -euo pipefail
root=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cat >"$scratch/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(skips NONE)
enable_testing()
include(${ROOT}/tests/support/skip_reasons.cmake)
add_test(NAME gtest_skip COMMAND printf "%s\n" "[ RUN      ] A.B" "a_test.cpp:9: Skipped" "no tool here"
                                         "[  SKIPPED ] A.B (0 ms)")
set_tests_properties(gtest_skip PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED")
add_test(NAME script_skip COMMAND sh -c "echo 'skipped: no root here'; exit 77")
set_tests_properties(script_skip PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME passes COMMAND true)
CMAKE
cmake -S "$scratch" -B "$scratch/build" -DROOT="$root" >/dev/null
said=$(ctest --test-dir "$scratch/build" --output-on-failure --no-tests=error -j 8 2>&1) || {
    echo "FAILED: ctest failed:"; echo "$said"; exit 1; }
want='Why they did not run:
    gtest_skip: no tool here
    script_skip: no root here'
if [ "$(sed -n '/^Why they did not run:$/,$p' <<<"$said")" != "$want" ]; then
    echo "FAILED: the run does not end with the skips' reasons:"; echo "$said"; exit 1
fi
echo "each skip's reason shown after the run"
