#!/usr/bin/env bash
# A good release, made from a clone of this checkout, shows its steps and
# nothing of its tools (check_release_words of readme_commands.sh): a line
# a step, the one line that explains each warning, a line per format.
#   tests/release/release_output.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
. tests/release/readme_commands.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
git clone -q "$PWD" "$scratch/tarvek"
(cd "$scratch/tarvek" && cmake -P cmake/release.cmake) >"$scratch/words" 2>&1 ||
    { cat "$scratch/words"; exit 1; }
check_release_words "$scratch/words" "$scratch/tarvek"
if [ "$failures" -gt 0 ]; then
    echo "$failures faults in what the release printed:" >&2
    cat "$scratch/words" >&2
    exit 1
fi
echo "the release printed $(wc -l <"$scratch/words") lines, its steps' and what it made"
