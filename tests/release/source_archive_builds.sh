#!/usr/bin/env bash
# The release's source archive, unpacked where there is no git, builds and
# passes its tests by the README's test command.
#   tests/release/source_archive_builds.sh DIST
set -euo pipefail
dist=$(cd "${1:?usage: source_archive_builds.sh DIST}" && pwd)
cd "$(dirname "$0")/../.."
version=$(cmake -P cmake/version.cmake)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tar -xzf "$dist/tarvek-$version.tar.gz" -C "$scratch"
cd "$scratch/tarvek-$version"
[ ! -e .git ]
.ci/readme tests
