#!/usr/bin/env bash
# Every release file that holds a program (cmake/release/contents.cmake)
# has its bill of materials beside it, FILE.cdx.json, and no other file
# has one: valid CycloneDX 1.6 for the CycloneDX library, naming the
# file's SHA-256, each file it installs with its SHA-256, exactly those
# that the package manager's own list of it names (dpkg -c, rpm -qlp,
# pacman -Qlp, the archive's listing; as its user finds them: from / for
# a package's), the program, and the libraries linked into it,
# the same Debian packages of the same versions as its THIRD-PARTY text
# (none in the DOS zip, which has no such text).  The library comes from
# npm, pinned by tests/release/cyclonedx/package-lock.json (.ci/install).
#   tests/release/check_sboms.sh DIST
set -euo pipefail
dist=$(cd "${1:?usage: check_sboms.sh DIST}" && pwd)
cd "$(dirname "$0")/../.."
[ -d tests/release/cyclonedx/node_modules/@cyclonedx/cyclonedx-library ] ||
    { echo "no CycloneDX library: npm ci --prefix tests/release/cyclonedx (.ci/install)" >&2; exit 1; }
version=$(cmake -P cmake/print-version.cmake)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

programs=$(cmake -DPROGRAM_FILES=ON -P cmake/release/contents.cmake | sed "s/VERSION/$version/g")
wanted=$(sed 's/$/.cdx.json/' <<<"$programs" | sort)
found=$(cd "$dist" && find . -name '*.cdx.json' -printf '%P\n' | sort)
[ "$found" = "$wanted" ] ||
    fail "the bills of materials are not one for each release file that holds a program:" \
         "$(diff <(echo "$wanted") <(echo "$found") | grep '^[<>]' | tr '\n' ' ')"

# installed FILE: the files (no folder, no record of the package's own)
# that the package manager's own list of the release file FILE names.
installed() {
    case $1 in
        *.deb) dpkg -c "$1" | awk '$1 ~ /^-/ { sub(/^\./, "", $6); print $6 }' ;;
        *.rpm) rpm -qp --qf '[%{FILEMODES:perms} %{FILENAMES}\n]' "$1" | awk '$1 ~ /^-/ { print $2 }' ;;
        *.pkg.tar.*) pacman -Qlpq "$1" | grep -v '/$' ;;
        *.zip | *.ZIP) unzip -Z1 "$1" | grep -v '/$' ;;
        *.tar.*) tar -tvf "$1" | awk '$1 ~ /^-/ { print $6 }' ;;
    esac
}

for name in $programs; do
    file=$dist/$name
    [ -f "$file.cdx.json" ] || continue
    files=$scratch/$name
    mkdir -p "$files"
    prefix=
    case $name in
        *.zip | *.ZIP) unzip -q "$file" -d "$files" ;;
        *.rpm) prefix=/; (cd "$files" && rpm2cpio "$file" | cpio -idm --quiet) ;;
        *.deb) prefix=/; dpkg-deb -x "$file" "$files" ;;
        *.pkg.tar.*) prefix=/; tar -xf "$file" -C "$files" ;;
        *.tar.*) tar -xf "$file" -C "$files" ;;
    esac
    # The files as the package manager lists them, each with the SHA-256 of
    # its bytes as unpacked.  Kills: a bill listing a file the package
    # does not install, or leaving one out.
    installed "$file" | LC_ALL=C sort >"$scratch/$name.installed"
    [ -s "$scratch/$name.installed" ] || fail "$name: its package manager lists no file of it"
    while read -r path; do
        sum=$(sha256sum <"$files/${path#/}") || { fail "$name: $path is listed but not unpacked"; continue; }
        printf '%s  %s\n' "${sum%% *}" "$path"
    done <"$scratch/$name.installed" >"$scratch/$name.sums"
    unpacked=$(cd "$files" && find . -type f ! -path './.*' -printf "$prefix%P\n" | LC_ALL=C sort)
    [ "$unpacked" = "$(cat "$scratch/$name.installed")" ] ||
        fail "$name: its package manager's list is not the files it unpacks:"$'\n'"$(diff "$scratch/$name.installed" <(echo "$unpacked"))"
    program=$(grep -oE "  ${prefix}(bin/tarvek|usr/bin/tarvek|tarvek\.exe|BIN/TARVEK\.COM)\$" "$scratch/$name.sums" |
              sed 's/^  //') || true
    third_party=$(find "$files" -type f \( -name THIRD-PARTY -o -name THIRD-PARTY.txt \) | head -1)
    flags=()
    if [ -z "$third_party" ]; then
        third_party=-
        # The .deb leaves the notices to debian/copyright; anything else
        # without a THIRD-PARTY text links nothing from outside.
        case $name in *.deb) ;; *) flags+=(--no-libraries-expected) ;; esac
    fi
    if node tests/release/cyclonedx/check.js "$file.cdx.json" "$(sha256sum <"$file" | cut -d' ' -f1)" \
            "$scratch/$name.sums" "$program" "$third_party" "${flags[@]}" >"$scratch/log" 2>&1; then
        echo "$name.cdx.json: valid CycloneDX 1.6, its files those its package manager lists, its libraries those of $name"
    else
        fail "$(sed "s|$dist/||g" "$scratch/log")"
    fi
done

if [ "$failures" -gt 0 ]; then
    echo "$failures faults in the bills of materials" >&2
    exit 1
fi
