#!/usr/bin/env bash
# Each Linux archive of the release is laid out as a prefix, and its
# program fixes the example in an empty root, run directly or, for a
# machine the kernel cannot run itself, by qemu-user-static copied in:
# nothing else is there, so a dynamic loader or library would be missing.
# The machines are the released ones of cmake/machines.cmake.
#   tests/release/check_linux_archives.sh DIST
set -euo pipefail
dist=$(cd "${1:?usage: check_linux_archives.sh DIST}" && pwd)
cd "$(dirname "$0")/../.."
version=$(cmake -P cmake/version.cmake)
machines=$(cmake -DWITH=RELEASED -DFIELDS="NAME QEMU EMULATED" -P cmake/print-machines.cmake)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
layout='bin/
bin/tarvek
share/
share/doc/
share/doc/tarvek/
share/doc/tarvek/LICENSE
share/doc/tarvek/README.md
share/man/
share/man/man1/
share/man/man1/tarvek.1'
while read -r machine qemu emulated; do
    archive=$dist/tarvek-$version-$machine.tar.gz
    [ "$(tar -tzf "$archive")" = "$layout" ] || { echo "$archive: not the layout of a prefix" >&2; exit 1; }
    root=$scratch/$machine
    mkdir "$root"
    tar -xzf "$archive" -C "$root" bin/tarvek
    cp examples/quattro.prn "$root/quattro.prn"
    emulator=()
    if [ "$emulated" = 1 ]; then
        cp "/usr/bin/qemu-$qemu-static" "$root/qemu"
        emulator=(/qemu)
    fi
    out=$(chroot "$root" "${emulator[@]}" /bin/tarvek /quattro.prn; echo "status $?")
    [ "$out" = "$(printf '\aTARVEK successful.\nstatus 0')" ] || { echo "$machine in an empty root: $out" >&2; exit 1; }
    cmp -n 14 "$root/quattro.prn" <(printf '\033.(IN;PU;PU;PU')
    cmp -i 14 "$root/quattro.prn" examples/quattro.prn
    echo "$machine: a prefix whose program fixes the example in an empty root"
done <<<"$machines"
