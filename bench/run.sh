#!/usr/bin/env bash
# Times tarvek against what a user would otherwise do to fix a plot, on the
# same files in one run, and counts its instructions against starting true.
#
#   bench/run.sh [SCRATCH_DIR]      (needs hyperfine, valgrind, python3)
#
# Makes plots of 1 KiB, 16 MiB and 1 GiB in SCRATCH_DIR (default: a new
# folder under $TMPDIR; about 2 GiB free is needed while sed runs) and
# prints a Markdown table for the README.
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in hyperfine valgrind python3 cmake; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is needed" >&2; exit 1; }
done

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target tarvek >/dev/null
tarvek=$PWD/build/tarvek
rewrite=$PWD/bench/fix_by_rewriting.py
# The interpreter itself, not a version manager's shim in front of it.
python=$(python3 -c 'import sys; print(sys.executable)')

scratch=${1:-$(mktemp -d "${TMPDIR:-/tmp}/tarvek-bench.XXXXXX")}
mkdir -p "$scratch"
trap 'rm -f "$scratch"/plot-* "$scratch"/*.json' EXIT
cd "$scratch"
printf '\033.(IN;AP;PU;SI' > quattro.hdr
printf '\033.(IN;PU;PU;PU' > fixed.hdr

# A plot: the Quattro header, then pen moves with DOS line ends to the size.
make_plot() {
    python3 - "$1" "$2" <<'PY'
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

# The four ways, each a command on one plot.
commands() {
    local plot=$1
    printf '%s\n' \
        "$tarvek $plot" \
        "sed -i '1s/^\\x1b\\.(IN;AP;PU;SI/\\x1b.(IN;PU;PU;PU/' $plot" \
        "sh -c 'cmp -s -n 14 $plot quattro.hdr && dd if=fixed.hdr of=$plot conv=notrunc status=none'" \
        "$python $rewrite $plot"
}
labels=("tarvek" "sed -i" "cmp + dd" "Python rewrite")

median_ms() {  # file.json index: the median of that command, in ms
    python3 -c 'import json,sys; print("%.3f" % (1000 * json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["median"]))' "$1" "$2"
}

declare -A median
for size_name in 1KiB 16MiB 1GiB; do
    case $size_name in
        1KiB) size=1024 runs=50 ;;
        16MiB) size=$((16 << 20)) runs=20 ;;
        1GiB) size=$((1 << 30)) runs=5 ;;
    esac
    plot=plot-$size_name.prn
    make_plot "$plot" "$size"
    # Every way must really fix the plot before it is timed.
    mapfile -t ways < <(commands "$plot")
    for way in "${ways[@]}"; do
        dd if=quattro.hdr of="$plot" conv=notrunc status=none
        bash -c "$way" >/dev/null
        cmp -s -n 14 "$plot" fixed.hdr || { echo "bench: '$way' did not fix the plot" >&2; exit 1; }
        [ "$(stat -c %s "$plot")" = "$size" ] || { echo "bench: '$way' changed the length" >&2; exit 1; }
    done
    # No write-back of the plots made so far may run into the timings.
    sync
    hyperfine --shell=none --style=none --warmup 2 --runs "$runs" \
        --prepare "dd if=quattro.hdr of=$plot conv=notrunc status=none" \
        --export-json "others-$size_name.json" "${ways[@]:1}" >/dev/null 2>&1
    for i in 1 2 3; do
        median[$size_name,$i]=$(median_ms "others-$size_name.json" "$((i - 1))")
    done
    sync
done

# tarvek alone on the three plots, often enough that a millisecond's noise
# does not decide how its cost grows with the size.
hyperfine --shell=none --style=none --warmup 20 --runs 300 \
    --prepare "dd if=quattro.hdr of={plot} conv=notrunc status=none" \
    --parameter-list plot plot-1KiB.prn,plot-16MiB.prn,plot-1GiB.prn \
    --export-json tarvek.json "$tarvek {plot}" >/dev/null 2>&1
median[1KiB,0]=$(median_ms tarvek.json 0)
median[16MiB,0]=$(median_ms tarvek.json 1)
median[1GiB,0]=$(median_ms tarvek.json 2)

callgrind() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
make_plot plot-instr.prn 1024
tarvek_instr=$(callgrind "$tarvek" plot-instr.prn)
true_instr=$(callgrind "$(command -v true)")

ratio() { python3 -c 'import sys; print("%.2f" % (float(sys.argv[1]) / float(sys.argv[2])))' "$1" "$2"; }

echo "Run on $(date -u +%Y-%m-%d), $(uname -srm), $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1), $(nproc) cores."
echo
echo "Median wall time in milliseconds (and its ratio to tarvek's on the same plot):"
echo
printf '| Plot |'; for label in "${labels[@]}"; do printf ' %s |' "$label"; done; echo
printf '|---|'; for _ in "${labels[@]}"; do printf -- '---:|'; done; echo
for size_name in 1KiB 16MiB 1GiB; do
    printf '| %s |' "${size_name/[KMG]/ &}"
    for i in 0 1 2 3; do
        if [ "$i" = 0 ]; then
            printf ' %s |' "${median[$size_name,0]}"
        else
            printf ' %s (%s×) |' "${median[$size_name,$i]}" "$(ratio "${median[$size_name,$i]}" "${median[$size_name,0]}")"
        fi
    done
    echo
done
echo
big_over_small=$(ratio "${median[1GiB,0]}" "${median[1KiB,0]}")
instr_ratio=$(ratio "$tarvek_instr" "$true_instr")
verdict() { python3 -c 'import sys; print("met" if float(sys.argv[1]) <= float(sys.argv[2]) else "MISSED")' "$1" "$2"; }
echo "Instructions per run (callgrind): tarvek $tarvek_instr, true $true_instr: ${instr_ratio}× (target 1.1×: $(verdict "$instr_ratio" 1.1))."
echo "tarvek on 1 GiB against 1 KiB: ${big_over_small}× (target 1.2×: $(verdict "$big_over_small" 1.2))."
