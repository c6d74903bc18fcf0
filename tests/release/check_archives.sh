#!/usr/bin/env bash
# Reads the Windows and DOS zips of a release as their users will:
#
#   tests/release/check_archives.sh dist
#
# Each zip must hold what its texts promise and nothing its user's system
# cannot use: texts in CR LF, names DOS can hold, a complete FreeDOS
# description, the example plot as the repository has it, and no command
# or word that is false on that system.  A Windows text says how to put
# the entry on the user's Path and take it out, on Windows 10 and 11 and
# on XP and 7, and what is untested on XP.  The DEBUG line with which a
# text puts Quattro's header back on a damaged plot does so, and the zip's
# program then fixes the plot: under Wine, and in DOSBox after the text's
# COPY /B of the plot (DOSBox has no DEBUG, so the check enters the
# bytes as DEBUG would).  A Windows zip holds the notices
# of the code its program links from outside src/ (THIRD-PARTY.txt, whose
# words are others' licences, so the word lists do not apply to it); the
# DOS program links none, and its zip has no such text.  The DOS zip,
# named TARVEK.ZIP as its read-me says, is read as FreeDOS's tools read
# it (check_freedos_package.sh) with its sources.
set -euo pipefail

dist=${1:?usage: check_archives.sh DIST_FOLDER}
root=$(cd "$(dirname "$0")/../.." && pwd)
version=$(cmake -P "$root/cmake/print-version.cmake")
failures=0
fail() { printf 'FAIL %s: %s\n' "$archive" "$*"; failures=$((failures + 1)); }
. "$root/tests/release/readme_commands.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The Windows programs run under Wine, in a prefix of the check's own.
export WINEPREFIX=$scratch/wine WINEDEBUG=-all
wineboot -i >/dev/null 2>&1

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

# The mingw-w64 runtime's ZPL 2.1 notice, for the import libraries the
# program is linked with (it has no start-up code of theirs, nor GCC's).
check_windows_notices() {
    local text
    text=$(unzip -p "$zip" THIRD-PARTY.txt 2>/dev/null | tr -d '\r') || return 0
    for wanted in 'License: ZPL-2.1' 'Redistributions in binary form must reproduce the accompanying' \
                  'libkernel32.a' 'libmsvcrt.a'; do
        grep -qF -- "$wanted" <<<"$text" || fail "THIRD-PARTY.txt lacks \"$wanted\""
    done
}

# What a Windows user must be told: the Path as Windows 10 and 11 edit it
# (a list, New) and as XP and 7 do (one line), the user's own, and how to
# take the entry out; the reservation about XP that the 32-bit zip needs.
windows_sayings=('click New, type C:\Tools' 'add ;C:\Tools to the end of it'
                 'needs no administrator' 'take C:\Tools out of your Path'
                 "how XP's loader takes its manifest is not tested")

# A plot whose header a write cut short: the fixed header's first 11
# bytes, then Quattro's last 3.
damaged_plot() {
    { printf '\033.(IN;PU;PU'; printf ';SI'; tail -c +15 "$root/examples/quattro.prn"; } >"$1"
}

# debug_enter PLOT LINE: what DEBUG's E command LINE (E 100 and bytes in
# hexadecimal) does to the plot DEBUG loaded at 100h, and W writes back.
# No DEBUG is at hand (DOSBox has none), so the bytes are put in place as
# it puts them.
debug_enter() {
    local plot=$1 words
    [ -n "$2" ] || { fail "its read-me's section \"A damaged header\" has no DEBUG E line"; return; }
    read -ra words <<<"$2"
    [[ ${words[0]^^} == E && ${words[1]} == 100 ]] || { fail "the read-me's DEBUG enters bytes with: $2"; return; }
    printf "$(printf '\\x%s' "${words[@]:2}")" | dd of="$plot" conv=notrunc status=none
}

# The read-me README's section on a damaged header: DEBUG's E line puts
# Quattro's header back on a damaged plot, CHART.PRN in a
# folder of its own, which the zip's program then fixes, run by RUN (a
# command that takes the folder and prints what the program said).
check_damaged_header() {
    local readme=$1 run=$2 folder line said
    folder=$(mktemp -d "$scratch/damaged.XXXXXX")
    damaged_plot "$folder/CHART.PRN"
    line=$(readme_commands "$readme" "A damaged header" all | grep -iE '^e ' || true)
    debug_enter "$folder/CHART.PRN" "$line"
    cp "$folder/CHART.PRN" "$scratch/restored.prn"
    said=$("$run" "$folder" "$readme" || true)
    [ "$said" = $'\aTARVEK successful.' ] || fail "on a plot whose header its read-me's DEBUG put back, the program says: $said"
    cmp -s "$folder/CHART.PRN" <({ printf '\033.(IN;PU;PU;PU'; tail -c +15 "$root/examples/quattro.prn"; }) ||
        fail "a plot whose header its read-me's DEBUG put back is not fixed"
    if [ "$run" = dos_fixes ]; then
        cmp -s "$folder/CHART.BAK" "$scratch/restored.prn" || fail "its read-me's COPY /B keeps no copy of the plot"
    fi
}

# The Windows program, under Wine, on CHART.PRN of the folder FOLDER.
windows_fixes() {
    (cd "$1" && wine "$program" CHART.PRN | tr -d '\r')
}

# The DOS program, in DOSBox, on CHART.PRN of the folder FOLDER, after the
# COPY /B with which the read-me README keeps a copy, as written.
dos_fixes() {
    local copy
    copy=$(readme_commands "$2" "A damaged header" 1 | grep -E '^COPY /B ' || echo REM)
    cp "$program" "$1/TARVEK.COM"
    (cd "$1" && HOME=$scratch SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy dosbox -noconsole \
        -c "mount c ." -c "c:" -c "$copy" -c "TARVEK CHART.PRN > OUT.TXT" -c "exit" >/dev/null 2>&1)
    tr -d '\r' <"$1/OUT.TXT"
}

check_windows() {
    foreign=("${windows_foreign[@]}")
    check_holds tarvek.exe README.txt LICENSE.txt THIRD-PARTY.txt
    check_says README.txt "${windows_sayings[@]}"
    unzip -p "$zip" README.txt >"$scratch/README.txt"
    program=$scratch/tarvek.exe
    unzip -p "$zip" tarvek.exe >"$program"
    check_damaged_header "$scratch/README.txt" windows_fixes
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
    unzip -p "$zip" DOC/TARVEK/README.TXT >"$scratch/README.TXT"
    program=$scratch/TARVEK.COM
    unzip -p "$zip" BIN/TARVEK.COM >"$program"
    check_damaged_header "$scratch/README.TXT" dos_fixes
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

# FreeDOS takes the package by the name its read-me gives it, TARVEK.ZIP.
archive=tarvek-$version-dos.zip
mkdir "$scratch/freedos"
cp "$dist/$archive" "$scratch/freedos/TARVEK.ZIP"
"$root/tests/release/check_freedos_package.sh" "$scratch/freedos/TARVEK.ZIP" "$dist/tarvek-$version.tar.gz" ||
    failures=$((failures + 1))

if [ "$failures" -gt 0 ]; then
    echo "$failures faults in the release's zips" >&2
    exit 1
fi
echo "the Windows and DOS zips hold what their texts say, and FreeDOS takes the package"
