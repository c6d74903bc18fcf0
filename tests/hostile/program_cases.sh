#!/usr/bin/env bash
# The program on hostile file systems, run as a user would run it and
# judged by what the user meets: its standard output byte for byte, its
# silent error stream, its exit status, and the plot afterwards as the
# file system really took it (its bytes, its length, the same file).
#
#   tests/hostile/program_cases.sh linux fuse build/tarvek FAULTY_FS
#   tests/hostile/program_cases.sh linux btrfs build/tarvek
#   WINE=wine tests/hostile/program_cases.sh windows fuse build-windows-x86_64/tarvek.exe FAULTY_FS
#
# fuse: the suite's FUSE file system (faulty_fs), one mount per case with
# its faults; btrfs: a full copy-on-write disk.  The Windows program runs
# under Wine, in its WINEPREFIX, on the same host folders.  Exits 77,
# saying why, where root, /dev/fuse, loop devices or the tools are missing.
set -uo pipefail

system=$1 fs=$2 program=$(realpath "$3")
here=$(dirname "$(realpath "$0")")
# shellcheck source=tests/support/expected.sh
. "$here/../support/expected.sh"
# shellcheck source=tests/hostile/mounts.sh
. "$here/mounts.sh"
faulty_fs=${4:+$(realpath "$4")}
case $system in
    linux) command=("$program") ;;
    windows) command=("${WINE:-wine}" "$program") ;;
    *) echo "no such system: $system"; exit 2 ;;
esac

hostile_begin
failures=0 cases=0
fail() { echo "FAILED: $title: $1"; failures=$((failures + 1)); }

# The bytes the program must write: on Windows its C runtime's text mode
# ends each line with CR LF.
bytes_of() {
    if [ "$system" = windows ]; then
        printf '%b' "$1" | awk 'BEGIN { ORS = "\r\n" } { print }'
    else
        printf '%b' "$1"
    fi
}

# begin_case TITLE FOLDER: a plot in FOLDER, where the file system keeps it.
begin_case() {
    title=$1 plot=$2/plot.prn
    cases=$((cases + 1))
    mkdir -p "$2"
    printf '%b' "$quattro$body" >"$plot"
    inode=$(stat -c %i "$plot")
}

# run_in DIR STATUS OUTPUT: the program on plot.prn from DIR.
run_in() {
    (cd "$1" && exec timeout 60 "${command[@]}" plot.prn) >"$work/out" 2>"$work/err"
    local status=$?
    [ "$status" = "$2" ] || fail "the status is $status, not $2"
    bytes_of "$3" >"$work/want"
    cmp -s "$work/want" "$work/out" ||
        fail "standard output differs:$(diff <(od -An -c "$work/want") <(od -An -c "$work/out") | sed 's/^/    /')"
    [ -s "$work/err" ] && fail "standard error is not empty: $(cat "$work/err")"
}

# judge_plot BYTES: the plot where the file system keeps it, once the
# mount that served it is gone.
judge_plot() {
    printf '%b' "$1" >"$work/want"
    cmp -s "$work/want" "$plot" ||
        fail "the plot afterwards differs:$(diff <(od -An -c "$work/want") <(od -An -c "$plot") | sed 's/^/    /')"
    [ "$(stat -c %i "$plot")" = "$inode" ] || fail "the plot is another file now"
}

# fuse_case TITLE ANSWERS CACHE STATUS OUTPUT PLOT: a fresh mount whose
# write calls get ANSWERS, through the kernel's page cache as usual if
# CACHE is empty, with its write-back cache if "writeback", or with none,
# each call the program's own (direct I/O), if "direct".
fuse_case() {
    local folder=$work/$cases.folder mount=$work/$cases.mount cache=()
    begin_case "$1" "$folder"
    case $3 in
        writeback) cache=(--writeback) ;;
        direct) cache=(--reads=all) ;;
    esac
    faulty_mount "$folder" "$mount" "$2" "${cache[@]}"
    run_in "$mount" "$4" "$5"
    faulty_unmount "$mount"
    judge_plot "$6"
}

# fuse_read_case TITLE READS PLOT STATUS OUTPUT [AFTER]: a plot of the bytes
# PLOT on a fresh mount whose read calls get READS, which stays as it was,
# or holds AFTER.
fuse_read_case() {
    local folder=$work/$cases.folder mount=$work/$cases.mount
    begin_case "$1" "$folder"
    printf '%b' "$3" >"$plot"
    faulty_mount "$folder" "$mount" all --reads="$2"
    run_in "$mount" "$4" "$5"
    faulty_unmount "$mount"
    judge_plot "${6:-$3}"
}

# fuse_attributes_case TITLE ANSWERS STATUS OUTPUT PLOT [OPTION...]: a fresh
# mount whose looks at the plot's attributes, once it is open, get ANSWERS
# when the program makes them; those of others (Wine's server) are served.
# The OPTIONs go to faulty_fs.
fuse_attributes_case() {
    local folder=$work/$cases.folder mount=$work/$cases.mount
    begin_case "$1" "$folder"
    faulty_mount "$folder" "$mount" all --attributes="$2" --looker="$(basename "$program")" "${@:6}"
    run_in "$mount" "$3" "$4"
    faulty_unmount "$mount"
    judge_plot "$5"
}

# fuse_output_case TITLE ANSWERS TAKEN: the program's standard output is a
# file on a fresh mount whose write calls get ANSWERS; the plot, elsewhere,
# is fixed, and the file must hold the message's first TAKEN bytes ("all":
# the whole message).
fuse_output_case() {
    local folder=$work/$cases.folder mount=$work/$cases.mount plots=$work/$cases.plots
    begin_case "$1" "$plots"
    mkdir -p "$folder"
    : >"$folder/out"
    faulty_mount "$folder" "$mount" "$2"
    (cd "$plots" && exec timeout 60 "${command[@]}" plot.prn) >"$mount/out" 2>"$work/err"
    local status=$?
    faulty_unmount "$mount"
    [ "$status" = 0 ] || fail "the status is $status, not 0"
    if [ "$3" = all ]; then
        bytes_of "$success" >"$work/want"
    else
        bytes_of "$success" | head -c "$3" >"$work/want"
    fi
    cmp -s "$work/want" "$folder/out" ||
        fail "the message differs:$(diff <(od -An -c "$work/want") <(od -An -c "$folder/out") | sed 's/^/    /')"
    [ -s "$work/err" ] && fail "standard error is not empty: $(cat "$work/err")"
    judge_plot "$fixed$body"
}

# Quattro's first 7 bytes replaced by the fixed header's, the rest left.
cut='\x1b.(IN;PP;PU;SI'
# Wine reads the whole plot once itself as it opens it, before the
# program's first read: that read is answered in full, so that the
# program's reads get the answers that follow.
first_reads=
[ "$system" = windows ] && first_reads=all:

case $fs in
fuse)
    fuse_case "a file system that takes every write is no fault" all '' \
        0 "$success" "$fixed$body"
    fuse_case "a write-back cache that takes every write is no fault" all writeback \
        0 "$success" "$fixed$body"
    # The rest of the header is refused, the bytes that went are put back.
    fuse_case "a write cut short after 7 bytes is undone" 7:fail:all '' \
        1 "$(write_failed plot.prn)" "$quattro$body"
    # Every write refused from the cut on, the putting back too.
    fuse_case "a cut write that cannot be undone is said to have damaged the header" 7:fail '' \
        1 "$(damaged plot.prn)" "$cut$body"
    # The write goes into the kernel's cache and fails at write-back, for
    # good: nothing reaches the file.
    fuse_case "a write-back that always fails is said to have damaged the header" fail writeback \
        1 "$(damaged plot.prn)" "$quattro$body"
    # Only the first write-back fails.  Windows flushes before the close
    # and can still put the Quattro bytes back, flushed; on POSIX the close
    # is the first to tell, and nothing can follow it.
    if [ "$system" = windows ]; then
        told=$(write_failed plot.prn)
    else
        told=$(damaged plot.prn)
    fi
    fuse_case "a write-back that fails once is never called success" fail:all writeback \
        1 "$told" "$quattro$body"
    # A header the file system takes a byte of, then the rest: the loop
    # goes on from where the write before it stopped, and one byte is no end.
    # Kills: win/write-rest-at-offset-0, win/write-rest-from-before-the-header,
    # win/write-rest-too-long, win/write-of-one-byte-is-the-end,
    # posix/write-of-one-byte-is-the-end.
    fuse_case "a header the file system takes in two writes is fixed" 1:all '' \
        0 "$success" "$fixed$body"
    # With direct I/O a write the file system takes nothing of reaches the
    # program as a write of none, which Wine's WriteFile calls success: the
    # header is refused, and the write is not tried again, for ever.
    # Kills: the Windows write loop's done == 0 || written == 0 made &&.
    fuse_case "a write the file system takes nothing of is refused" 0 direct \
        1 "$(write_failed plot.prn)" "$quattro$body"
    # The header read in parts, each read the program's own: the loop goes
    # on from where the read before it stopped, and one byte is no end.
    # Kills: the Windows read loop's second ReadFile into the wrong place or
    # for too many bytes, its stop after the first part, a part of one byte
    # taken for the end.
    fuse_read_case "a header the file system reads in two parts is fixed" "${first_reads}7:all" "$quattro$body" \
        0 "$success" "$fixed$body"
    fuse_read_case "a header the file system reads a byte of at first is fixed" "${first_reads}1:all" \
        "$quattro$body" 0 "$success" "$fixed$body"
    # Kills: win/read-error-is-the-end.
    fuse_read_case "a read the file system refuses is said to have failed" fail "$quattro$body" \
        1 "$(read_failed plot.prn)"
    # The header in part, then the rest refused: the refusal is the answer,
    # never a count that steps back into the part already read.
    # Kills: posix/read-error-after-a-part-counted.
    fuse_read_case "a read refused after a part of the header is said to have failed" \
        "${first_reads}7:fail:all" \
        "$quattro$body" 1 "$(read_failed plot.prn)"
    # Wine reports EIO as ERROR_NOT_READY (21) and ETIME as ERROR_SEM_TIMEOUT
    # (121), which lies past ERROR_HANDLE_EOF (38), as a share's timeout
    # does on Windows.
    # Kills: win/read-error-past-the-end-is-the-end.
    fuse_read_case "a read the share times out is said to have failed" timeout "$quattro$body" \
        1 "$(read_failed plot.prn)"
    # Its size tells: it is never read, so the refusal never comes.
    # Kills: win/short-plot-read.
    fuse_read_case "a plot too short to be one is not read" fail '\x1b.(IN;AP;PU;S' \
        1 "$(not_fixable plot.prn)"
    # A share that fails every look the program makes at the plot's
    # attributes once it is open: its first look (fstat; Wine's
    # GetFileType) is refused, which is no verdict on the plot.
    # Kills: the Windows GetFileType check dropped, or its error test
    # turned.
    fuse_attributes_case "a look at the open plot's attributes refused is no verdict" fail \
        1 "$(read_failed plot.prn)" "$quattro$body"
    # Wine's GetFileType looks twice, at its fstat and at the kernel's for
    # the read it makes of the plot, and GetFileSizeEx next: served those
    # two, the size is refused.  On Linux the program's one look, and the
    # kernel's own at the read, are served by then: the plot is fixed.
    # Kills: the Windows GetFileSizeEx check dropped.
    if [ "$system" = windows ]; then
        fuse_attributes_case "the open plot's size refused is no verdict" all:all:fail \
            1 "$(read_failed plot.prn)" "$quattro$body"
    else
        fuse_attributes_case "the open plot's attributes refused after two looks" all:all:fail \
            0 "$success" "$fixed$body"
    fi
    # A read-only plot (the file system refuses every open for writing as
    # the read-only attribute does, to root too) whose type cannot be read:
    # the read-write open is refused, the read-only one granted, and then
    # every look at what it is fails.  Not known to be a disk file, it is
    # not refused as a read-only one at its open: the failed look is no
    # verdict, as on a plot open for update.  On POSIX the refused open is
    # the answer, as for any read-only plot (access_test.cpp).
    # Kills: win/unknown-type-taken-for-a-disk-file.
    if [ "$system" = windows ]; then
        fuse_attributes_case "a read-only plot whose type cannot be read is no verdict" fail \
            1 "$(read_failed plot.prn)" "$quattro$body" --read-only
    fi
    length=$(bytes_of "$success" | wc -c)
    # Short writes the host really makes, which Wine writes on through.
    # Kills: posix/message-short-restarts.
    fuse_output_case "a message the file system takes a part at a time arrives whole" 5:3:all all
    # The refused message is not tried again, for ever.
    # Kills: win/refused-message-tried-again.
    fuse_output_case "a message the file system refuses changes neither the fix nor the status" \
        fail 0
    # A part, and the rest refused: Wine reports the part written, and the
    # program's next write is a new call, which the file system takes; on
    # POSIX the refusal ends the message.  A part of one byte is no end, and
    # nor is one byte left.
    # Kills: win/message-short-restarts, win/message-part-written-backwards,
    # win/refused-message-tried-again, a written count of 1 taken for the
    # end, the message's last byte left unwritten.
    for part in 1 5 $((length - 1)); do
        took=$part
        [ "$system" = windows ] && took=all
        fuse_output_case "a message the file system takes $part bytes of, then refuses, arrives as taken" \
            "$part:fail:all" "$took"
    done
    # Kills: posix/message-write-of-one-byte-is-the-end.
    fuse_output_case "a message the file system takes a byte of at first arrives whole" 1:all all
    # Kills: posix/message-last-byte-left.
    fuse_output_case "a message the file system takes all but its last byte of at first arrives whole" \
        "$((length - 1)):all" all
    ;;
btrfs)
    # Overwriting 14 bytes needs a new block, which a full disk lacks: the
    # write is refused whole, and nothing has to be put back.
    image=$work/btrfs.img mount=$work/btrfs
    full_btrfs_make "$image" "$mount"
    begin_case "a full copy-on-write disk refuses the write" "$mount/plots"
    full_btrfs_fill "$mount"
    run_in "$mount/plots" 1 "$(write_failed plot.prn)"
    full_btrfs_remount "$mount"
    judge_plot "$quattro$body"
    ;;
*)
    echo "no such file system: $fs"; exit 2 ;;
esac

if [ "$failures" -gt 0 ]; then
    echo "$failures failures in $cases cases on $fs"
    exit 1
fi
echo "all cases on $fs passed ($cases)"
