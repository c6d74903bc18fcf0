# Sourced by the release's checks: what they share, the commands a
# plain-text read-me gives, as its user copies them, the check of a
# download and the packages' layout.

# The files an RPM or Arch package installs that are its Linux archive's,
# byte for byte, and their names in the archive.
from_archive='/usr/bin/tarvek bin/tarvek
/usr/share/doc/tarvek/examples/quattro.prn share/doc/tarvek/examples/quattro.prn
/usr/share/licenses/tarvek/LICENSE share/doc/tarvek/LICENSE
/usr/share/licenses/tarvek/THIRD-PARTY share/doc/tarvek/THIRD-PARTY'
#
# readme_commands README SECTION [N]: the Nth block (the first unless N;
# every one for N all) of the lines indented by four blanks under the
# heading SECTION (a line underlined with -), without that indent, as a
# shell reads them.
readme_commands() {
    tr -d '\r' <"$1" | awk -v section="$2" -v wanted="${3:-1}" '
        /^-+$/ && previous != "" { heading = previous; blocks = 0 }
        /^    / {
            if (!in_block) blocks++
            in_block = 1
            if (heading == section && (blocks == wanted || wanted == "all")) print substr($0, 5)
        }
        !/^    / { in_block = 0 }
        { previous = $0 }'
}

# run_commands FOLDER COMMANDS [NAME=VALUE...]: COMMANDS run by bash in
# FOLDER as a script that stops at the first failure, with the variables
# given set in its environment; its output on standard output.
run_commands() {
    local folder=$1 commands=$2
    shift 2
    [ -n "$commands" ] || { echo "(no commands)"; return 1; }
    (cd "$folder" && env "$@" bash -euo pipefail -c "$commands" 2>&1)
}

# check_download_steps README FILE SUMS FOLDER: the read-me's "Checking the
# download" commands, run as written in FOLDER (made here) that holds FILE
# and SUMS as its user downloaded them, say "FILE: OK"; in FOLDER-damaged,
# with a byte added to FILE, they fail.  Each fault goes to the sourcing
# script's fail.
check_download_steps() {
    local readme=$1 file=$2 sums=$3 folder=$4 name=${2##*/} checking said
    checking=$(readme_commands "$readme" "Checking the download")
    mkdir "$folder" "$folder-damaged"
    cp "$file" "$sums" "$folder/"
    said=$(run_commands "$folder" "$checking") ||
        fail "its read-me's check of the download failed:"$'\n'"$checking"$'\n'"$said"
    [ "$said" = "$name: OK" ] || fail "its read-me's check of the download says: $said"
    cp "$sums" "$folder-damaged/"
    { cat "$file"; echo; } >"$folder-damaged/$name"
    if run_commands "$folder-damaged" "$checking" >/dev/null; then
        fail "its read-me's check of the download passes a damaged $name"
    fi
}

# check_screens wine|dosbox README FOLDER: the Windows or DOS read-me's
# "Trying it" screens, typed as written at cmd under Wine or at DOSBox's
# prompt in a copy of FOLDER, the zip unpacked, print what they show
# (tests/documents/screen_blocks.sh).  A fault goes to the sourcing
# script's fail.
check_screens() {
    local said
    said=$("$(dirname "${BASH_SOURCE[0]}")/../documents/screen_blocks.sh" "$1" "$2" "$3" "Trying it" 2>&1) ||
        fail "its read-me's screens print otherwise than they show:"$'\n'"$said"
}

# check_alone_beside_sums DIST NAME COMMANDS FOLDER [FILE...]: COMMANDS,
# run in FOLDER (made here) that holds DIST's file NAME alone beside its
# SHA256SUMS (and the FILEs of DIST given: a signature, a key), as a user
# downloads them (a file of a folder of DIST without the folder), say
# "NAME: OK"; in FOLDER-damaged, with a byte added to NAME, they fail.
# Each fault goes to the sourcing script's fail.
check_alone_beside_sums() {
    local dist=$1 path=$2 name=${2##*/} commands=$3 folder=$4 file said
    shift 4
    mkdir "$folder" "$folder-damaged"
    for file in "$path" SHA256SUMS "$@"; do
        cp "$dist/$file" "$folder/"
        cp "$dist/$file" "$folder-damaged/"
    done
    { cat "$dist/$path"; echo; } >"$folder-damaged/$name"
    if ! said=$(run_commands "$folder" "$commands"); then
        fail "$name alone beside SHA256SUMS: the check of the download failed:"$'\n'"$commands"$'\n'"$said"
    elif ! grep -qxF "$name: OK" <<<"$said"; then
        fail "$name alone beside SHA256SUMS: the check of the download says: $said"
    fi
    if run_commands "$folder-damaged" "$commands" >/dev/null; then
        fail "$name alone beside SHA256SUMS: the check of the download passes a damaged copy"
    fi
}

# check_release_words WORDS CHECKOUT: WORDS, what cmake -P
# cmake/release.cmake printed in CHECKOUT on a good release, are its own
# and at most 40 lines: a numbered line per step, in order, under a step
# the one line that explains each warning of its tools, then a line per
# format of what it made, whether it is signed, and where the tools' own
# output is, a log in build-release/ and not in dist/.  Any other line
# (a tool's output, a warning no step explains) is a fault, for the
# sourcing script's fail.
check_release_words() {
    local words=$1 checkout=$2 count steps=0 total= line
    count=$(wc -l <"$words")
    [ "$count" -le 40 ] || fail "the release printed $count lines, more than 40"
    while IFS= read -r line; do
        if [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\ [^\ ] ]]; then
            steps=$((steps + 1))
            total=${total:-${BASH_REMATCH[2]}}
            [ "${BASH_REMATCH[1]}/${BASH_REMATCH[2]}" = "$steps/$total" ] ||
                fail "the release's step is not $steps of $total: $line"
        elif [[ $line =~ ^\ {4}\"[^\"]+\":\ [^\ ] ]] && [ "$steps" -gt 0 ]; then
            continue
        elif [[ $line =~ ^(Made\ in\ .*/dist:|\ \ [A-Z][^:]*:\ [^\ ].*)$ ]]; then
            continue
        elif [[ $line =~ ^SHA256SUMS\ (is\ unsigned|signed\ by\ the\ key\ [0-9A-F]+) ]]; then
            continue
        elif [ "$line" = "The tools' own output: $checkout/build-release/release.log" ]; then
            continue
        else
            fail "the release printed a line of no step: $line"
        fi
    done <"$words"
    [ "$steps" -gt 0 ] && [ "$steps" = "$total" ] || fail "the release named $steps steps of ${total:-none}"
    grep -q '^Made in ' "$words" || fail "the release does not say what it made"
    [ -s "$checkout/build-release/release.log" ] || fail "the release kept no log in build-release/"
    [ -z "$(find "$checkout/dist" -name '*.log')" ] || fail "dist/ holds a log"
}
