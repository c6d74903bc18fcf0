#!/usr/bin/env bash
# tests/support/wine_until_started.sh against a Wine of its own making,
# whose starts go as each case says: only a program Wine could not start
# is started again, and every other outcome is passed on as it came.
#
#   tests/windows/wine_until_started_test.sh
set -uo pipefail
runner=$(dirname "$(realpath "$0")")/../support/wine_until_started.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The made-up Wine: its Nth start does the Nth word of $starts.
#   unstarted   start.exe's words when the loader could not map the program
#   not_found   start.exe's words for a file that is no program
#   passes      a GoogleTest program that passes
#   fails       one that fails, with start.exe's words among its own
cat >"$work/wine" <<'EOF'
#!/usr/bin/env bash
echo x >>"$calls"
read -ra plan <<<"$starts"
case ${plan[$(($(wc -l <"$calls") - 1))]} in
unstarted)
    printf 'Application could not be started, or no application associated with the specified file.\r\n'
    printf 'ShellExecuteEx failed: Internal error.\r\n\r\n'
    exit 1 ;;
not_found)
    printf 'Application could not be started, or no application associated with the specified file.\r\n'
    printf 'ShellExecuteEx failed: File not found.\r\n\r\n'
    exit 1 ;;
passes)
    echo 'Running main() from gtest_main.cc'
    echo '[  PASSED  ] 1 test.' ;;
fails)
    echo 'Running main() from gtest_main.cc'
    echo 'Application could not be started, or no application associated with the specified file.'
    echo 'ShellExecuteEx failed: Internal error.'
    echo '[  FAILED  ] 1 test.'
    exit 1 ;;
esac
EOF
chmod +x "$work/wine"

failures=0
# check STARTS STATUS RUNS LAST: the runner exits with STATUS after RUNS
# starts, its output ending with the line LAST.
check() {
    export starts=$1 calls=$work/calls
    : >"$calls"
    bash "$runner" "$work/wine" program.exe --gtest_filter=X >"$work/out" 2>&1
    local status=$? runs
    runs=$(wc -l <"$calls")
    if [ "$status" != "$2" ] || [ "$runs" != "$3" ] || [ "$(grep -v '^\s*$' "$work/out" | tail -n 1)" != "$4" ]; then
        echo "FAILED: starts '$1': status $status (not $2), $runs starts (not $3), output:"
        sed 's/^/    /' "$work/out"
        failures=$((failures + 1))
    fi
}

check passes 0 1 '[  PASSED  ] 1 test.'
check fails 1 1 '[  FAILED  ] 1 test.'
check "unstarted passes" 0 2 '[  PASSED  ] 1 test.'
check "unstarted unstarted fails" 1 3 '[  FAILED  ] 1 test.'
# A Wine that never starts it is no flake: the third start's words stand.
check "unstarted unstarted unstarted passes" 1 3 $'ShellExecuteEx failed: Internal error.\r'
check "not_found passes" 1 1 $'ShellExecuteEx failed: File not found.\r'
echo "$((6 - failures)) passed, $failures failed"
[ "$failures" = 0 ]
