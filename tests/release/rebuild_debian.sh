#!/usr/bin/env bash
# The release's .dsc builds, with its tests, into the same .deb, as Debian
# would build it: from the source package alone, by dpkg-buildpackage as
# it stands, which dates the package by debian/changelog's newest entry
# (no SOURCE_DATE_EPOCH given, none taken from the builder's environment).
#   tests/release/rebuild_debian.sh DIST
set -euo pipefail
dist=$(cd "${1:?usage: rebuild_debian.sh DIST}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
architecture=$(dpkg --print-architecture)
dpkg-source -x "$dist"/tarvek_*.dsc "$scratch/tarvek"
(cd "$scratch/tarvek" &&
    env -u SOURCE_DATE_EPOCH DEB_BUILD_OPTIONS=noautodbgsym dpkg-buildpackage -b -us -uc \
        >"$scratch/build.log" 2>&1) || { cat "$scratch/build.log"; exit 1; }
grep -E '^[0-9]+% tests passed' "$scratch/build.log"
cmp "$dist"/tarvek_*_"$architecture".deb "$scratch"/tarvek_*_"$architecture".deb
echo "the .dsc builds, with its tests, into the same .deb"
