#!/usr/bin/env bash
# The Windows program on a console, as a user at a terminal meets it: Wine
# gives a program whose standard output is a terminal a console of its
# own, and the program writes there through the console's calls.  Each
# case runs in a tmux of its own and is judged by what its screen shows
# (Wine draws the text with cursor movements, so the bytes tell nothing),
# by the exit status, and by the plot afterwards.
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
# at once.
screen_of() {
    local session=case$cases tries
    # shellcheck disable=SC2016 # the pane's shell expands them
    tmux_ new-session -d -s "$session" -x 200 -y 20 -c "$case_dir" \
        sh -c '"$@"; echo "$0$?"' "$ended" "${WINE:-wine}" "$program" "${@:2}" ||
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
# must show MESSAGE, line for line (a bell shows nothing), and the plot
# afterwards must hold $after.
console_case() {
    title=$1 cases=$((cases + 1)) case_dir=$work/$cases
    mkdir "$case_dir"
    [ -n "$2" ] && printf '%b' "$2" >"$case_dir/plot.prn"
    screen_of "$1" "${@:5}" || return
    [ "$status" = "$3" ] || fail "the status is $status, not $3"
    printf '%b' "$4" | tr -d '\a' >"$work/want"
    diff -u "$work/want" "$work/screen" >"$work/diff" ||
        fail "the screen differs:$(sed 's/^/    /' "$work/diff")"
    [ -n "$2" ] || return 0
    printf '%b' "$after" >"$work/want"
    cmp -s "$work/want" "$case_dir/plot.prn" || fail "the plot afterwards is not as it should be"
}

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

if [ "$failures" -gt 0 ]; then
    echo "$failures failures in $cases cases on the console"
    exit 1
fi
echo "all cases on the console passed ($cases)"
