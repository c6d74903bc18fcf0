#!/usr/bin/env bash
# The "Trying it" screens of the Windows or the DOS read-me, made as the
# release makes it (packaging/check-documents.cmake makes every read-me),
# run as written on the build's PROGRAM in a folder laid out as its zip
# unpacks: under Wine (WINE, the build's emulator) or in DOSBox.
#   zip_screens.sh wine|dosbox PROGRAM
set -euo pipefail
how=$1 program=$2
source=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -DSOURCE="$source" -DWORK="$work/made" -P "$source/packaging/check-documents.cmake" >/dev/null
if [ "$how" = wine ]; then
    mkdir "$work/zip"
    cp "$program" "$work/zip/tarvek.exe"
    cp "$source/examples/quattro.prn" "$work/zip/EXAMPLE.PRN"
    readme=$work/made/FALSE/packaging/windows/README.txt
else
    mkdir -p "$work/zip/BIN" "$work/zip/DOC/TARVEK"
    cp "$program" "$work/zip/BIN/TARVEK.COM"
    cp "$source/examples/quattro.prn" "$work/zip/DOC/TARVEK/EXAMPLE.PRN"
    readme=$work/made/FALSE/packaging/dos/README.TXT
fi
exec "$source/tests/documents/screen_blocks.sh" "$how" "$readme" "$work/zip" "Trying it"
