#!/usr/bin/env bash
# Each Linux archive of the release, taken as its user takes it:
# - it holds these files alone, no entry for a folder: the program, its
#   manual, the user's read-me (not the developers' README.md), the
#   licence, the THIRD-PARTY notices with the C library's licence, and
#   the example plot;
# - its program links the C library cmake/modules/machines.cmake says: musl, whose MIT notice THIRD-PARTY holds, and no LGPL or
#   written offer; glibc, with the LGPL, the offer and the exact source it
#   came from; GCC's runtime exception wherever libgcc is linked;
# - its read-me's commands, run as written but for the prefix, in a
#   folder that holds the archive and SHA256SUMS as its user downloaded
#   them: the check of the download passes (and fails on a damaged copy);
#   the install as root, into a prefix whose bin/ is setgid and old, adds
#   the files and changes no folder that was there; "Trying it" fixes a
#   copy of the example with the installed program (started by the
#   kernel, through qemu-user-static for a foreign machine); the removal
#   takes away exactly what the install added.  The same without root,
#   into ~/.local of an empty home, leaves the folders the read-me says
#   stay;
# - its program is position independent (ELF type DYN, a static PIE) or
#   not (EXEC) as cmake/modules/machines.cmake's PIE says for it;
# - the program fixes the example in an empty root, run directly or, for
#   a machine the kernel cannot run itself, by qemu-user-static copied
#   in: nothing else is there, so a dynamic loader or library would be
#   missing.  The armel program does so as an ARMv5 (arm926) and an ARMv6
#   (arm1176, Raspberry Pi 1 and Zero) too, where the armhf one dies, as
#   the table says.
# The Debian packages need the C library the table says.  The machines
# are the released ones of cmake/modules/machines.cmake.
#   tests/release/check_linux_archives.sh DIST
set -euo pipefail
dist=$(cd "${1:?usage: check_linux_archives.sh DIST}" && pwd)
cd "$(dirname "$0")/../.."
version=$(cmake -P cmake/print-version.cmake)
machines=$(cmake -DWITH=RELEASED -DFIELDS="NAME QEMU EMULATED LIBC PIE" -P cmake/print-machines.cmake)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { printf 'FAIL %s: %s\n' "$machine" "$*"; failures=$((failures + 1)); }
layout=$(cmake -DKIND=linux_archive -P cmake/release/contents.cmake)
. tests/release/readme_commands.sh

# run_in_empty_root ROOT [QEMU_CPU]: the program's words and status on the
# example, in ROOT alone.
run_in_empty_root() {
    local root=$1 cpu=${2-}
    cp examples/quattro.prn "$root/quattro.prn"
    if [ -e "$root/qemu" ]; then
        env ${cpu:+QEMU_CPU=$cpu} chroot "$root" /qemu /bin/tarvek /quattro.prn 2>&1 && echo "status 0" ||
            echo "status $?"
    else
        chroot "$root" /bin/tarvek /quattro.prn && echo "status 0" || echo "status $?"
    fi
}
fixed="$(printf '\aTARVEK successful.\nstatus 0')"

# try_example PREFIX COMMANDS [NAME=VALUE...]: the read-me's "Trying it"
# in a folder of its own, the program installed in PREFIX: it fixes its
# copy of the example, and the installed example stays as it was.
try_example() {
    local prefix=$1 commands=$2 folder said
    shift 2
    folder=$(mktemp -d "$scratch/try.XXXXXX")
    said=$(run_commands "$folder" "$commands" "$@"; echo "status $?")
    [ "$said" = "$fixed" ] || fail "the read-me's \"Trying it\" with the program of $prefix:"$'\n'"$commands"$'\n'"$said"
    cmp -s "$folder/plot.prn" <({ printf '\033.(IN;PU;PU;PU'; tail -c +15 examples/quattro.prn; }) ||
        fail "the read-me's \"Trying it\" did not fix its copy of the example"
    cmp -s "$prefix/share/doc/tarvek/examples/quattro.prn" examples/quattro.prn ||
        fail "the read-me's \"Trying it\" changed the installed example"
}

while read -r machine qemu emulated libc pie; do
    faults_before=$failures
    archive=$dist/tarvek-$version-$machine.tar.gz
    listed=$(tar -tzf "$archive")
    [ "$listed" = "$layout" ] || fail "holds, in place of the files alone:"$'\n'"$listed"
    tar -tvzf "$archive" | grep -q '^d' && fail "has entries for folders"
    unpacked=$scratch/$machine-unpacked
    mkdir "$unpacked"
    tar -xzf "$archive" -C "$unpacked"
    doc=$unpacked/share/doc/tarvek
    [ "$(head -1 "$doc/README")" = "tarvek $version for Linux" ] || fail "share/doc/tarvek/README is not the user's text"
    cmp -s "$doc/examples/quattro.prn" examples/quattro.prn || fail "the example is not examples/quattro.prn"
    cmp -s "$doc/LICENSE" LICENSE || fail "share/doc/tarvek/LICENSE is not LICENSE"
    glibc_notices=('GNU LESSER GENERAL PUBLIC LICENSE' 'Version 2.1, February 1999' 'apt-get source '
                   'form (c)' 'For at least three years')
    musl_notices=('musl, the C library' 'Upstream-Name: musl' 'License: MIT')
    case $libc in
        glibc) wanted=("${glibc_notices[@]}") unwanted=("${musl_notices[@]}") ;;
        *) wanted=("${musl_notices[@]}") unwanted=("${glibc_notices[@]}") ;;
    esac
    wanted+=('libc.a, ')
    # GCC's runtime is listed as the rest is, when the link took any of it.
    if grep -qE -- '- (libgcc(_eh)?\.a, |crtbegin|crtend)' "$doc/THIRD-PARTY"; then
        wanted+=('GCC RUNTIME LIBRARY EXCEPTION')
    fi
    for text in "${wanted[@]}"; do
        grep -qF -- "$text" "$doc/THIRD-PARTY" || fail "THIRD-PARTY lacks \"$text\""
    done
    for text in "${unwanted[@]}"; do
        grep -qF -- "$text" "$doc/THIRD-PARTY" && fail "THIRD-PARTY of a $libc program holds \"$text\""
    done
    # glibc's fatal-error messages name it; musl has no such text.
    named=musl
    grep -qF glibc "$unpacked/bin/tarvek" && named=glibc
    [ "$named" = "$libc" ] || fail "its program links $named, and cmake/modules/machines.cmake says $libc"

    # The read-me's own commands, as written but for the prefix, in a
    # folder that holds what its user downloaded: the archive and
    # SHA256SUMS.  The check of the download passes there, and fails on a
    # damaged copy.
    readme=$doc/README
    download=$scratch/$machine-download
    check_download_steps "$readme" "$archive" "$dist/SHA256SUMS" "$download"
    # The kernel starts the installed program itself, through
    # qemu-user-static where it is foreign, as the read-me's commands do.
    if [ "$emulated" = 1 ]; then
        tests/linux/foreign_machine.sh "$qemu" "$unpacked/bin/tarvek" || fail "the kernel cannot start its program"
    fi

    # As root, into a prefix of folders that were there before: a setgid
    # bin/ of a day long past, and share/ without doc/ and man/, which the
    # install makes.  The kernel dates a folder that gets a new entry; tar
    # must not date it by the archive, nor give it the archive's mode.
    prefix=$scratch/$machine-prefix
    mkdir -p "$prefix/bin" "$prefix/share"
    chmod 2775 "$prefix/bin"
    touch -d '2001-02-03 04:05:06' "$prefix/bin" "$prefix/share" "$prefix"
    before=$(cd "$prefix" && find . | sort)
    declare -A mode_before
    for folder in . bin share; do
        mode_before[$folder]=$(stat -c %a "$prefix/$folder")
    done
    in_prefix() { readme_commands "$readme" "$@" | sed "s|/usr/local|$prefix|g"; }
    commands=$(in_prefix Installing 1)
    said=$(run_commands "$download" "$commands") ||
        { fail "the read-me's install failed:"$'\n'"$commands"$'\n'"$said"; continue; }
    epoch=$(stat -c %Y "$prefix/bin/tarvek")
    for folder in . bin share; do
        [ "$(stat -c %a "$prefix/$folder")" = "${mode_before[$folder]}" ] ||
            fail "unpacked into a prefix, it made the mode of $folder/ $(stat -c %a "$prefix/$folder")"
        [ "$(stat -c %Y "$prefix/$folder")" != "$epoch" ] || fail "unpacked into a prefix, it dated $folder/ by the archive"
    done
    try_example "$prefix" "$(in_prefix "Trying it")" PATH="$prefix/bin:$PATH"
    commands=$(in_prefix Removing)
    said=$(run_commands "$download" "$commands") || fail "the read-me's removal failed:"$'\n'"$commands"$'\n'"$said"
    # What is left: the folders that were there, and those the install
    # made that other programs share (share/doc, share/man/man1).
    left=$(cd "$prefix" && find . -printf '%p\n' | grep -vxE '\./share/(doc|man|man/man1)' | sort)
    [ "$left" = "$before" ] ||
        fail "the read-me's removal left other than the prefix's own folders:"$'\n'"$left"

    # Without root, into ~/.local of a home that has none: its install as
    # written, and the rest with ~/.local in place of /usr/local, as the
    # read-me says.  What is left is the folders it says stay.
    home=$scratch/$machine-home
    mkdir "$home"
    in_home() { readme_commands "$readme" "$@" | sed "s|/usr/local|~/.local|g"; }
    commands=$(readme_commands "$readme" Installing 2)
    said=$(run_commands "$download" "$commands" HOME="$home") ||
        { fail "the read-me's install into ~/.local failed:"$'\n'"$commands"$'\n'"$said"; continue; }
    try_example "$home/.local" "$(in_home "Trying it")" HOME="$home" PATH="$home/.local/bin:$PATH"
    commands=$(in_home Removing)
    said=$(run_commands "$download" "$commands" HOME="$home") ||
        fail "the read-me's removal from ~/.local failed:"$'\n'"$commands"$'\n'"$said"
    left=$(cd "$home" && find . | sort | tr '\n' ' ')
    [ "$left" = ". ./.local ./.local/bin ./.local/share ./.local/share/doc ./.local/share/man ./.local/share/man/man1 " ] ||
        fail "the read-me's removal from ~/.local left: $left"

    # Position independent or not, as cmake/modules/machines.cmake's PIE says.
    # Kills: a riscv64 program taken for a static PIE, as CHANGELOG.md once did.
    type=$(readelf -h "$unpacked/bin/tarvek" | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p')
    wanted=EXEC
    [ "$pie" = 1 ] && wanted=DYN
    [ "$type" = "$wanted" ] || fail "its program's ELF type is $type, and cmake/modules/machines.cmake says $wanted"

    root=$scratch/$machine-root
    mkdir -p "$root/bin"
    cp "$unpacked/bin/tarvek" "$root/bin/tarvek"
    [ "$emulated" = 1 ] && cp "/usr/bin/qemu-$qemu-static" "$root/qemu"
    out=$(run_in_empty_root "$root")
    [ "$out" = "$fixed" ] || fail "in an empty root: $out"
    cmp -n 14 "$root/quattro.prn" <(printf '\033.(IN;PU;PU;PU') || fail "the header was not fixed"
    cmp -i 14 "$root/quattro.prn" examples/quattro.prn || fail "bytes after the header changed"
    case $machine in
        linux-armel)
            for cpu in arm926 arm1176; do
                out=$(run_in_empty_root "$root" "$cpu")
                [ "$out" = "$fixed" ] || fail "as an $cpu in an empty root: $out"
            done ;;
        linux-armhf)
            out=$(run_in_empty_root "$root" arm1176)
            [[ $out == *"status 132" ]] ||
                fail "runs as an ARMv6 (arm1176), though README.md's table sends a Raspberry Pi 1 or Zero to armel: $out" ;;
    esac
    if [ "$failures" = "$faults_before" ]; then
        echo "$machine: files alone; its read-me's commands check the download, install, fix the example and remove, leaving the prefix as it was; its program of ELF type $type fixes the example in an empty root"
    fi
done <<<"$machines"

# The Debian packages' C library, as the table says.
machine=debian
for deb in "$dist"/tarvek_*.deb; do
    depends=$(dpkg-deb -f "$deb" Depends)
    [[ $depends == *"libc6 (>= 2.34)"* ]] || fail "${deb##*/} depends on $depends, not the glibc 2.34 README.md names"
done
grep -qF 'glibc 2.34 or later' README.md || fail "README.md does not say the packages need glibc 2.34 or later"

if [ "$failures" -gt 0 ]; then
    echo "$failures faults in the Linux archives" >&2
    exit 1
fi
