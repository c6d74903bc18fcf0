#!/usr/bin/env bash
# lintian finds no error or warning in the release's Debian source and
# binary packages.
#   tests/release/lintian.sh DIST
set -euo pipefail
dist=${1:?usage: lintian.sh DIST}
lintian --fail-on error,warning "$dist"/tarvek_*.dsc "$dist"/tarvek_*.deb
