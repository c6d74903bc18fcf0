#!/usr/bin/env bash
# Runs tarvek.com in DOSBox on a table of cases and judges it as a user
# would: the bytes it wrote to standard output, its exit status (through
# ERRORLEVEL), and every file of the case's folder afterwards.
#
#   tests/dos/run_cases.sh build-dos/tarvek.com
#
# All the cases run in one DOSBox session, each in a folder of its own on
# drive C:, and on a FAT floppy image as drive A: for what only a real FAT
# file system shows.  Exits 77, saying why, where DOSBox is missing.
set -uo pipefail

program=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
# shellcheck source=tests/support/tools.sh
. "$here/../support/tools.sh"
need_tool dosbox

# shellcheck source=tests/dos/dosbox_cases.sh
. "$here/dosbox_cases.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dos_cases_begin "$program" "$work"

# Parents of the suite's own (parent.s says what each symbol makes it do):
# parent NAME SYMBOL=VALUE... builds C:\NAME.COM.
parent() {
    local name=$1 symbols=()
    shift
    for symbol; do symbols+=(--defsym "$symbol"); done
    as --32 -I "$work" "${symbols[@]}" -o "$work/parent.o" "$here/parent.s" &&
        ld -m elf_i386 -Ttext 0x100 --oformat binary -o "$drive/$name.COM" "$work/parent.o" ||
        { echo "the parent $name could not be built"; exit 1; }
}
# They close standard handles, while a resident program writes through
# the child's standard error, AUX and PRN; or leave ESP's upper half set.
for closed in 1 2 3 4; do parent CLOSE$closed CLOSE_FIRST=$closed CLOSE_LAST=$closed ANSWER=8; done
parent CLOSEALL CLOSE_FIRST=0 CLOSE_LAST=4 ANSWER=8
# With standard output closed, no handle above the standard ones for the
# plot's handle to climb to: every duplicate is refused.
parent NOHANDLE CLOSE_FIRST=1 CLOSE_LAST=1 ANSWER=3 FAIL_AX=0x4500 ANY_HANDLE=1 FAIL_LAST=0xFFFF
parent STACK DIRTY_ESP=1
# They answer some of the program's calls as another DOS would.
parent MSDOS ANSWER=1
parent HALF ANSWER=2
parent SHORT ANSWER=2 REPORTED=7
parent NOREAD ANSWER=3 FAIL_AX=0x3F00 FAIL_NTH=1
parent NOOUT ANSWER=5 OUTPUT=1
parent FULLOUT ANSWER=5 OUTPUT=2
parent NOINFO ANSWER=3 FAIL_AX=0x4400 FAIL_NTH=1
parent NOSEEK1 ANSWER=3 FAIL_AX=0x4200 FAIL_NTH=1
parent NOSEEK2 ANSWER=3 FAIL_AX=0x4200 FAIL_NTH=2
parent NOCLOSE ANSWER=3 FAIL_AX=0x3E00 FAIL_NTH=1
parent NOWRITE ANSWER=3 FAIL_AX=0x4000 FAIL_NTH=1
parent NOSEEK23 ANSWER=3 FAIL_AX=0x4200 FAIL_NTH=2 FAIL_LAST=3
parent OTHERAX ANSWER=7
# It looks at the FLAGS of the program's first int 21h, or counts its calls.
parent FLAGS ANSWER=4
parent COUNT ANSWER=6
parent CNOSEEK ANSWER=6 FAIL_AX=0x4200
parent CNOWRITE ANSWER=6 FAIL_AX=0x4000
# It measures how deep the program's stack goes, and says so past the
# budget: the deepest measured here (218 bytes, with the plot's climb past
# three closed handles; a plain fix 210) and 64 bytes.
stack_budget=$((218 + 64))
parent DEPTH ANSWER=9 STACK_BUDGET=$stack_budget
parent DEPTHC CLOSE_FIRST=2 CLOSE_LAST=4 ANSWER=9 STACK_BUDGET=$stack_budget
# They hand the program a command tail of their own making, whose length
# byte (80h) may lie: tail_parent NAME BYTES builds C:\NAME.COM, whose child
# finds BYTES at 80h, the rest of the 128 bytes zero.
tail_parent() {
    printf '%b' "$2" >"$work/tail.bin" && parent "$1" TAIL=1
}
read_only_skipped=

new_case "no argument shows the usage";        run 1 "$usage"
new_case "blanks alone are no argument";       run 1 "$usage" '   '
new_case "fixes a plot"
    put PLOT.PRN "$quattro$body"; expect PLOT.PRN "$fixed$body"
    run 0 "$success" plot.prn
new_case "exactly the header is fixed"
    put PLOT.PRN "$quattro"; expect PLOT.PRN "$fixed"
    run 0 "$success" PLOT.PRN
new_case "only the first argument counts"
    put PLOT.PRN "$quattro$body"; expect PLOT.PRN "$fixed$body"; put OTHER.PRN "$quattro$body"
    run 0 "$success" 'plot.prn other.prn missing.prn'
new_case "a tab separates arguments"
    put PLOT.PRN "$quattro$body"; expect PLOT.PRN "$fixed$body"; put OTHER.PRN "$quattro$body"
    run 0 "$success" $'\tplot.prn\tother.prn'
new_case "quotes group and are removed"
    put PLOT.PRN "$quattro$body"; expect PLOT.PRN "$fixed$body"
    run 0 "$success" '"plot.prn"'
# Unquoted, "plot" alone would be looked for; DOS itself drops the blank
# from the name it is given.
new_case "a quoted blank reaches DOS, which drops it from the name"
    put PLOT.PRN "$quattro$body"; expect PLOT.PRN "$fixed$body"
    run 0 "$success" '"plot .prn"'
new_case "the second run rejects the fixed file"
    put PLOT.PRN "$quattro$body"; expect PLOT.PRN "$fixed$body"
    run 0 "$success" plot.prn
    run 1 "$(not_fixable plot.prn)" plot.prn
new_case "the name is said as typed"
    put PLOT.PRN "IN;"
    run 1 "$(not_fixable Plot.Prn)" Plot.Prn
# A letter of the DOS code page past 7Fh is a byte of a FAT name like any
# other: the name is said whole, and the text after it too.  A0h, a acute
# in code page 437, is one of the few such bytes DOSBox 0.74 takes in a
# name.  The batch file and the output hold the byte as it is.
# Kills: write_text's end of a text taken at a byte below zero, char being
# signed here (!= '\0' made > '\0').
accented=$'PL\xa0N.PRN'
new_case "a name with an accented letter is fixed and said whole"
    put "$accented" "$quattro$body"; expect "$accented" "$fixed$body"
    run 0 "$success" "$accented"
    run 1 "$(not_fixable "$accented")" "$accented"
new_case "a relative path with backslashes"
    put SUB/PLOT.PRN "$quattro$body"; expect SUB/PLOT.PRN "$fixed$body"
    run 0 "$success" 'sub\plot.prn'
new_case "a drive and an absolute path"
    put SUB/PLOT.PRN "$fixed$body"
    run 1 "$(not_fixable "C:\\T$cases\\SUB\\PLOT.PRN")" "C:\\T$cases\\SUB\\PLOT.PRN"
new_case "a missing file is not created";      run 1 "$(open_failed missing.prn)" missing.prn
new_case "a directory is refused"
    mkdir "$dir/PLOTS" "$kept/$cases/after/PLOTS"
    run 1 "$(open_failed plots)" plots
new_case "an empty name is refused";           run 1 "$(open_failed '')" '""'
new_case "a wildcard is not expanded"
    put A.PRN "$quattro$body"
    run 1 "$(open_failed '*.prn')" '*.prn'
new_case "a question mark is not expanded"
    put A.PRN "$quattro$body"
    run 1 "$(open_failed '?.prn')" '?.prn'
new_case "an option is a file name";           run 1 "$(open_failed /h)" /h
new_case "a file named like an option is fixed"
    put -V "$quattro$body"; expect -V "$fixed$body"
    run 0 "$success" -v
new_case "NUL is never read";                  run 1 "$(not_fixable NUL)" NUL
new_case "CON never waits for the keyboard";   run 1 "$(not_fixable CON)" CON
new_case "a COM port is never read";           run 1 "$(not_fixable COM1)" COM1
new_case "the printer is never written";       run 1 "$(not_fixable PRN)" PRN
new_case "AUX is never read";                  run 1 "$(not_fixable AUX)" AUX
new_case "an empty file";                      put E.PRN ''; run 1 "$(not_fixable e.prn)" e.prn
# DOS has no size to ask: a short plot shows itself only in the read,
# which gives one byte here, a count that must not pass for a refusal.
# Kills: unreadable made 1.
new_case "a plot of one byte";                 put O.PRN '\x1b'; run 1 "$(not_fixable o.prn)" o.prn
new_case "one byte short"
    put S.PRN '\x1b.(IN;AP;PU;S'
    run 1 "$(not_fixable s.prn)" s.prn
new_case "another byte first"
    put P.PRN "\\n$quattro$body"
    run 1 "$(not_fixable p.prn)" p.prn
new_case "differs at the last byte"
    put P.PRN '\x1b.(IN;AP;PU;SJ;'
    run 1 "$(not_fixable p.prn)" p.prn
new_case "letter case matters"
    put P.PRN "\\x1b.(in;ap;pu;si$body"
    run 1 "$(not_fixable p.prn)" p.prn
new_case "already fixed"
    put P.PRN "$fixed$body"
    run 1 "$(not_fixable p.prn)" p.prn
# A standard handle closed by the parent is the lowest free one, which DOS
# hands the plot: with standard output closed, handle 1, where the messages
# go; with every standard handle closed, handle 0; with standard error,
# AUX or PRN closed alone, that one, where a resident program's bytes go.
# No message and no other program's byte may reach the plot, whatever it
# is.  Each parent, whether standard output is among the handles it
# closes, and which it closes.
# Kills: dos/plot-may-stay-on-handle-2, a plot on handle 2, 3 or 4 left
# there (last_standard_handle's check made > 1, > 2 or >= 4).
for closing in 'CLOSE1 silent standard output closed' 'CLOSEALL silent every standard handle closed' \
    'CLOSE2 said standard error closed' 'CLOSE3 said AUX closed' 'CLOSE4 said PRN closed'; do
    read -r parent output title <<<"$closing"
    # told MESSAGE: what reaches standard output, if it is open.
    told() { [ "$output" = silent ] || printf '%s' "$1"; }
    new_case "$title: a plot is fixed and nothing else"
        put PLOT.PRN "$quattro$body"; expect PLOT.PRN "$fixed$body"
        run_as "$parent" 0 "$(told "$success")" plot.prn
    new_case "$title: a short plot is left as it was"
        put S.PRN '\x1b.(IN;AP;PU;S'
        run_as "$parent" 1 "$(told "$(not_fixable s.prn)")" s.prn
    new_case "$title: a foreign file is left as it was"
        put NOTES.TXT 'Quarterly plots, fixed ones and not.\r\n'
        run_as "$parent" 1 "$(told "$(not_fixable notes.txt)")" notes.txt
done
# Kills: dos/device-bit-changed.
new_case "a DOS that marks a file not yet written, as MS-DOS does: a plot is fixed"
    put PLOT.PRN "$quattro$body"; expect PLOT.PRN "$fixed$body"
    run_as MSDOS 0 "$success" plot.prn
# Only what reads back tells: the header is put back, and the user told.
# Kills: dos/read-back-dropped.
new_case "a host that takes half of a write and reports it whole: the plot is kept"
    put PLOT.PRN "$quattro$body"
    run_as HALF 1 "$(write_failed plot.prn)" plot.prn
# DOS refuses a call on the plot, as a network drive may.
# Kills: dos/device-information-failure-is-a-file.
new_case "DOS cannot say what the plot is: no verdict on it"
    put PLOT.PRN "$quattro$body"
    run_as NOINFO 1 "$(read_failed plot.prn)" plot.prn
# Kills: dos/write-rewind-unchecked.
new_case "DOS refuses the seek before the write: nothing is written"
    put PLOT.PRN "$quattro$body"
    run_as NOSEEK1 1 "$(write_failed plot.prn)" plot.prn
# After the header, the fixed one: read where the refused seek left off,
# it would pass for the header written.
# Kills: dos/read-back-rewind-unchecked.
new_case "DOS refuses the seek before the read-back: the header is put back"
    put PLOT.PRN "$quattro$fixed$body"
    run_as NOSEEK2 1 "$(write_failed plot.prn)" plot.prn
# Taken for part of a write, the refusal would be undone by a write of
# that many bytes, which it is not.
# Kills: write_at_start's refused write returning (0-1).
new_case "DOS refuses the write of the header: nothing is written"
    put PLOT.PRN "$quattro$body"
    run_as NOWRITE 1 "$(write_failed plot.prn)" plot.prn
# Nothing checks the fixed header, and nothing can be put back: the
# Quattro bytes must not land where the read-back left off.
# Kills: dos/write-rewind-unchecked.
new_case "DOS refuses the seeks of the read-back and of the restore: the header may be damaged"
    put PLOT.PRN "$quattro$body"; expect PLOT.PRN "$fixed$body"
    run_as NOSEEK23 1 "$(damaged plot.prn)" plot.prn
# A disk with room for 7 bytes: DOS writes them and says so.  They are
# put back, and once there is room a run fixes the plot.
new_case "a full disk takes 7 bytes of the header: they are put back, and a later run fixes the plot"
    put PLOT.PRN "$quattro$body"; expect PLOT.PRN "$fixed$body"
    run_as SHORT 1 "$(write_failed plot.prn)" plot.prn
    run 0 "$success" plot.prn
# Kills: read_header's refusal taken for an empty plot.
new_case "DOS refuses the read of the header: no verdict on the plot"
    put PLOT.PRN "$quattro$body"
    run_as NOREAD 1 "$(read_failed plot.prn)" plot.prn
# Kept on standard output's handle, the plot would be fixed, and the
# message meant for the output written into it, were it still open.  A
# refusal taken for handle 0 starts the climb again from standard input:
# the program would recurse until its stack runs over its code, and the
# session fail or be cut short by run_dosbox's bound.
# Kills: a refused duplicate that keeps the low handle.
# Kills: no_plot made 0, a refused duplicate taken for handle 0.
new_case "standard output closed and no handle free above the standard ones: the plot is refused"
    put PLOT.PRN "$quattro$body"
    run_as NOHANDLE 1 '' plot.prn
# Kills: dos/close-failure-ignored.
new_case "DOS refuses the close after the fix: the header may be damaged"
    put PLOT.PRN "$quattro$body"; expect PLOT.PRN "$fixed$body"
    run_as NOCLOSE 1 "$(damaged plot.prn)" plot.prn
# The table of command tails, which the host test of the splitting reads
# too: each handed to the program by a parent of its own, in an empty
# folder, where the name it finds is the one it says it cannot open.
tails=0
while IFS=$'\t' read -r title bytes outcome name; do
    case $title in '' | '#'*) continue ;; esac
    tails=$((tails + 1))
    tail_parent TAIL$tails "$bytes"
    new_case "$title"
    if [ "$outcome" = usage ]; then
        run_as TAIL$tails 1 "$usage"
    else
        run_as TAIL$tails 1 "$(open_failed "$name")"
    fi
done <"$here/tail_cases.txt"
new_case "a read-only file is refused"
    put RO.PRN "$quattro$body"
    chmod 0444 "$dir/RO.PRN"
    run 1 "$(open_failed ro.prn)" ro.prn
    read_only_case=$cases
# Not every DOS refuses to open a read-only file for writing: DOSBox's does
# not on a FAT image, so the program asks for the attribute itself.  The
# case's files live on the image, drive A:, in the session.
floppy=$work/floppy.img floppy_case= floppy_skipped=
new_case "a read-only file on a FAT disk is refused, a writable one fixed"
    put RO.PRN "$quattro$body"
    put RW.PRN "$quattro$body"; expect RW.PRN "$fixed$body"
    run 1 "$(open_failed 'A:\\RO.PRN')" 'A:\RO.PRN'
    run 0 "$success" 'A:\RW.PRN'
    floppy_case=$cases
# The compiled code addresses the stack through all of ESP: the start-up
# clears its upper half, which DOS leaves as the parent had it.  Last: the
# session's shell keeps that ESP afterwards.
# Kills: dos/stack-pointer-upper-half-kept.
# Every call the program makes, as its parent counts them: on the plot
# what the job needs and no more, whatever the plot's size, then one write
# for each part of the message, and the exit.  calls AX... is the line
# the parent adds to the output.
# Kills: a second rewind before the write.
calls() { printf ' %s' "$@"; printf '\\n'; }
new_case "a fix of a plot of 96 KiB makes the calls it needs and no more"
    padding=$(printf '%98304s' '')
    put PLOT.PRN "$quattro$padding"; expect PLOT.PRN "$fixed$padding"
    run_as COUNT 0 "$success$(calls 4300 3D02 4400 3F00 4200 4000 4200 3F00 3E00 4000 4C00)" plot.prn
new_case "a rejected plot is read once and never written"
    put PLOT.PRN "$fixed$body"
    run_as COUNT 1 "$(not_fixable plot.prn)$(calls 4300 3D02 4400 3F00 3E00 4000 4000 4000 4C01)" plot.prn
new_case "a device is neither read nor written"
    run_as COUNT 1 "$(not_fixable NUL)$(calls 4300 3D02 4400 3E00 4000 4000 4000 4C01)" NUL
new_case "a missing file is only looked for"
    run_as COUNT 1 "$(open_failed missing.prn)$(calls 4300 3D02 4000 4000 4000 4C01)" missing.prn
new_case "the usage is said in two writes"
    run_as COUNT 1 "$usage$(calls 4000 4000 4C01)"
# The stack, from the program's first call on, with every frame under it
# (its parent's hook and DOS's own): the budget's, with the message said
# after the fix and with the plot climbing past three closed handles.
new_case "a fix goes no deeper into the stack than its budget"
    put PLOT.PRN "$quattro$body"; expect PLOT.PRN "$fixed$body"
    run_as DEPTH 0 "$success" plot.prn
new_case "standard error, AUX and PRN closed: the plot's climb past them goes no deeper"
    put PLOT.PRN "$quattro$body"; expect PLOT.PRN "$fixed$body"
    run_as DEPTHC 0 "$success" plot.prn
# Nothing reached the plot: nothing is put back, and no seek or write is
# tried again.  A refusal taken for one byte written would be undone by a
# write of one byte, checked by a read-back; after refused seeks the
# read-back fails too, and the header is said to be damaged.
# Kills: a refused seek or write in write_at_start counted as one byte
# written.
new_case "DOS refuses every seek on the plot: nothing is written, or tried again"
    put PLOT.PRN "$quattro$body"
    run_as CNOSEEK 1 "$(write_failed plot.prn)$(calls 4300 3D02 4400 3F00 4200 3E00 4000 4000 4000 4C01)" plot.prn
new_case "DOS refuses every write to the plot: nothing is written, or tried again"
    put PLOT.PRN "$quattro$body"
    run_as CNOWRITE 1 "$(write_failed plot.prn)$(calls 4300 3D02 4400 3F00 4200 4000 3E00 4000 4000 4000 4C01)" plot.prn
# DOSBox leaves the attributes, and the device information, in AX as well:
# taken from AX, they would make the writable plot read-only or a device,
# and NUL a disk file.
# Kills: the attributes, or the device information, taken from AX.
new_case "a DOS that leaves other bits in AX after 4300h and 4400h: a plot is fixed, NUL refused"
    put PLOT.PRN "$quattro$body"; expect PLOT.PRN "$fixed$body"
    run_as OTHERAX 0 "$success" plot.prn
    run_as OTHERAX 1 "$(not_fixable NUL)" NUL
# What the plot holds and the exit status are the plot's alone, whatever
# standard output takes.
for way in "NOOUT:refuses every write" "FULLOUT:takes no byte, as a full disk"; do
    new_case "a standard output that ${way#*:}: a plot is fixed"
        put PLOT.PRN "$quattro$body"; expect PLOT.PRN "$fixed$body"
        run_as "${way%%:*}" 0 '' plot.prn
    new_case "a standard output that ${way#*:}: a fixed plot is rejected"
        put PLOT.PRN "$fixed$body"
        run_as "${way%%:*}" 1 '' plot.prn
done
# The start-up puts back the FLAGS it found: with the word below them
# popped instead, the program runs with interrupts off, which DOSBox
# lets pass.
# Kills: the start-up's first pushfw dropped.
new_case "the program's calls come with the interrupts on that it was started with"
    put PLOT.PRN "$quattro$body"; expect PLOT.PRN "$fixed$body"
    run_as FLAGS 0 "$success" plot.prn
new_case "a parent that leaves ESP's upper half set: a plot is fixed"
    put PLOT.PRN "$quattro$body"; expect PLOT.PRN "$fixed$body"
    run_as STACK 0 "$success" plot.prn

export MTOOLS_SKIP_CHECK=1
if command -v mkfs.fat >/dev/null && command -v mcopy >/dev/null; then
    mkfs.fat -C "$floppy" 1440 >/dev/null &&
        mcopy -i "$floppy" "$drive/T$floppy_case/RO.PRN" "$drive/T$floppy_case/RW.PRN" :: &&
        mattrib -i "$floppy" +r ::RO.PRN &&
        rm "$drive/T$floppy_case/RO.PRN" "$drive/T$floppy_case/RW.PRN" ||
        { echo "the FAT image could not be made"; exit 1; }
    mount_floppy=(-c "imgmount a $floppy -t floppy")
else
    floppy_skipped="dosfstools or mtools is not installed (Debian: apt-get install dosfstools mtools)"
    mount_floppy=()
fi

# DOSBox opens host files with the host user's rights: root would open the
# read-only file all the same, so the session runs as nobody then.
if [ "$(id -u)" = 0 ]; then
    if command -v setpriv >/dev/null; then
        chown -R 65534:65534 "$work"
        chmod 755 "$work"
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    else
        read_only_skipped="run as root without setpriv, DOSBox opens a read-only file"
    fi
fi
run_dosbox "${mount_floppy[@]}" || exit 1
# The floppy's files, back where the case's files are judged.
if [ -z "$floppy_skipped" ]; then
    mcopy -n -i "$floppy" ::RO.PRN ::RW.PRN "$drive/T$floppy_case/" ||
        { echo "the FAT image could not be read back"; exit 1; }
    mattrib -i "$floppy" ::RO.PRN | sed 's/::.*//' | grep -q R || fail_later="the read-only attribute is gone"
fi

skipped() {
    { [ "$1" = "$read_only_case" ] && [ -n "$read_only_skipped" ]; } ||
        { [ "$1" = "$floppy_case" ] && [ -n "$floppy_skipped" ]; }
}
[ -n "${fail_later:-}" ] && fail "$floppy_case" "$fail_later"
judge_cases

[ -n "$read_only_skipped" ] && echo "skipped: ${titles[read_only_case]}: $read_only_skipped"
[ -n "$floppy_skipped" ] && echo "skipped: ${titles[floppy_case]}: $floppy_skipped"
if [ "$failures" -gt 0 ]; then
    echo "$failures of $runs runs in $cases cases failed"
    exit 1
fi
echo "all $runs runs in $cases cases passed in DOSBox"
