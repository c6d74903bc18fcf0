#!/usr/bin/env bash
# The release made again from its own unpacked source archive, in another
# folder, at another minute and with no git, is the same as DIST: what the
# archive carries is enough.
#   tests/release/source_archive_releases.sh DIST
set -euo pipefail
dist=$(cd "${1:?usage: source_archive_releases.sh DIST}" && pwd)
cd "$(dirname "$0")/../.."
version=$(cmake -P cmake/version.cmake)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tar -xzf "$dist/tarvek-$version.tar.gz" -C "$scratch"
(cd "$scratch/tarvek-$version" && cmake -P cmake/release.cmake >/dev/null)
tests/release/same_release.sh "$dist" "$scratch/tarvek-$version/dist"
