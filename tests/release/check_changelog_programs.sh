#!/usr/bin/env bash
# CHANGELOG.md's entry for the version says what the Linux archives'
# programs are, and this holds it to them: the static PIEs (PIE in
# cmake/modules/machines.cmake) as "static PIEs of LOW to HIGH KB", their sizes
# within that range, and each program that is not position independent
# by its machine's name, "not position independent" and "some SIZE KB",
# within a tenth of its size.  A changelog is written by hand; this is
# the one place where its words about the programs meet the programs.
#   tests/release/check_changelog_programs.sh DIST
# Kills: "static PIEs of 9 to 67 KB" for every machine, riscv64's 425 KB
# plain static program among them.
set -euo pipefail
dist=$(cd "${1:?usage: check_changelog_programs.sh DIST}" && pwd)
cd "$(dirname "$0")/../.."
version=$(cmake -P cmake/print-version.cmake)
entry=$(awk -v v="$version" -f packaging/changelog-entry.awk CHANGELOG.md | tr -s ' \n' '  ')
machines=$(cmake -DWITH=RELEASED -DFIELDS="NAME PIE" -P cmake/print-machines.cmake)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { printf 'FAIL %s\n' "$*"; failures=$((failures + 1)); }

low=$(sed -n 's/.*static PIEs of \([0-9]*\) to [0-9]* KB.*/\1/p' <<<"$entry")
high=$(sed -n 's/.*static PIEs of [0-9]* to \([0-9]*\) KB.*/\1/p' <<<"$entry")
while read -r machine pie; do
    tar -xzf "$dist/tarvek-$version-$machine.tar.gz" -C "$scratch" bin/tarvek
    bytes=$(stat -c %s "$scratch/bin/tarvek")
    kb=$(( (bytes + 500) / 1000 ))
    name=${machine#linux-}
    if [ "$pie" = 1 ]; then
        if [ -z "$low" ] || [ "$kb" -lt "$low" ] || [ "$kb" -gt "$high" ]; then
            fail "$machine: a static PIE of $kb KB, which CHANGELOG.md's \"static PIEs of ${low:-?} to ${high:-?} KB\" does not hold"
        fi
    else
        said=$(grep -oE "on $name[^.]*" <<<"$entry" || true)
        [[ $said == *"not position independent"* ]] ||
            fail "$machine: not position independent, which CHANGELOG.md does not say of $name"
        size=$(sed -n 's/.*some \([0-9]*\) KB.*/\1/p' <<<"$said")
        if [ -z "$size" ] || [ $(( size * 10 )) -lt $(( kb * 9 )) ] || [ $(( size * 10 )) -gt $(( kb * 11 )) ]; then
            fail "$machine: $kb KB, which CHANGELOG.md does not say of $name (\"some ${size:-?} KB\")"
        fi
    fi
    rm -f "$scratch/bin/tarvek"
done <<<"$machines"
[ "$failures" -eq 0 ] || exit 1
echo "CHANGELOG.md says what the Linux archives' programs are"
