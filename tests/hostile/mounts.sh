# shellcheck shell=bash
# Hostile file systems, made by the runner that sources this file and
# undone when it exits, whichever way it exits: the suite's own FUSE file
# system (faulty_fs/faulty_fs.cpp) with its faults chosen at mount time,
# and a btrfs image filled to its last block.  What a runner cannot have
# here it skips, exiting 77 with the reason.
#
#   hostile_begin                 $work, a scratch folder, and the undoing
#   faulty_mount FOLDER MOUNTPOINT ANSWERS [--writeback]
#   faulty_unmount MOUNTPOINT     once unmounted, FOLDER is what it took
#   full_btrfs_make IMAGE MOUNTPOINT     an empty btrfs, mounted
#   full_btrfs_fill MOUNTPOINT    filled until overwriting needs a block it lacks
#   full_btrfs_remount MOUNTPOINT what the disk holds, mounted again read-only
#
# faulty_fs must be set to the helper's path before faulty_mount.

# mkfs.btrfs, losetup and mount are system tools, on root's PATH only.
PATH=$PATH:/usr/sbin:/sbin

skip() {
    echo "skipped: $1"
    exit 77
}

mounted=() helpers=() loops=()

hostile_begin() {
    work=$(mktemp -d)
    chmod 755 "$work"
    trap hostile_end EXIT
    trap 'exit 130' INT TERM HUP
}

# Unmounted in the reverse order, so that a mount inside another goes
# first; a mount still busy is detached lazily rather than left behind.
hostile_end() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        mountpoint -q "${mounted[i]}" && { umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}"; }
    done
    for i in "${helpers[@]}"; do kill "$i" 2>/dev/null; wait "$i" 2>/dev/null; done
    for i in "${loops[@]}"; do losetup -d "$i" 2>/dev/null; done
    rm -rf "$work"
}

need_root() {
    [ "$(id -u)" = 0 ] || skip "$1 needs root"
}

# faulty_mount FOLDER MOUNTPOINT ANSWERS [--writeback]: FOLDER served at
# MOUNTPOINT, its write calls answered by ANSWERS (faulty_fs/faulty_fs.cpp
# says how), until faulty_unmount.
faulty_mount() {
    need_root "a FUSE mount"
    [ -c /dev/fuse ] || skip "/dev/fuse is missing"
    [ -x "${faulty_fs:-}" ] ||
        skip "the suite's FUSE file system was not built: libfuse3 was not found (Debian: libfuse3-dev)"
    mkdir -p "$2"
    "$faulty_fs" ${4:+"$4"} --writes="$3" "$1" "$2" -f -s 2>>"$work/faulty_fs.log" &
    local helper=$! tries
    helpers+=("$helper")
    mounted+=("$2")
    # The helper mounts once it has started: up to ten seconds.
    for ((tries = 0; tries < 1000; tries++)); do
        mountpoint -q "$2" && return 0
        kill -0 "$helper" 2>/dev/null || break
        sleep 0.01
    done
    echo "the FUSE file system did not mount at $2:"
    cat "$work/faulty_fs.log"
    exit 1
}

# Unmounting writes back whatever the kernel still held and ends the
# helper, so that the folder then shows every write it was given.  A mount
# still busy is waited for, up to two seconds.
faulty_unmount() {
    local tries
    for ((tries = 0; tries < 200; tries++)); do
        umount "$1" 2>/dev/null && break
        sleep 0.01
    done
    mountpoint -q "$1" && { echo "$1 stays busy"; exit 1; }
    local i
    for i in "${!helpers[@]}"; do
        [ "${mounted[i]}" = "$1" ] && wait "${helpers[i]}"
    done
    return 0
}

# full_btrfs_make IMAGE MOUNTPOINT: a fresh btrfs of 16 MiB, data and
# metadata mixed as small ones are, mounted from the loop device
# $btrfs_loop.  No file data is kept inline in the metadata: a plot's bytes
# live in a data block of their own, which copy-on-write must replace to
# change one byte.
full_btrfs_make() {
    need_root "a loop-mounted btrfs image"
    command -v mkfs.btrfs >/dev/null || skip "mkfs.btrfs is not installed (Debian: btrfs-progs)"
    truncate -s 16M "$1" && mkfs.btrfs -q --mixed "$1" >/dev/null 2>&1 ||
        { echo "mkfs.btrfs failed on $1"; exit 1; }
    btrfs_loop=$(losetup --find --show "$1" 2>&1) || skip "no loop device: $btrfs_loop"
    loops+=("$btrfs_loop")
    mkdir -p "$2"
    mount -t btrfs -o max_inline=0 "$btrfs_loop" "$2" 2>"$work/mount.log" ||
        skip "this system does not mount btrfs: $(cat "$work/mount.log")"
    mounted+=("$2")
}

# full_btrfs_fill MOUNTPOINT: a file grows over every free block, in large
# writes and then in single blocks until none is left.  The proof is a
# file of its own: overwriting 14 bytes of it must fail with ENOSPC, or
# the filling goes on (space the file system held back may come free once
# it has written everything out).
full_btrfs_fill() {
    local probe=$1/.probe rounds
    head -c 8192 /dev/zero >"$probe" && sync -f "$1" || { echo "no room for the probe on $1"; exit 1; }
    dd if=/dev/zero of="$1/.fill" bs=1M 2>/dev/null
    for ((rounds = 0; rounds < 20; rounds++)); do
        while dd if=/dev/zero of="$1/.fill" bs=4k count=1 oflag=append conv=notrunc 2>/dev/null; do :; done
        sync -f "$1"
        if ! printf '%14s' '' | dd of="$probe" bs=14 count=1 iflag=fullblock conv=notrunc \
            2>"$work/probe.log"; then
            grep -q 'No space left on device' "$work/probe.log" && return 0
            echo "overwriting on the full btrfs failed otherwise: $(cat "$work/probe.log")"
            exit 1
        fi
    done
    echo "$1 could not be filled: overwriting 14 bytes still finds a block"
    exit 1
}

# full_btrfs_remount MOUNTPOINT: the file system as the disk holds it, not
# as the page cache does.
full_btrfs_remount() {
    umount "$1" && mount -t btrfs -o ro "$btrfs_loop" "$1" || { echo "$1 could not be mounted again"; exit 1; }
}
