#!/usr/bin/env bash
# Runs a Windows or DOS read-me's screens as its reader types them: a
# screen is a block of the section SECTION (lines four blanks in, under a
# heading underlined with -) whose lines are each a command after its
# prompt (C:\...>) or what the commands above it print, shown as the
# read-mes show the program's messages: (bell) where the bell rings,
# (empty line) for a line left empty.  Nothing else is read from the
# read-me.
#
#   screen_blocks.sh wine|dosbox README FOLDER SECTION
#
# runs each screen's commands in a copy of FOLDER (the unpacked zip):
# under Wine, as one batch file that cmd runs; in DOSBox, each command
# after mounting the copy as C:, its output appended to a file; and
# fails when they print otherwise than the screen shows, or no screen is
# found.  WINE is the Wine to run (wine if unset), WINEPREFIX the caller's.
set -euo pipefail
how=$1 readme=$2 folder=$3 section=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The screens of SECTION, each line as it stands, a blank line between.
screens=$(tr -d '\r' <"$readme" | awk -v section="$section" '
    /^-+$/ && previous != "" { heading = previous }
    /^    / && heading == section { print substr($0, 5); in_block = 1; previous = $0; next }
    in_block { print ""; in_block = 0 }
    { previous = $0 }')
prompt='^[A-Z]:\\[^>]*>'
shown=0
while IFS= read -r -d '' screen; do
    grep -qE "$prompt" <<<"$screen" || continue
    shown=$((shown + 1))
    rm -rf "$work/run" && cp -r "$folder" "$work/run"
    commands=$(grep -E "$prompt" <<<"$screen" | sed -E "s/$prompt//")
    # What the screen shows, as bytes: the bell for (bell), an empty line
    # for (empty line).
    wanted=$(grep -vE "$prompt" <<<"$screen" | sed -E 's/^\(empty line\)$//; s/^\(bell\) ?/\a/; s/ ?\(bell\)$/\a/' || true)
    case $how in
        wine)
            printf '@echo off\r\n%s\r\n' "${commands//$'\n'/$'\r\n'}" >"$work/run/SCREEN.BAT"
            # cmd ends with the last ERRORLEVEL, which a screen may show.
            said=$(cd "$work/run" && WINEDEBUG=-all "${WINE:-wine}" cmd /c SCREEN.BAT 2>&1 </dev/null | tr -d "\r" || true) ;;
        dosbox)
            args=(-c "mount c $work/run" -c "c:")
            while IFS= read -r command; do
                args+=(-c "$command >> C:\\SCREEN.TXT")
            done <<<"$commands"
            HOME=$work SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy dosbox -noconsole "${args[@]}" -c exit >/dev/null 2>&1
            said=$(tr -d '\r' <"$work/run/SCREEN.TXT") ;;
        *) echo "usage: screen_blocks.sh wine|dosbox README FOLDER SECTION" >&2; exit 2 ;;
    esac
    if [ "$said" != "$wanted" ]; then
        echo "$readme, \"$section\": the screen shows"
        printf '%s\n' "$wanted" | od -c | head -20
        echo "and its commands print"
        printf '%s\n' "$said" | od -c | head -20
        exit 1
    fi
done < <(printf '%s\n\n' "$screens" | awk 'BEGIN { RS = ""; ORS = "\0" } { print }')
[ "$shown" -gt 0 ] || { echo "$readme, \"$section\": no screen"; exit 1; }
echo "$readme, \"$section\": $shown screen(s) print what they show"
