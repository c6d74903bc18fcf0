#!/usr/bin/env bash
# A test program under Wine, started again when Wine could not start it
# at all; whatever the program itself does is its own outcome, passed on
# unchanged.
#
#   tests/support/wine_until_started.sh WINE PROGRAM ARG...
#
# On a loaded machine, now and then (one test in some tens of runs of
# the suite), Wine's loader cannot map the program it was asked to run.
# It then hands the file to start.exe, whose ShellExecuteEx cannot start
# it either, and start.exe says so:
#   Application could not be started, or no application associated with the specified file.
#   ShellExecuteEx failed: Internal error.
# and the test fails without a line of it having run.  The same program
# starts the next time.  Only that case is started again, at most twice,
# recognised by those words of start.exe's and by the absence of the line
# every run of a GoogleTest program begins with (gtest_main's "Running
# main() from"): a program that started, failed or not, is never run
# twice, and a file Wine can never start still fails.
set -uo pipefail
wine=$1
shift
output=$(mktemp)
trap 'rm -f "$output"' EXIT

# The output goes on as it comes, so that a test that hangs still shows it.
for ((tries = 1; tries < 3; tries++)); do
    "$wine" "$@" 2>&1 | tee "$output"
    status=${PIPESTATUS[0]}
    if [ "$status" = 0 ] || grep -q '^Running main() from ' "$output" ||
        ! grep -q '^ShellExecuteEx failed: Internal error\.' "$output" ||
        ! grep -q '^Application could not be started, or no application associated with the specified file\.' \
            "$output"; then
        exit "$status"
    fi
    echo "Wine could not start $1 (start.exe said so above, exit status $status); starting it again:"
done
rm -f "$output"
exec "$wine" "$@"
