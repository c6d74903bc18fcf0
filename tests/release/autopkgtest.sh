#!/usr/bin/env bash
# autopkgtest on this machine (as root) runs debian/tests against the
# release's .deb for this architecture, installed; installed again, the
# package then purges without a trace.
#   tests/release/autopkgtest.sh DIST
set -euo pipefail
dist=$(cd "${1:?usage: autopkgtest.sh DIST}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
architecture=$(dpkg --print-architecture)
deb=$(ls "$dist"/tarvek_*_"$architecture".deb)
dpkg-source -x "$dist"/tarvek_*.dsc "$scratch/tarvek" >/dev/null
autopkgtest "$deb" "$scratch/tarvek" -- null >"$scratch/autopkgtest.log" 2>&1 ||
    { cat "$scratch/autopkgtest.log"; exit 1; }
sed -n '/@@@@ summary/,$p' "$scratch/autopkgtest.log" | grep -v '^autopkgtest'
apt-get install -y -qq "$deb" >/dev/null
installed=$(dpkg -L tarvek)
apt-get purge -y -qq tarvek >/dev/null
for path in $installed; do
    if [ -f "$path" ] || [ "$path" = /usr/share/doc/tarvek ] && [ -e "$path" ]; then
        echo "left behind after purge: $path" >&2
        exit 1
    fi
done
echo "purged without a trace"
