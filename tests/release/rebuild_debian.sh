#!/usr/bin/env bash
# The release's .dsc builds, with its tests, into the same .deb, as a
# rebuilder would build it: from the source package alone, at the time its
# .buildinfo records.
#   tests/release/rebuild_debian.sh DIST
set -euo pipefail
dist=$(cd "${1:?usage: rebuild_debian.sh DIST}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
architecture=$(dpkg --print-architecture)
dpkg-source -x "$dist"/tarvek_*.dsc "$scratch/tarvek"
epoch=$(sed -n 's/^ SOURCE_DATE_EPOCH="\([0-9]*\)"$/\1/p' "$dist"/tarvek_*_"$architecture".buildinfo)
(cd "$scratch/tarvek" &&
    SOURCE_DATE_EPOCH=$epoch DEB_BUILD_OPTIONS=noautodbgsym dpkg-buildpackage -b -us -uc \
        >"$scratch/build.log" 2>&1) || { cat "$scratch/build.log"; exit 1; }
grep -E '^[0-9]+% tests passed' "$scratch/build.log"
cmp "$dist"/tarvek_*_"$architecture".deb "$scratch"/tarvek_*_"$architecture".deb
echo "the .dsc builds, with its tests, into the same .deb"
