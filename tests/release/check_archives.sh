#!/usr/bin/env bash
# Reads the Windows and DOS zips of a release as their users will:
#
#   tests/release/check_archives.sh dist
#
# Each zip must hold what its texts promise and nothing its user's system
# cannot use: texts in CR LF, names DOS can hold, a complete FreeDOS
# description, the example plot as the repository has it, and no command
# or word that is false on that system.
set -euo pipefail

dist=${1:?usage: check_archives.sh DIST_FOLDER}
root=$(cd "$(dirname "$0")/../.." && pwd)
version=$(cmake -P "$root/cmake/version.cmake")
failures=0
fail() { printf 'FAIL %s: %s\n' "$archive" "$*"; failures=$((failures + 1)); }

# Words and phrases that belong to POSIX systems or to the developers, as
# extended regular expressions matched in every text of a zip.
posix_words=('\bsh\b' '\$' '/usr' '\broot\b' 'superuser' 'sudo' 'cmake' 'chmod'
             '\bman ' 'apt-get' '\bfind \.' 'fixes the first' 'Wine')
windows_forbidden=("${posix_words[@]}" 'DOSBox' 'FreeDOS' '8\.3')
dos_forbidden=("${posix_words[@]}" 'UTF-16' 'cmd\b' '"%%?f"' 'tarvek\.exe')

# Names the texts use for the user's own files or the system's, which the
# zip does not hold.
windows_foreign=(chart.prn plot.prn)
dos_foreign=(CHART.PRN PLOT1.PRN PLOT2.PRN COMMAND.COM)

member_list() { unzip -Z1 "$1" | grep -v '/$'; }

check_texts_crlf() {
    local name
    for name in $(member_list "$zip" | grep -iE '\.(txt|lsm)$'); do
        # A bare LF, a bare CR, or a last line without its end.
        unzip -p "$zip" "$name" | perl -0777 -ne 'exit(/\r(?!\n)|(?<!\r)\n|[^\n]\z/ ? 1 : 0)' ||
            fail "$name is not CR LF text throughout"
    done
}

check_forbidden() {
    local name word
    for name in $(member_list "$zip" | grep -iE '\.(txt|lsm)$'); do
        for word in "$@"; do
            if unzip -p "$zip" "$name" | grep -nE -- "$word" >/dev/null; then
                fail "$name says '$(unzip -p "$zip" "$name" | grep -oE -- "$word" | head -1)', false here"
            fi
        done
    done
}

# Every file a text names, alone or with its folders, is in the zip; a
# path may start further up (C:\, %DOSDIR%).
check_named_files() {
    local name named wanted members
    members=$(member_list "$zip" | tr '[:lower:]' '[:upper:]')
    for name in $(member_list "$zip" | grep -iE '\.(txt|lsm)$'); do
        for named in $(unzip -p "$zip" "$name" |
                       grep -oE '[A-Za-z0-9_\\-]+\.(txt|TXT|exe|EXE|com|COM|lsm|LSM|prn|PRN)\b' | sort -u); do
            wanted=${named//\\//}
            wanted=${wanted^^}
            wanted=${wanted#/}
            if printf '%s\n' "${foreign[@]}" | tr '[:lower:]' '[:upper:]' | grep -qxF "${wanted##*/}"; then
                continue
            fi
            grep -qE "(^|/)${wanted//./\\.}\$" <<<"$members" || fail "$name names $named, which is not in it"
        done
    done
}

check_example() {
    local example
    example=$(member_list "$zip" | grep -iE '(^|/)EXAMPLE\.PRN$' || true)
    if [ -z "$example" ]; then
        fail "no EXAMPLE.PRN"
        return
    fi
    unzip -p "$zip" "$example" | cmp -s - "$root/examples/quattro.prn" ||
        fail "$example is not examples/quattro.prn"
}

check_holds() {
    local wanted
    for wanted in "$@"; do
        member_list "$zip" | grep -qxF "$wanted" || fail "no $wanted"
    done
}

check_dos_names() {
    local name
    # Folders too: DOS holds each part of a path in 8.3.
    for name in $(unzip -Z1 "$zip"); do
        grep -qE '^([A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?/)*([A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?)?$' <<<"$name" ||
            fail "$name is not an upper-case 8.3 name"
    done
}

check_lsm() {
    local lsm=APPINFO/TARVEK.LSM text field
    text=$(unzip -p "$zip" "$lsm" 2>/dev/null | tr -d '\r') || { fail "no $lsm"; return; }
    [ "$(head -1 <<<"$text")" = Begin3 ] || fail "$lsm does not begin with Begin3"
    [ "$(tail -1 <<<"$text")" = End ] || fail "$lsm does not end with End"
    for field in Title Version Entered-date Description Keywords Author Maintained-by Platforms Copying-policy; do
        grep -qE "^$field:[[:space:]]+[^[:space:]]" <<<"$text" || fail "$lsm has no $field"
    done
    grep -qE "^Version:[[:space:]]+$version\$" <<<"$text" || fail "$lsm is not for version $version"
    local epoch day
    epoch=$(git -C "$root" log -1 --format=%ct 2>/dev/null || true)
    if [ -n "$epoch" ]; then
        day=$(date -u -d "@$epoch" +%Y-%m-%d)
        grep -qE "^Entered-date:[[:space:]]+$day\$" <<<"$text" || fail "$lsm is not dated $day, the commit's day"
    fi
}

check_windows() {
    foreign=("${windows_foreign[@]}")
    check_holds tarvek.exe README.txt LICENSE.txt
    check_example
    check_texts_crlf
    check_forbidden "${windows_forbidden[@]}"
    check_named_files
}

check_dos() {
    foreign=("${dos_foreign[@]}")
    check_holds APPINFO/TARVEK.LSM BIN/TARVEK.COM DOC/TARVEK/README.TXT DOC/TARVEK/LICENSE.TXT
    check_dos_names
    check_lsm
    check_example
    check_texts_crlf
    check_forbidden "${dos_forbidden[@]}"
    check_named_files
}

check_zip() {
    archive=$1
    zip=$dist/$archive
    if [ -f "$zip" ]; then
        "$2"
    else
        fail "not in $dist"
    fi
}

check_zip "tarvek-$version-windows-x86_64.zip" check_windows
check_zip "tarvek-$version-dos.zip" check_dos

if [ "$failures" -gt 0 ]; then
    echo "$failures faults in the release's zips" >&2
    exit 1
fi
echo "the Windows and DOS zips hold what their texts say"
