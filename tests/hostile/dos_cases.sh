#!/usr/bin/env bash
# tarvek.com in DOSBox on hostile host file systems, each mounted as a
# drive of its own, judged as tests/dos/run_cases.sh judges (and by its
# ways): the bytes on standard output, ERRORLEVEL, and the plot afterwards
# as the host's file system really took it.
#
#   tests/hostile/dos_cases.sh fuse build-dos/tarvek.com FAULTY_FS
#   tests/hostile/dos_cases.sh btrfs build-dos/tarvek.com
#
# DOSBox writes a mounted folder through the host's buffered file calls
# and drops the host's errors: only the program's read-back can tell.
# Exits 77, saying why, where DOSBox, root, /dev/fuse, loop devices or the
# tools are missing.
set -uo pipefail

fs=$1 program=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
command -v dosbox >/dev/null || { echo "skipped: dosbox is not installed (Debian: apt-get install dosbox)"; exit 77; }
# shellcheck source=tests/hostile/mounts.sh
. "$here/mounts.sh"
# shellcheck source=tests/dos/dosbox_cases.sh
. "$here/../dos/dosbox_cases.sh"
faulty_fs=${3:+$(realpath "$3")}

hostile_begin
dos_cases_begin "$program" "$work"
drives=()

# fuse_case LETTER TITLE ANSWERS: a case whose plot is on drive LETTER, a
# mount of its own whose write calls get ANSWERS.
fuse_case() {
    local folder=$work/$1.folder
    new_case "$2" "$folder" "$1:\\"
    put PLOT.PRN "$quattro$body"
    faulty_mount "$folder" "$work/$1.mount" "$3"
    drives+=(-c "mount $1 $work/$1.mount")
}

case $fs in
fuse)
    fuse_case D "a file system that takes every write is no fault" all
        expect PLOT.PRN "$fixed$body"
        run 0 "$success" D:PLOT.PRN
    # DOSBox's write goes into its buffer and reports 14 bytes; the host
    # takes 7 of them when the read-back's seek flushes it.  The putting
    # back is written whole, and reads back.
    fuse_case E "a write cut short after 7 bytes is undone" 7:fail:all
        run 1 "$(write_failed E:PLOT.PRN)" E:PLOT.PRN
    # Every write refused from the cut on: the putting back does not read
    # back either, and the header is left neither.
    fuse_case F "a cut write that cannot be undone is said to have damaged the header" 7:fail
        expect PLOT.PRN '\x1b.(IN;PP;PU;SI'"$body"
        run 1 "$(damaged F:PLOT.PRN)" F:PLOT.PRN
    run_dosbox "${drives[@]}" || exit 1
    for letter in D E F; do faulty_unmount "$work/$letter.mount"; done
    ;;
btrfs)
    # The host refuses the write whole; the putting back is refused too,
    # so it cannot read back, though the plot is as it was.
    full_btrfs_make "$work/btrfs.img" "$work/btrfs"
    new_case "a full copy-on-write disk keeps the plot, said to be maybe damaged" \
        "$work/btrfs/plots" "D:\\"
        put PLOT.PRN "$quattro$body"
        run 1 "$(damaged D:PLOT.PRN)" D:PLOT.PRN
    full_btrfs_fill "$work/btrfs"
    run_dosbox -c "mount d $work/btrfs/plots" || exit 1
    full_btrfs_remount "$work/btrfs"
    ;;
*)
    echo "no such file system: $fs"; exit 2 ;;
esac

if ! judge_cases; then
    echo "$failures failures in $runs runs in $cases cases"
    exit 1
fi
echo "all $runs runs in $cases cases on $fs passed in DOSBox"
