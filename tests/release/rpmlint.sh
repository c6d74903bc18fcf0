#!/usr/bin/env bash
# rpmlint finds no error and no warning in the release's RPM packages;
# what it would say otherwise is in packaging/rpm/rpmlint.toml, each with
# its reason.
#   tests/release/rpmlint.sh DIST
set -euo pipefail
dist=$(cd "${1:?usage: rpmlint.sh DIST}" && pwd)
cd "$(dirname "$0")/../.."
shopt -s nullglob
packages=("$dist"/tarvek-*.rpm)
[ ${#packages[@]} -gt 0 ] || { echo "$dist holds no RPM package" >&2; exit 1; }
# Kills: Group: dropped from packaging/rpm/tarvek.rpmbuild.in; the
# changelog's entries without their release; SkipDocsRegexp dropped from
# packaging/rpm/rpmlint.toml (a warning on the example's CR LF, which
# fails only under --strict).
rpmlint --strict -c packaging/rpm/rpmlint.toml "${packages[@]}"
