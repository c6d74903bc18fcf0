#!/usr/bin/env bash
# The Windows program on a console, as a user at a terminal meets it: Wine
# gives a program whose standard input or output is a terminal a console
# of its own, and the program writes there through the console's calls.
# Each case runs in a tmux of its own and is judged by what its screen
# shows (Wine draws the text with cursor movements, so the bytes tell
# nothing), by the exit status, by the plot afterwards, and where the
# output goes into a file, by the file's bytes.
#
#   WINE=wine tests/windows/windows_console.sh build-windows-x86_64/tarvek.exe
#
# Exits 77, saying why, where tmux is missing.
set -uo pipefail

program=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
# shellcheck source=tests/support/expected.sh
. "$here/../support/expected.sh"
# shellcheck source=tests/support/tools.sh
. "$here/../support/tools.sh"
need_tool tmux

work=$(mktemp -d)
# The tmux server and its socket are the run's own, in its scratch folder.
# Wine takes the arguments and writes the screen in the locale's
# characters, whatever locale the suite was started in.
export TMUX_TMPDIR=$work LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TMUX
tmux_() { tmux -L console -u -f "$work/tmux.conf" "$@"; }
cleanup() {
    tmux_ kill-server 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
# A pane whose program has ended stays, so that its screen can be read.
echo 'set-option -g remain-on-exit on' >"$work/tmux.conf"

failures=0 cases=0
fail() { echo "FAILED: $title: $1"; failures=$((failures + 1)); }

# After the program, the pane's shell writes this line with its status:
# once the screen shows it, the screen holds all that the program wrote,
# since a terminal shows what it receives in order.
ended='exit status '

# screen_of TITLE ARG...: the program in a fresh pane in $case_dir, with
# ARGs; waits, at most a minute, for the words that say it ended, and
# leaves in $work/screen every line the pane showed (what scrolled away
# too) up to their line, and the status in $status.  They come at the end
# of the program's last line where that line has no line end: a failure
# at once.  Where $into or $from names a file, the program's standard
# output goes into it, or its standard input comes from it, as cmd's >
# and < do: the console is then on one of the two handles alone.
screen_of() {
    local session=case$cases tries
    # shellcheck disable=SC2016 # the pane's shell expands them
    tmux_ new-session -d -s "$session" -x 200 -y 20 -c "$case_dir" \
        sh -c 'exec 3>&1; [ -z "$1" ] || exec >"$1"; [ -z "$2" ] || exec <"$2"; shift 2
               "$@" 3>&-; echo "$0$?" >&3' \
        "$ended" "$into" "$from" "${WINE:-wine}" "$program" "${@:2}" ||
        { fail "tmux did not start"; return 1; }
    for ((tries = 0; tries < 600; tries++)); do
        tmux_ capture-pane -p -S - -E - -t "$session" >"$work/captured"
        grep -q "${ended}[0-9]*\$" "$work/captured" && break
        sleep 0.1
    done
    tmux_ kill-session -t "$session"
    status=$(sed -n "s/^.*${ended}\\([0-9]*\\)\$/\\1/p" "$work/captured")
    [ -n "$status" ] || { fail "the program did not end within a minute"; return 1; }
    grep -q "^${ended}[0-9]*\$" "$work/captured" ||
        { fail "the screen's last line has no line end: $(grep "${ended}[0-9]*\$" "$work/captured")"; return 1; }
    sed "/^$ended/,\$d" "$work/captured" >"$work/screen"
}

# console_case TITLE PLOT STATUS MESSAGE ARG...: the program on ARGs, in a
# folder with plot.prn of PLOT's bytes (none if PLOT is empty); the screen
# must show MESSAGE, line for line (a bell shows nothing), or, with $into
# set, show nothing while that file holds MESSAGE byte for byte, each
# line ended with CR LF; and the plot afterwards must hold $after.
console_case() {
    title=$1 cases=$((cases + 1)) case_dir=$work/$cases
    mkdir "$case_dir"
    [ -n "$2" ] && printf '%b' "$2" >"$case_dir/plot.prn"
    screen_of "$1" "${@:5}" || return
    [ "$status" = "$3" ] || fail "the status is $status, not $3"
    if [ -n "$into" ]; then
        printf '%b' "$4" | sed 's/$/\r/' >"$work/want"
        cmp -s "$work/want" "$case_dir/$into" ||
            fail "the file differs:$(diff <(od -An -c "$work/want") <(od -An -c "$case_dir/$into") | sed 's/^/    /')"
        : >"$work/want"
    else
        printf '%b' "$4" | tr -d '\a' >"$work/want"
    fi
    diff -u "$work/want" "$work/screen" >"$work/diff" ||
        fail "the screen differs:$(sed 's/^/    /' "$work/diff")"
    [ -n "$2" ] || return 0
    printf '%b' "$after" >"$work/want"
    cmp -s "$work/want" "$case_dir/plot.prn" || fail "the plot afterwards is not as it should be"
}

into='' from=''
# Kills: win/console-text-dropped (the text around the name is never
# said: an empty screen, or a last line without its line end).
after=$fixed$body
console_case "a fix says so" "$quattro$body" 0 "$success" plot.prn
after=$fixed$body
console_case "a plot already fixed is refused by name" "$fixed$body" 1 "$(not_fixable plot.prn)" plot.prn
# The name goes to the console as typed, in UTF-16, whatever its code page.
after=
console_case "a name outside ASCII is shown as typed" '' 1 "$(open_failed 'nosuch ŝ.prn')" 'nosuch ŝ.prn'
console_case "a name in Cyrillic and Chinese is shown as typed" '' 1 "$(open_failed 'график 图.prn')" 'график 图.prn'
console_case "no name: how to use the program" '' 1 "$usage"
# The console opens for reading only, and a device is never read: a read
# would wait for typing, and the case would never end.
# Kills: win/read-only-device-refused.
console_case "the console itself is refused, unread" '' 1 "$(not_fixable CON)" CON

# cmd's "tarvek nosuch.prn > log.txt": standard input is the console and
# standard output a file, which takes the message as any file does: CR
# LF line ends, the bell, the name in UTF-8.  Asked of the input, the console's way
# would leave the name out.
# Kills: win/console-asked-of-the-input.
into=log.txt
console_case "a message from the console into a file goes into the file" '' 1 \
    "$(open_failed 'nosuch ŝ.prn')" 'nosuch ŝ.prn'
# And "tarvek nosuch.prn < NUL": the output is still the console, which
# shows the name as typed; asked of the input, the name's UTF-8 would
# reach the console as bytes of its code page.
into='' from=/dev/null
console_case "a message to the console, input from elsewhere, shows the name as typed" '' 1 \
    "$(open_failed 'nosuch ŝ.prn')" 'nosuch ŝ.prn'
from=''

if [ "$failures" -gt 0 ]; then
    echo "$failures failures in $cases cases on the console"
    exit 1
fi
echo "all cases on the console passed ($cases)"
