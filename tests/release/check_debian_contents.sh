#!/usr/bin/env bash
# Each Debian package of the release carries exactly the files the suite
# takes it to carry when it holds the manual and README.md to it
# (packaging/check-documents.cmake reads them from debian/), debhelper's
# lintian overrides apart:
#   tests/release/check_debian_contents.sh DIST
# Kills: the check's reading of debian/ without the Debian changelog that
# debhelper installs.
set -euo pipefail
dist=$(cd "${1:?usage: check_debian_contents.sh DIST}" && pwd)
cd "$(dirname "$0")/../.."
wanted=$(cmake -DSOURCE="$PWD" -DPRINT=debian -P packaging/check-documents.cmake | sort)
failures=0
for deb in "$dist"/*.deb; do
    carried=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' |
              grep -v '^usr/share/lintian/overrides/' | sort)
    if [ "$carried" != "$wanted" ]; then
        printf 'FAIL %s carries otherwise than the documents are held to:\n%s\n' "${deb##*/}" \
            "$(diff <(printf '%s\n' "$wanted") <(printf '%s\n' "$carried") || true)"
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] || exit 1
echo "each .deb carries the files its manual and README.md are held to"
