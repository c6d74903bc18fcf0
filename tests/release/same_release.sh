#!/usr/bin/env bash
# Holds the release folder OTHER to DIST: the same files, every byte the
# same, but for one line of each .buildinfo and so their lines of
# SHA256SUMS.  A .buildinfo's Build-Date is the time it was written, which
# dpkg-genbuildinfo takes from the clock alone; the rest of it, the
# toolchain's versions included, must match.
#   tests/release/same_release.sh DIST OTHER
set -euo pipefail
dist=${1:?usage: same_release.sh DIST OTHER}
other=${2:?usage: same_release.sh DIST OTHER}
diff -r -x '*.buildinfo' -x SHA256SUMS "$dist" "$other"
[ "$(cd "$dist" && ls)" = "$(cd "$other" && ls)" ] || { echo "$other holds other files than $dist" >&2; exit 1; }
diff <(grep -v '\.buildinfo$' "$dist/SHA256SUMS") <(grep -v '\.buildinfo$' "$other/SHA256SUMS")
for buildinfo in "$dist"/*.buildinfo; do
    diff <(grep -v '^Build-Date: ' "$buildinfo") <(grep -v '^Build-Date: ' "$other/${buildinfo##*/}")
done
echo "the same release files, but for the .buildinfo's Build-Date"
