#!/usr/bin/env bash
# The release's source archive, unpacked where there is no git, builds and
# passes its tests by the README's test command; and the release made
# again from it, in another folder, at another minute and with no git, is
# the same as DIST: what the archive carries is enough.
#   tests/release/source_archive.sh DIST
set -euo pipefail
dist=$(cd "${1:?usage: source_archive.sh DIST}" && pwd)
cd "$(dirname "$0")/../.."
version=$(cmake -P cmake/print-version.cmake)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tar -xzf "$dist/tarvek-$version.tar.gz" -C "$scratch"
source=$scratch/tarvek-$version
[ ! -e "$source/.git" ]
(cd "$source" && .ci/readme tests)
echo "the source archive builds and passes its tests, with no git"
(cd "$source" && rm -rf build && cmake -P cmake/release.cmake >/dev/null)
tests/release/same_release.sh "$dist" "$source/dist"
