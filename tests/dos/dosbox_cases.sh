# shellcheck shell=bash
# The ways of a table of DOS cases, for the runners that source this file
# (run_cases.sh, ../hostile/dos_cases.sh): each case's files, the runs of
# the program in one DOSBox session, and the judgement of what a user
# would see, the bytes written to standard output, the exit status
# (through ERRORLEVEL) and every file of the case's folder afterwards.
#
#   dos_cases_begin PROGRAM WORK    drive C: in WORK/c, TARVEK.COM on it
#   new_case TITLE [FOLDER DIR]     the files and runs that follow are its
#   put FILE BYTES / expect FILE BYTES / run ... / run_as ...
#   run_dosbox [DOSBOX ARGS]        the whole batch, in one session
#   judge_cases                     says what failed; false if anything did
#
# A runner may define skipped CASE, true for a case that is not judged.

# shellcheck source=tests/expected.sh
. "$(dirname "${BASH_SOURCE[0]}")/../expected.sh"

cases=0 runs=0 as_user=()
titles=() folders=() expected_out=() expected_status=() run_case=()

dos_cases_begin() {
    work=$2
    drive=$work/c      # drive C: of the DOS session
    kept=$work/kept    # each case's files as they must be afterwards
    mkdir -p "$drive/R" "$kept" "$work/home"
    cp "$1" "$drive/TARVEK.COM"
    batch=$drive/RUN.BAT
    printf '@echo off\r\n' >"$batch"
}

# new_case TITLE [FOLDER DIR]: the files and runs that follow belong to it.
# Its folder is C:\Tn unless FOLDER, on the host, is the DOS directory DIR
# (drive and path) of another drive.
new_case() {
    cases=$((cases + 1))
    titles[cases]=$1
    dir=${2:-$drive/T$cases}
    folders[cases]=$dir
    mkdir -p "$dir" "$kept/$cases/after"
    if [ $# -ge 3 ]; then
        printf '%s\r\ncd %s\r\n' "${3%%:*}:" "${3#*:}" >>"$batch"
    else
        printf 'C:\r\ncd \\T%s\r\n' "$cases" >>"$batch"
    fi
}

# put FILE BYTES: a file of the case, which must stay as it is unless
# expect says otherwise.
put() {
    mkdir -p "$(dirname "$dir/$1")" "$(dirname "$kept/$cases/after/$1")"
    printf '%b' "$2" >"$dir/$1"
    cp "$dir/$1" "$kept/$cases/after/$1"
}
expect() { printf '%b' "$2" >"$kept/$cases/after/$1"; }

# run STATUS OUTPUT [ARGS]: one run of the program in the case's folder,
# ARGS as typed at the DOS prompt, OUTPUT with \n for the line end.
run() { run_as TARVEK "$@"; }

# run_as PROGRAM STATUS OUTPUT [ARGS]: the same, started as C:\PROGRAM.COM.
run_as() {
    runs=$((runs + 1))
    expected_status[runs]=$2
    expected_out[runs]=$3
    run_case[runs]=$cases
    printf 'C:\\%s.COM%s > C:\\R\\%s.OUT\r\n' "$1" "${4:+ $4}" "$runs" >>"$batch"
    printf 'if errorlevel 1 echo 1> C:\\R\\%s.RC\r\n' "$runs" >>"$batch"
}

# run_dosbox [DOSBOX ARGS]: the batch in one headless session, as the user
# in the array as_user if any; ARGS go before the batch starts (mounts).
run_dosbox() {
    printf 'exit\r\n' >>"$batch"
    HOME=$work/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        timeout 120 "${as_user[@]}" dosbox -c "mount c $drive" "$@" -c "c:" -c "RUN.BAT" \
        >"$work/dosbox.log" 2>&1 || { echo "DOSBox failed or timed out:"; cat "$work/dosbox.log"; return 1; }
}

failures=0
fail() { echo "FAILED: ${titles[$1]}: $2"; failures=$((failures + 1)); }
skipped() { false; }

judge_cases() {
    local run c status
    for run in $(seq "$runs"); do
        c=${run_case[run]}
        skipped "$c" && continue
        # Every message ends in a line end, which DOS writes as CR LF.
        printf '%b' "${expected_out[run]}" | awk 'BEGIN { ORS = "\r\n" } { print }' >"$work/want"
        if ! cmp -s "$work/want" "$drive/R/$run.OUT"; then
            fail "$c" "standard output of run $run differs"
            diff <(od -An -c "$work/want") <(od -An -c "$drive/R/$run.OUT" 2>/dev/null) | sed 's/^/    /'
        fi
        status=0
        [ "$(head -c 1 "$drive/R/$run.RC" 2>/dev/null)" = 1 ] && status=1
        [ "$status" = "${expected_status[run]}" ] ||
            fail "$c" "run $run ended with status $status, not ${expected_status[run]}"
    done
    for c in $(seq "$cases"); do
        skipped "$c" && continue
        if ! diff -r "$kept/$c/after" "${folders[c]}" >/dev/null; then
            fail "$c" "the files afterwards differ:"
            diff -r "$kept/$c/after" "${folders[c]}" | sed 's/^/    /'
        fi
    done
    [ "$failures" -eq 0 ]
}
