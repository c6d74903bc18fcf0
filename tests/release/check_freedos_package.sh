#!/usr/bin/env bash
# Reads a zip as FreeDOS's package tools (FDINST, FDNPKG) read it, and the
# rest of a package as FreeDOS lays packages out:
#
#   tests/release/check_freedos_package.sh PACKAGE.ZIP [SOURCE_ARCHIVE.tar.gz]
#
# - The package's name is the zip's file name without its extension, in
#   lower case: at most 8 of a-z, 0-9 and _.
# - APPINFO\NAME.LSM describes it (Begin3, the fields FreeDOS lists, End).
# - Every file is in APPINFO\, BIN\, DOC\NAME\ or SOURCE\NAME\; BIN\ holds
#   the program, DOC\NAME\ its texts, SOURCE\NAME\ a zip of the sources,
#   which holds exactly the files of SOURCE_ARCHIVE when it is given.
# - Every name, folders too, is an upper-case DOS 8.3 name; every member
#   is stored or deflated, none encrypted.
# - Every text (.TXT, .LSM, .BAT) is ASCII, CR LF throughout, and at most
#   80 columns wide: the width of a DOS screen.
set -euo pipefail

package=${1:?usage: check_freedos_package.sh PACKAGE.ZIP [SOURCE_ARCHIVE.tar.gz]}
source_archive=${2:-}
failures=0
fail() { printf 'FAIL %s: %s\n' "$package" "$*"; failures=$((failures + 1)); }

file_name=${package##*/}
name=${file_name%.*}
name=${name,,}
if [ "${file_name##*.}" != ZIP ] && [ "${file_name##*.}" != zip ]; then
    fail "a FreeDOS package is a .ZIP file"
fi
if ! [[ $name =~ ^[a-z0-9_]{1,8}$ ]]; then
    fail "'$name' is no FreeDOS package name (at most 8 of a-z, 0-9 and _): FDINST would look for APPINFO\\${name^^}.LSM"
fi
upper=${name^^}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# unzip -Z -s: permissions, version, system, size, text or binary (upper
# case when encrypted), method, date, time, name.
unzip -Z -s "$package" | sed -n '/^[-dl]/p' >"$scratch/entries" || { fail "not a zip"; exit 1; }
files=()
while read -r _ _ _ _ kind method _ _ member; do
    case $kind in
        [TB]?) fail "$member is encrypted" ;;
    esac
    case $method in
        stor | def?) ;;
        *) fail "$member is compressed by $method: FDINST unpacks only stored and deflated members" ;;
    esac
    # Each part of the path in 8.3, as DOS holds it.
    if ! [[ $member =~ ^([A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?/)*([A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?)?$ ]]; then
        fail "$member is not an upper-case 8.3 name"
    fi
    case $member in
        */) continue ;;
        APPINFO/*/*) fail "$member: APPINFO\\ holds the description alone" ;;
        APPINFO/* | BIN/* | "DOC/$upper/"* | "SOURCE/$upper/"*) ;;
        *) fail "$member is outside APPINFO\\, BIN\\, DOC\\$upper\\ and SOURCE\\$upper\\" ;;
    esac
    files+=("$member")
done <"$scratch/entries"
if [ ${#files[@]} -eq 0 ]; then
    fail "holds no file"
    exit 1
fi
has() { printf '%s\n' "${files[@]}" | grep -qE "$1"; }
has "^APPINFO/$upper\\.LSM\$" || fail "no APPINFO\\$upper.LSM: FDINST would refuse it as no FreeDOS package"
has '^BIN/[^/]+\.(COM|EXE|BAT)$' || fail "no program in BIN\\"
has "^DOC/$upper/[^/]+\$" || fail "no text in DOC\\$upper\\"
has "^SOURCE/$upper/[^/]+\\.ZIP\$" || fail "no zip of the sources in SOURCE\\$upper\\"

for member in "${files[@]}"; do
    case $member in
        *.TXT | *.LSM | *.BAT) ;;
        *) continue ;;
    esac
    unzip -p "$package" "$member" >"$scratch/text"
    LC_ALL=C grep -q '[^[:print:][:space:]]' "$scratch/text" && fail "$member holds bytes other than ASCII"
    # A bare LF, a bare CR, or a last line without its end.
    perl -0777 -ne 'exit(/\r(?!\n)|(?<!\r)\n|[^\n]\z/ ? 1 : 0)' "$scratch/text" ||
        fail "$member is not CR LF text throughout"
    tr -d '\r' <"$scratch/text" | awk -v member="$member" \
        'length > 80 { printf "%s line %d is %d columns wide\n", member, NR, length; wide = 1 } END { exit wide }' \
        >"$scratch/wide" || fail "$(cat "$scratch/wide")"
done

lsm=APPINFO/$upper.LSM
if has "^$lsm\$"; then
    text=$(unzip -p "$package" "$lsm" | tr -d '\r')
    [ "$(head -1 <<<"$text")" = Begin3 ] || fail "$lsm does not begin with Begin3"
    [ "$(tail -1 <<<"$text")" = End ] || fail "$lsm does not end with End"
    for field in Title Version Entered-date Description Keywords Author Maintained-by Platforms Copying-policy; do
        grep -qE "^$field:[[:space:]]+[^[:space:]]" <<<"$text" || fail "$lsm has no $field"
    done
    grep -qE '^Entered-date:[[:space:]]+[0-9]{4}-[0-9]{2}-[0-9]{2}$' <<<"$text" ||
        fail "$lsm's Entered-date is not YYYY-MM-DD"
fi

# The sources: the zip in SOURCE\NAME\ unpacks into the very files of the
# source archive, byte for byte, and nothing else.
sources=$(printf '%s\n' "${files[@]}" | grep -E "^SOURCE/$upper/[^/]+\\.ZIP\$" | head -1 || true)
if [ -n "$sources" ] && [ -n "$source_archive" ]; then
    mkdir "$scratch/zipped" "$scratch/archive"
    unzip -p "$package" "$sources" >"$scratch/sources.zip"
    unzip -q "$scratch/sources.zip" -d "$scratch/zipped" || fail "$sources is not a zip"
    tar -xzf "$source_archive" -C "$scratch/archive"
    diff -r "$scratch/archive" "$scratch/zipped" >"$scratch/diff" ||
        fail "$sources does not hold the files of ${source_archive##*/}: $(head -3 "$scratch/diff" | tr '\n' ' ')"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures faults in the FreeDOS package $package" >&2
    exit 1
fi
echo "$package: the FreeDOS package $name, as FDINST reads it"
