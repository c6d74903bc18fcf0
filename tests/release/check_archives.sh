#!/usr/bin/env bash
# Reads the Windows and DOS zips of a release as their users will:
#
#   tests/release/check_archives.sh dist
#
# Each zip must hold what its texts promise and nothing its user's system
# cannot use: texts in CR LF, names DOS can hold, a complete FreeDOS
# description, the example plot as the repository has it, and no command
# or word that is false on that system.  A Windows zip holds the notices
# of the code its program links from outside src/ (THIRD-PARTY.txt, whose
# words are others' licences, so the word lists do not apply to it); the
# DOS program links none, and its zip has no such text.  The FreeDOS
# package, freedos/TARVEK.ZIP, is the DOS zip byte for byte, read as
# FreeDOS's tools read it (check_freedos_package.sh) with its sources.
set -euo pipefail

dist=${1:?usage: check_archives.sh DIST_FOLDER}
root=$(cd "$(dirname "$0")/../.." && pwd)
version=$(cmake -P "$root/cmake/print-version.cmake")
failures=0
fail() { printf 'FAIL %s: %s\n' "$archive" "$*"; failures=$((failures + 1)); }

# Words and phrases that belong to POSIX systems or to the developers, as
# extended regular expressions matched in every text of a zip.
posix_words=('\bsh\b' '\$' '/usr' '\broot\b' 'superuser' 'sudo' 'cmake' 'chmod'
             '\bman ' 'apt-get' '\bfind \.' 'fixes the first' 'Wine')
windows_forbidden=("${posix_words[@]}" 'DOSBox' 'FreeDOS' '8\.3')
# MS-DOS has no unzip: a DOS text says where the zip is unpacked.
dos_forbidden=("${posix_words[@]}" 'UTF-16' 'cmd\b' '"%%?f"' 'tarvek\.exe' '[Uu]npack the zip\b')

# Names the texts use for the user's own files or the system's, which the
# zip does not hold.
windows_foreign=(chart.prn plot.prn)
dos_foreign=(CHART.PRN PLOT1.PRN PLOT2.PRN COMMAND.COM DEBUG.COM)

member_list() { unzip -Z1 "$1" | grep -v '/$'; }

# The texts a zip's own words are held to: all but the notices of others.
own_texts() { member_list "$zip" | grep -iE '\.(txt|lsm)$' | grep -vx 'THIRD-PARTY.txt' || true; }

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
    for name in $(own_texts); do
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
    for name in $(own_texts); do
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

# check_says NAME TEXT...: the zip's text NAME says each TEXT, word for
# word as its line breaks fall apart.
check_says() {
    local name=$1 text wanted
    shift
    text=$(unzip -p "$zip" "$name" | tr -d '\r' | tr -s ' \n' '  ')
    for wanted in "$@"; do
        [[ $text == *"$wanted"* ]] || fail "$name does not say: $wanted"
    done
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
    # Kills: the LSM dated by the commit or the build, not by CHANGELOG.md.
    local day
    day=$(sed -n "s/^## ${version//./\\.} - \([0-9-]*\)\$/\1/p" "$root/CHANGELOG.md")
    grep -qE "^Entered-date:[[:space:]]+$day\$" <<<"$text" || fail "$lsm is not dated $day, CHANGELOG.md's day for $version"
}

# The mingw-w64 runtime's ZPL 2.1 notice and GCC's runtime exception.
check_windows_notices() {
    local text
    text=$(unzip -p "$zip" THIRD-PARTY.txt 2>/dev/null | tr -d '\r') || return 0
    for wanted in 'License: ZPL-2.1' 'Redistributions in binary form must reproduce the accompanying' \
                  'GCC RUNTIME LIBRARY EXCEPTION' 'libmingw32.a' 'crtbegin.o'; do
        grep -qF -- "$wanted" <<<"$text" || fail "THIRD-PARTY.txt lacks \"$wanted\""
    done
}

# What a Windows user must be told: the Path as Windows 10 and 11 edit it
# (a list, New) and as XP and 7 do (one line), the user's own, and how to
# take the entry out; the reservation about XP that the 32-bit zip needs.
windows_sayings=('click New, type C:\Tools' 'add ;C:\Tools to the end of it'
                 'needs no administrator' 'take C:\Tools out of your Path'
                 "how XP's loader takes its manifest is not tested")

check_windows() {
    foreign=("${windows_foreign[@]}")
    check_holds tarvek.exe README.txt LICENSE.txt THIRD-PARTY.txt
    check_says README.txt "${windows_sayings[@]}"
    check_windows_notices
    check_example
    check_texts_crlf
    check_forbidden "${windows_forbidden[@]}"
    check_named_files
}

check_dos() {
    foreign=("${dos_foreign[@]}")
    check_holds APPINFO/TARVEK.LSM BIN/TARVEK.COM DOC/TARVEK/README.TXT DOC/TARVEK/LICENSE.TXT \
        SOURCE/TARVEK/SOURCES.ZIP
    if member_list "$zip" | grep -qiE '(^|/)THIRD'; then
        fail "holds a THIRD-PARTY text, though tarvek.com links nothing from outside src/"
    fi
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
check_zip "tarvek-$version-windows-i686.zip" check_windows
check_zip "tarvek-$version-dos.zip" check_dos

archive=freedos/TARVEK.ZIP
if ! cmp -s "$dist/tarvek-$version-dos.zip" "$dist/freedos/TARVEK.ZIP"; then
    fail "is not tarvek-$version-dos.zip under FreeDOS's name"
fi
"$root/tests/release/check_freedos_package.sh" "$dist/freedos/TARVEK.ZIP" "$dist/tarvek-$version.tar.gz" ||
    failures=$((failures + 1))

if [ "$failures" -gt 0 ]; then
    echo "$failures faults in the release's zips" >&2
    exit 1
fi
echo "the Windows and DOS zips hold what their texts say, and FreeDOS takes the package"
