#!/usr/bin/env bash
# Times tarvek, its static build and the best of each other way a user could
# fix a plot, all in one hyperfine run per plot size so that the ratios
# compare like with like; counts every way's system calls, and the
# instructions of tarvek against starting /bin/true.
#
#   bench/run.sh [SCRATCH_DIR]   (Debian: hyperfine strace valgrind perl python3)
#   bench/run.sh --memory [SCRATCH_DIR]   the memory part alone
#
# Makes plots of 1 KiB, 16 MiB and 1 GiB in SCRATCH_DIR (default: a new
# folder under $TMPDIR; 3 GiB free are needed, as sed -i holds two copies of
# the largest) and prints Markdown for the README on standard output;
# progress goes to standard error.  Last, the memory a fix takes by every
# Linux build (memory.py), each other machine's under qemu-user-static.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
memory_only=
if [ "${1-}" = --memory ]; then
    memory_only=1
    shift
fi

# Debian's interpreter, not a version manager's shim first on the PATH,
# whose own start-up would be most of what is timed.
python=/usr/bin/python3
tools=(cmake readelf objdump "$python")
[ -n "$memory_only" ] || tools+=(hyperfine strace valgrind perl)
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is needed" >&2; exit 1; }
done

# The example ships with the program; nothing here may write to it.
example_sum=$(sha256sum examples/quattro.prn)

# The static build as the Linux archives make it, where this tree knows
# how (musl, or before it glibc); otherwise the same program linked with
# -static.
if grep -q 'option(TARVEK_MUSL' CMakeLists.txt; then
    static_how=-DTARVEK_MUSL=ON
elif grep -q 'option(TARVEK_STATIC' CMakeLists.txt; then
    static_how=-DTARVEK_STATIC=ON
else
    static_how=-DCMAKE_EXE_LINKER_FLAGS=-static
fi
build() {  # folder, extra cache settings...
    local folder=$1
    shift
    cmake --fresh -S . -B "$folder" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "$@" >/dev/null
    cmake --build "$folder" --target tarvek >/dev/null
}
build build-bench
build build-bench-static "$static_how"
tarvek=$repo/build-bench/tarvek
tarvek_static=$repo/build-bench-static/tarvek
if readelf -d "$tarvek_static" | grep -q NEEDED; then
    echo "bench: $static_how did not make a static program" >&2
    exit 1
fi

# Every Linux build's program for memory.py, LABEL=PROGRAM[,EMULATOR...]:
# the dynamic one, glibc's static one, and each machine's archive's (its
# musl preset, or its own preset where the archive's is glibc's), the
# foreign ones under the emulator their suite runs them under.
memory_rows() {
    echo "bench: the builds for memory" >&2
    local glibc_static=$repo/build-bench-glibc-static/tarvek
    if [ "$static_how" = -DTARVEK_STATIC=ON ]; then
        glibc_static=$tarvek_static
    else
        build build-bench-glibc-static -DTARVEK_STATIC=ON
    fi
    printf '%s\n' "\`/bin/true\`=/bin/true" "tarvek, dynamic (glibc)=$tarvek" \
        "tarvek, static (glibc)=$glibc_static"
    local name libc qemu emulated this preset folder cpu emulator
    this=$(cmake -DWITH=BUILD -P cmake/print-machines.cmake)
    while read -r name libc qemu emulated; do
        preset=$name
        [ "$libc" = musl ] && preset=musl-$name
        [ "$name" = "$this" ] && preset=musl
        folder=build-bench-$preset
        cmake --fresh --preset "$preset" -B "$folder" -DBUILD_TESTING=OFF >/dev/null
        cmake --build "$folder" --target tarvek >/dev/null
        emulator=
        if [ "$emulated" = 1 ]; then
            cpu=$(sed -n 's/^set(tarvek_qemu_cpu \(.*\))$/\1/p' "cmake/toolchains/$name.cmake")
            emulator=${cpu:+,env,QEMU_CPU=$cpu},qemu-$qemu-static
        fi
        echo "$name ($libc)=$repo/$folder/tarvek$emulator"
    done < <(cmake -DFIELDS="NAME LIBC QEMU EMULATED" -P cmake/print-machines.cmake)
}
memory_part() {
    local rows
    mapfile -t rows < <(memory_rows)
    echo "bench: memory" >&2
    echo "Memory of a fix, a Linux build a row (\`memory.py\`): the pages its image's loadable" \
        "segments cover, its peak resident set at its exit (VmHWM), and the smallest" \
        "address-space limit (\`ulimit -v\`) under which it still fixes the plot:" | fmt -w 100
    echo
    (cd "$1" && "$python" "$repo/bench/memory.py" "${rows[@]}")
}
if [ -n "$memory_only" ]; then
    scratch=$(mktemp -d "${1:-${TMPDIR:-/tmp}}/tarvek-memory.XXXXXX")
    trap 'rm -rf "$scratch"' EXIT
    memory_part "$scratch"
    exit
fi

if [ $# -gt 0 ]; then
    scratch=$1
    mkdir -p "$scratch"
    trap 'rm -f "$scratch"/plot-*.prn "$scratch"/*.hdr "$scratch"/*.json "$scratch"/calls.txt "$scratch"/calls.log' EXIT
else
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarvek-bench.XXXXXX")
    trap 'rm -rf "$scratch"' EXIT
fi
cd "$scratch"
free_kib=$(df -Pk . | awk 'NR == 2 { print $4 }')
if [ "$free_kib" -lt $((3 << 20)) ]; then
    echo "bench: $scratch has $((free_kib >> 10)) MiB free; 3 GiB are needed" >&2
    exit 1
fi
printf '\033.(IN;AP;PU;SI' > quattro.hdr
printf '\033.(IN;PU;PU;PU' > fixed.hdr

# A plot: the Quattro header, then pen moves with DOS line ends to the size.
make_plot() {
    "$python" - "$1" "$2" <<'PY'
import sys
name, size = sys.argv[1], int(sys.argv[2])
line = b"PA1000,1000;PD2000,1000,2000,2000,1000,2000,1000,1000;PU;\r\n"
start = b"\x1b.(IN;AP;PU;SI;SP1;\r\n"
block = line * (1 << 14)
with open(name, "wb") as plot:
    plot.write(start)
    left = size - len(start)
    while left > 0:
        plot.write(block[:left])
        left -= min(left, len(block))
PY
}

# The Quattro header back, on disk, so that no write-back of the last run
# falls into the next one.
restore() { dd if=quattro.hdr of="$1" conv=notrunc,fsync status=none; }

labels=("tarvek" "tarvek, static" "cmp + dd" "Python in place" "sed -i" "perl -pi" "Python rewrite")
# Each way as one command line on one plot, split as a shell would: those
# that patch the plot in place first, then those that copy it all.  perl
# reads the plot whole (-0777): faster than line by line, and the header
# is matched only where it starts.
commands() {
    local plot=$1
    printf '%s\n' \
        "$(printf %q "$tarvek") $plot" \
        "$(printf %q "$tarvek_static") $plot" \
        "sh -c 'cmp -s -n 14 $plot quattro.hdr && dd if=fixed.hdr of=$plot conv=notrunc status=none'" \
        "$python $(printf %q "$repo/bench/fix_in_place.py") $plot" \
        "sed -i '1s/^\\x1b\\.(IN;AP;PU;SI/\\x1b.(IN;PU;PU;PU/' $plot" \
        "perl -0777 -pi -e 's/\\A\\e\\.\\(IN;AP;PU;SI/\\e.(IN;PU;PU;PU/' $plot" \
        "$python $(printf %q "$repo/bench/fix_by_rewriting.py") $plot"
}

# Every call of every process the command starts.
count_calls() {  # command line
    eval "set -- $1"
    strace -f -c -o calls.txt -- "$@" >/dev/null
    awk '$NF == "total" { print $4 }' calls.txt
}

# One process's calls as strace lists them, from its execve to its
# exit_group, both counted (strace -c counts no exit_group, which never
# returns).
calls_from_exec() {  # command...
    strace -qq -o calls.log -- "$@" >/dev/null
    grep -cE '^[a-z_0-9]+\(' calls.log
}

median_ms() {  # file.json index: that command's median, in ms
    "$python" -c 'import json,sys; print("%.3f" % (1000 * json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["median"]))' "$1" "$2"
}

sizes=(1KiB 16MiB 1GiB)
declare -A median calls
for size_name in "${sizes[@]}"; do
    # Short runs often enough that a millisecond's noise does not decide a
    # ratio; each long one a few times.
    case $size_name in
        1KiB) size=1024 runs=(--warmup 10 --min-runs 200 --max-runs 1000) ;;
        16MiB) size=$((16 << 20)) runs=(--warmup 3 --min-runs 30 --max-runs 1000) ;;
        1GiB) size=$((1 << 30)) runs=(--warmup 1 --min-runs 10 --max-runs 1000) ;;
    esac
    echo "bench: $size_name" >&2
    plot=plot-$size_name.prn
    make_plot "$plot" "$size"
    mapfile -t ways < <(commands "$plot")
    # Counted on a real fix, which must leave the fixed header and the
    # plot's length.
    for i in "${!ways[@]}"; do
        restore "$plot"
        calls[$size_name,$i]=$(count_calls "${ways[$i]}")
        cmp -s -n 14 "$plot" fixed.hdr || { echo "bench: '${ways[$i]}' did not fix the plot" >&2; exit 1; }
        [ "$(stat -c %s "$plot")" = "$size" ] || { echo "bench: '${ways[$i]}' changed the length" >&2; exit 1; }
    done
    # The copies made so far on disk, so that their write-back does not fall
    # into the timings.  A way that finds the header already fixed fails,
    # and so does hyperfine.
    sync -f .
    hyperfine --shell=none --style=none "${runs[@]}" \
        --prepare "dd if=quattro.hdr of=$plot conv=notrunc,fsync status=none" \
        --export-json "$size_name.json" "${ways[@]}" >/dev/null
    for i in "${!ways[@]}"; do
        median[$size_name,$i]=$(median_ms "$size_name.json" "$i")
    done
done

# Whether tarvek's cost grows with the plot: the load of the machine drifts
# over the minutes between the runs above, so here the three plots take
# turns, a short run each, and the medians are of all the turns' times.
growth_runs=()
for turn in 1 2 3 4 5; do
    hyperfine --shell=none --style=none --warmup 5 --runs 200 \
        --prepare "dd if=quattro.hdr of={plot} conv=notrunc,fsync status=none" \
        --parameter-list plot plot-1KiB.prn,plot-16MiB.prn,plot-1GiB.prn \
        --export-json "growth-$turn.json" "$(printf %q "$tarvek") {plot}" >/dev/null
    growth_runs+=("growth-$turn.json")
done
big_over_small=$("$python" - "${growth_runs[@]}" <<'PY'
import json, statistics, sys
times = {}
for name in sys.argv[1:]:
    for result in json.load(open(name))["results"]:
        times.setdefault(result["parameters"]["plot"], []).extend(result["times"])
print("%.2f" % (statistics.median(times["plot-1GiB.prn"]) / statistics.median(times["plot-1KiB.prn"])))
PY
)

callgrind() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
make_plot plot-instr.prn 1024
restore plot-instr.prn
tarvek_instr=$(callgrind "$tarvek" plot-instr.prn)
restore plot-instr.prn
static_instr=$(callgrind "$tarvek_static" plot-instr.prn)
true_instr=$(callgrind /bin/true)
true_calls=$(count_calls /bin/true)
restore plot-instr.prn
tarvek_exec_calls=$(calls_from_exec "$tarvek" plot-instr.prn)
restore plot-instr.prn
static_exec_calls=$(calls_from_exec "$tarvek_static" plot-instr.prn)
true_exec_calls=$(calls_from_exec /bin/true)

[ "$(sha256sum "$repo/examples/quattro.prn" | cut -d' ' -f1)" = "${example_sum%% *}" ] ||
    { echo "bench: examples/quattro.prn was changed" >&2; exit 1; }

ratio() { "$python" -c 'import sys; print("%.2f" % (float(sys.argv[1]) / float(sys.argv[2])))' "$1" "$2"; }
verdict() { "$python" -c 'import sys; print("met" if float(sys.argv[1]) <= float(sys.argv[2]) else "MISSED")' "$1" "$2"; }
grouped() { sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$1"; }
table_head() {
    printf '| %s |' "$1"
    for size_name in "${sizes[@]}"; do printf ' %s |' "${size_name/[KMG]/ &}"; done
    printf '\n|---|'
    for _ in "${sizes[@]}"; do printf -- '---:|'; done
    echo
}

cpu=$(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1)
echo "Run on $(date -u +%Y-%m-%d) on $(uname -sr) $(uname -m), $cpu, $(nproc) cores;" \
    "the static build configured with \`$static_how\`, Python peers run by Debian's \`$python\`" \
    "($("$python" -c 'import platform; print(platform.python_version())')). Median wall time in" \
    "milliseconds, with its ratio to \`tarvek\`'s on the same plot, all ways of a plot size in one" \
    "hyperfine run, the header restored before each:" | fmt -w 100
echo
table_head Way
for i in "${!labels[@]}"; do
    printf '| %s |' "${labels[$i]}"
    for size_name in "${sizes[@]}"; do
        if [ "$i" = 0 ]; then
            printf ' %s |' "${median[$size_name,0]}"
        else
            printf ' %s (%s×) |' "${median[$size_name,$i]}" "$(ratio "${median[$size_name,$i]}" "${median[$size_name,0]}")"
        fi
    done
    echo
done
echo
echo "System calls of a fix, every process counted (\`strace -c -f\`); \`/bin/true\` makes $true_calls:" | fmt -w 100
echo
table_head Way
for i in "${!labels[@]}"; do
    printf '| %s |' "${labels[$i]}"
    for size_name in "${sizes[@]}"; do printf ' %s |' "$(grouped "${calls[$size_name,$i]}")"; done
    echo
done
echo
instr_ratio=$(ratio "$tarvek_instr" "$true_instr")
extra_calls=$((calls[1KiB,0] - true_calls))
echo "Instructions of a fix (callgrind): \`tarvek\` $(grouped "$tarvek_instr"), the static build" \
    "$(grouped "$static_instr"), \`/bin/true\` $(grouped "$true_instr"): \`tarvek\` ${instr_ratio}× \`/bin/true\`" \
    "(target at most 1.05×: $(verdict "$instr_ratio" 1.05)), $extra_calls calls more" \
    "(target at most 8: $(verdict "$extra_calls" 8)); in turns, on 1 GiB against 1 KiB ${big_over_small}×" \
    "(target at most 1.2×: $(verdict "$big_over_small" 1.2))." | fmt -w 100
echo
echo "From \`execve\` to \`exit_group\` of one process, both counted (\`strace\`): \`tarvek\`" \
    "$tarvek_exec_calls calls, the static build $static_exec_calls, \`/bin/true\` $true_exec_calls." | fmt -w 100
echo
memory_part "$PWD"
