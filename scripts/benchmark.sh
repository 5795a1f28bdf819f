#!/bin/sh
# Builds lumo3d (release build with debug information, build/default) and runs the side-by-side
# benchmark: the torus on the native resident beside Allegro 4, clear beside memset, transfer beside
# a vectorised chunky-to-planar loop, at 1x, 4x and 16x the triangles; then LUMO3D.COM's x86
# instructions per frame and per function. Writes the ratios and counts to results.txt and the
# growth curve to growth.png (gnuplot) in the output folder.
set -eu

usage() {
    cat <<'USAGE'
Usage: scripts/benchmark.sh [OPTION]...
Build lumo3d and run the side-by-side benchmark; write results.txt, growth.dat and growth.png.

  -o, --output DIR      write the results into DIR (default: build/benchmark)
  -r, --repetitions N   repetitions of each timed benchmark; the figures are medians (default: 3)
  -h, --help            show this help and exit
USAGE
}

output=build/benchmark
repetitions=3
while [ $# -gt 0 ]; do
    case "$1" in
        -o|--output) [ $# -ge 2 ] || { echo "benchmark.sh: $1 needs a folder" >&2; exit 2; }; output=$2; shift 2 ;;
        --output=*) output=${1#--output=}; shift ;;
        -r|--repetitions) [ $# -ge 2 ] || { echo "benchmark.sh: $1 needs a number" >&2; exit 2; }; repetitions=$2; shift 2 ;;
        --repetitions=*) repetitions=${1#--repetitions=}; shift ;;
        -h|--help) usage; exit 0 ;;
        *) echo "benchmark.sh: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
    esac
done
case "$repetitions" in
    ''|*[!0-9]*|0) echo "benchmark.sh: --repetitions needs a whole number above 0, not '$repetitions'" >&2; exit 2 ;;
esac
command -v gnuplot >/dev/null || { echo "benchmark.sh: gnuplot is missing (scripts/install-deps.sh)" >&2; exit 1; }

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mkdir -p "$output"
cmake --preset default >/dev/null
cmake --build --preset default --parallel 4 --target side_by_side_benchmark torus_benchmark

results="$output/results.txt"
raw="$output/side_by_side.txt"
{
    echo "lumo3d benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git describe --always --dirty 2>/dev/null || echo unknown)"
    echo "command: scripts/benchmark.sh --repetitions $repetitions"
    echo "machine: $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
    echo
} >"$results"

# One processor for every timed run, where taskset is there: the machine may be shared.
pin=""
if command -v taskset >/dev/null; then
    pin="taskset -c $(( $(nproc) - 1 ))"
fi
$pin build/default/side_by_side_benchmark --benchmark_repetitions="$repetitions" \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_color=false >"$raw"
sed -n '/^Side by side/,$p' "$raw" >>"$results"

echo >>"$results"
echo "LUMO3D.COM per function, one frame (101 + 50 + 0 + 100): x86 instructions, estimated 80386 clocks and frames a second:" >>"$results"
$pin build/default/torus_benchmark --benchmark_filter=program_frame --benchmark_color=false \
    --benchmark_counters_tabular=true 2>/dev/null | grep -E '^(Benchmark|program_frame)' >>"$results"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)" >>"$results"

grep '^growth ' "$raw" | sed 's/^growth *//' >"$output/growth.dat"
gnuplot <<GNUPLOT
set terminal pngcairo size 800,500 font ",10" noenhanced
set output "$output/growth.png"
set title "Cost of a frame (101 + 50 + 0) against the triangles of the torus"
set xlabel "triangles"
set ylabel "CPU time per frame on the host (microseconds)"
set y2label "LUMO3D.COM frame 101 + 50 + 0 + 100 (million x86 instructions)"
set logscale xy
set logscale y2
set xtics (576, 2304, 9216)
set ytics nomirror
set y2tics
set key top left
set grid
plot "$output/growth.dat" using 1:2 with linespoints title "lumo3d native, flat", \
     "" using 1:3 with linespoints title "lumo3d native, textured", \
     "" using 1:4 with linespoints title "Allegro 4 polygon3d FLAT", \
     "" using 1:5 with linespoints title "Allegro 4 polygon3d ATEX", \
     "" using 1:(\$6/1e6) axes x1y2 with linespoints dashtype 2 title "LUMO3D.COM flat, instructions (right)", \
     "" using 1:(\$7/1e6) axes x1y2 with linespoints dashtype 2 title "LUMO3D.COM textured, instructions (right)"
GNUPLOT
echo "growth curve: $output/growth.png" >>"$results"
cat "$results"
