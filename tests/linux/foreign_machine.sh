#!/bin/sh
# foreign_machine.sh QEMU_MACHINE PROGRAM: makes sure the kernel starts the
# foreign PROGRAM itself, through qemu-user-static registered with
# binfmt_misc.  The suite starts the program as a child, directly and
# through sh and setpriv, and an emulator does not follow those execs.
# Root registers Debian's entry (the F flag: the emulator is opened now,
# so it serves in an empty root and an unprivileged user too).
machine=$1
program=$2
binfmt=/proc/sys/fs/binfmt_misc
entry=/usr/lib/binfmt.d/qemu-$machine.conf
if [ "$(id -u)" = 0 ]; then
    [ -e "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null
    if [ ! -e "$binfmt/qemu-$machine" ] && [ -f "$entry" ] && [ -e "$binfmt/register" ]; then
        cat "$entry" >"$binfmt/register" || exit 1
    elif [ "$(head -n 1 "$binfmt/qemu-$machine" 2>/dev/null)" = disabled ]; then
        echo 1 >"$binfmt/qemu-$machine" || exit 1
    fi
fi
out=$("$program" 2>&1)
status=$?
if [ $status = 1 ] && [ -z "${out##*Syntax:  TARVEK filename.ext*}" ]; then
    exit 0
fi
echo "the kernel does not start $machine programs (status $status): as root, register" \
    "qemu-$machine-static with binfmt_misc ($entry, Debian: qemu-user-static)" >&2
exit 1
