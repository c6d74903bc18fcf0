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
if ! command -v dosbox >/dev/null; then
    echo "dosbox is not installed: the DOS cases are skipped (Debian: apt-get install dosbox)"
    exit 77
fi

here=$(dirname "$(realpath "$0")")
# shellcheck source=tests/dos/dosbox_cases.sh
. "$here/dosbox_cases.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dos_cases_begin "$program" "$work"

# Parents that close standard handles before they start the program.
for last in 1 4; do
    as --32 --defsym CLOSE_LAST=$last -o "$work/parent.o" "$here/closing_parent.s" &&
        ld -m elf_i386 -Ttext 0x100 --oformat binary -o "$drive/CLOSE$last.COM" "$work/parent.o" ||
        { echo "the parents that close standard handles could not be built"; exit 1; }
done
# Parents that hand the program a command tail of their own making, whose
# length byte (80h) lies: tail_parent NAME BYTES builds C:\NAME.COM, whose
# child finds BYTES at 80h, the rest of the 128 bytes zero.
tail_parent() {
    printf '%b' "$2" >"$work/tail.bin" &&
        as --32 -I "$work" -o "$work/tail.o" "$here/tail_parent.s" &&
        ld -m elf_i386 -Ttext 0x100 --oformat binary -o "$drive/$1.COM" "$work/tail.o" ||
        { echo "the parent $1 could not be built"; exit 1; }
}
long_name=$(printf 'A%.0s' $(seq 127))
tail_parent PASTCR '\x7f plot.prn\r'
tail_parent AFTERCR '\x13 plot.prn\rnotes.txt'
tail_parent LEN255 "\\xff plot.prn\\r$(printf 'X%.0s' $(seq 117))"
tail_parent NOCR "\\xff$long_name"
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
new_case "a quoted blank stays in the argument"
    put PLOT.PRN "$quattro$body"; expect PLOT.PRN "$fixed$body"
    run 0 "$success" '"plot .prn"'
new_case "the second run rejects the fixed file"
    put PLOT.PRN "$quattro$body"; expect PLOT.PRN "$fixed$body"
    run 0 "$success" plot.prn
    run 1 "$(not_fixable plot.prn)" plot.prn
new_case "the name is said as typed"
    put PLOT.PRN "IN;"
    run 1 "$(not_fixable Plot.Prn)" Plot.Prn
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
new_case "an option is a file name";           run 1 "$(open_failed /h)" /h
new_case "NUL is never read";                  run 1 "$(not_fixable NUL)" NUL
new_case "CON never waits for the keyboard";   run 1 "$(not_fixable CON)" CON
new_case "a COM port is never read";           run 1 "$(not_fixable COM1)" COM1
new_case "the printer is never written";       run 1 "$(not_fixable PRN)" PRN
new_case "AUX is never read";                  run 1 "$(not_fixable AUX)" AUX
new_case "an empty file";                      put E.PRN ''; run 1 "$(not_fixable e.prn)" e.prn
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
# With standard output closed, DOS would hand the plot handle 1, where the
# messages go; every standard handle closed, handle 0.  No message may
# reach the plot, whatever it is.
for last in 1 4; do
    new_case "standard handles 0 to $last closed: a plot is fixed and nothing else"
        put PLOT.PRN "$quattro$body"; expect PLOT.PRN "$fixed$body"
        run_as CLOSE$last 0 '' plot.prn
    new_case "standard handles 0 to $last closed: a short plot is left as it was"
        put S.PRN '\x1b.(IN;AP;PU;S'
        run_as CLOSE$last 1 '' s.prn
    new_case "standard handles 0 to $last closed: a foreign file is left as it was"
        put NOTES.TXT 'Quarterly plots, fixed ones and not.\r\n'
        run_as CLOSE$last 1 '' notes.txt
done
# The name ends at the first carriage return, and never past the 127 bytes
# the tail can hold, whatever length the parent states.
new_case "a stated length past the carriage return"
    put PLOT.PRN "$quattro$body"; expect PLOT.PRN "$fixed$body"
    run_as PASTCR 0 "$success"
new_case "text after the carriage return is no part of the name"
    put PLOT.PRN "$quattro$body"; expect PLOT.PRN "$fixed$body"; put NOTES.TXT 'notes\r\n'
    run_as AFTERCR 0 "$success"
new_case "a stated length of 255, past the tail into the program"
    put PLOT.PRN "$quattro$body"; expect PLOT.PRN "$fixed$body"
    run_as LEN255 0 "$success"
new_case "a tail of 127 bytes with no carriage return and a length of 255"
    run_as NOCR 1 "$(open_failed "$long_name")"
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
