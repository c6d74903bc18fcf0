#!/usr/bin/env bash
# Every file of the release is the one SHA256SUMS lists.
#   tests/release/check_sums.sh DIST
set -euo pipefail
cd "${1:?usage: check_sums.sh DIST}"
sha256sum -c SHA256SUMS
