#!/usr/bin/env bash
# Every file of the release is the one SHA256SUMS lists, at the top of
# DIST, and SHA256SUMS lists each of them but itself and a signed
# release's signature and key; each file, alone beside SHA256SUMS in an
# empty folder, passes the Linux check of a download the read-mes give
# (the DOS read-me's), and fails it once damaged.  The way each
# zip's read-me gives to check one downloaded file works as written, in a
# folder that holds that file and SHA256SUMS alone:
# - the DOS read-me's command for a Linux computer says the zip is OK, and
#   FAILED on a damaged copy (the Linux archives' and RPM packages' own
#   read-mes are run so by check_linux_archives.sh and check_rpms.sh);
# - the Windows commands of the Windows and DOS read-mes, run by Wine's
#   cmd as a batch line: find shows the line of SHA256SUMS with the zip's
#   checksum, and certutil prints that checksum where Wine's certutil
#   computes one (Wine 8's prints nothing, and that step is skipped).
#   tests/release/check_sums.sh DIST
set -euo pipefail
dist=$(cd "${1:?usage: check_sums.sh DIST}" && pwd)
(cd "$dist" && sha256sum -c SHA256SUMS)
cd "$(dirname "$0")/../.."
. tests/release/readme_commands.sh
version=$(cmake -P cmake/print-version.cmake)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { printf 'FAIL %s: %s\n' "$zip" "$*"; failures=$((failures + 1)); }

# downloaded FILE: a new folder that holds the release's FILE and
# SHA256SUMS alone.
downloaded() {
    local folder
    folder=$(mktemp -d "$scratch/download.XXXXXX")
    cp "$dist/$1" "$dist/SHA256SUMS" "$folder/"
    echo "$folder"
}

zip=tarvek-$version-dos.zip
unzip -p "$dist/$zip" DOC/TARVEK/README.TXT >"$scratch/$zip-readme"
commands=$(readme_commands "$scratch/$zip-readme" "Checking the download" all | grep '^sha256sum ' || true)
[ -n "$commands" ] || fail "its read-me gives no Linux command to check a download"
# Kills: a file in a folder of DIST, a file SHA256SUMS leaves out (the .buildinfo once).
zip=SHA256SUMS
listed=$(sed 's/^[0-9a-f]*  //' "$dist/SHA256SUMS")
released=$(cd "$dist" && find . -mindepth 1 ! -name SHA256SUMS ! -name SHA256SUMS.asc ! -name 'tarvek-signing-key.*' -printf '%P\n' | LC_ALL=C sort)
[ "$listed" = "$released" ] ||
    fail "SHA256SUMS does not list every file of the release at its top, and no other:"$'\n'"$(diff <(echo "$listed") <(echo "$released"))"
alone=0
while read -r name; do
    check_alone_beside_sums "$dist" "$name" "$commands" "$scratch/alone-${name//\//-}"
    alone=$((alone + 1))
done <<<"$listed"

export WINEPREFIX=$scratch/wine WINEDEBUG=-all
wineboot -i >/dev/null 2>&1
for zip in "tarvek-$version-windows-x86_64.zip:README.txt" "tarvek-$version-windows-i686.zip:README.txt" \
           "tarvek-$version-dos.zip:DOC/TARVEK/README.TXT"; do
    readme=${zip#*:}
    zip=${zip%%:*}
    unzip -p "$dist/$zip" "$readme" >"$scratch/$zip-readme"
    sum=$(sha256sum "$dist/$zip" | cut -d ' ' -f 1)
    folder=$(downloaded "$zip")
    commands=$(readme_commands "$scratch/$zip-readme" "Checking the download" | grep -v '^sha256sum ' || true)
    [ -n "$commands" ] || fail "its read-me gives no Windows command to check the zip"
    found=0
    while read -r command; do
        [ -n "$command" ] || continue
        printf '@echo off\r\n%s\r\n' "$command" >"$folder/STEP.BAT"
        said=$(cd "$folder" && wine cmd /c STEP.BAT 2>&1 </dev/null | tr -d '\r' || true)
        case $command in
            "certutil -hashfile $zip SHA256")
                if [ -z "$said" ]; then
                    echo "SKIP $zip: $command: Wine's certutil prints nothing"
                elif [[ $said != *"$sum"* ]]; then
                    fail "$command says: $said"
                fi ;;
            "find \"$zip\" SHA256SUMS")
                [[ $said == *"$sum  $zip"* ]] || fail "$command says: $said"
                found=1 ;;
            *) fail "its read-me checks the zip with a command this check does not know: $command" ;;
        esac
    done <<<"$commands"
    [ "$found" = 1 ] || fail "its read-me does not show the line of SHA256SUMS for the zip"
done

if [ "$failures" -gt 0 ]; then
    echo "$failures faults in the read-mes' checks of a download" >&2
    exit 1
fi
echo "each of the $alone files alone beside SHA256SUMS passes its check, and each zip's read-me checks one downloaded file as written"
