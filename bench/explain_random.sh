#!/usr/bin/env bash
# fdexplain against fdpreserv on seeded random inputs (the tests' sized inputs): per input the
# medians side by side, their ratio, fdexplain's peak memory and output size, each against its
# target (time at most 3x fdpreserv's, peak at most 64 MB + 20x the input, output at most 50x the
# input). Prints a Markdown table and a summary.
#
# usage: bench/explain_random.sh [--runs N] [--seeds "S..."] [--sizes "BYTES..."] [BUILD_DIR]
set -euo pipefail
runs=3 seeds="1 2 3 4 5 6 7 8 9 10" sizes="10000 25000 50000 100000"
while [[ $# -gt 0 ]]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --seeds) seeds=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    *) break ;;
  esac
done
build=${1:-build}
timer=$build/bench/fdp_time_run
input_tool=$build/bench/fdp_explain_random_input
for tool in "$timer" "$input_tool" "$build/fdpreserv" "$build/fdexplain"; do
  [[ -x $tool ]] || { echo "missing $tool: build it first" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
median_of() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "$(nproc) cores; $(uname -sm); $(date +%F); medians of $runs rounds (fdpreserv, fdexplain, fdexplain --json in turn)."
echo
echo "| seed | size | lost | fdpreserv | fdexplain | ratio | --json | ratio | peak | peak target | output/input |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
total=0 time_ok=0 peak_ok=0 out_ok=0 worst=0 worst_out=0
for size in $sizes; do
  for seed in $seeds; do
    input=$work/in.txt
    "$input_tool" "$seed" "$size" >"$input"
    bytes=$(wc -c <"$input")
    p=() t=() j=() peaks=()
    for ((i = 0; i < runs; ++i)); do
      p+=("$("$timer" 600 "$build/fdpreserv" "$input" "$work/report" | awk '{ print $2 }')")
      out=$("$timer" 600 "$build/fdexplain" "$input")
      t+=("$(awk '{ print $2 }' <<<"$out")") peaks+=("$(awk '{ print $3 }' <<<"$out")")
      out=$("$timer" 600 "$build/fdexplain" --json "$input")
      j+=("$(awk '{ print $2 }' <<<"$out")") peaks+=("$(awk '{ print $3 }' <<<"$out")")
    done
    pm=$(median_of "${p[@]}") tm=$(median_of "${t[@]}") jm=$(median_of "${j[@]}")
    peak_kb=$(printf '%s\n' "${peaks[@]}" | sort -n | tail -n 1)
    "$build/fdexplain" "$input" >"$work/out" 2>/dev/null || true
    out_bytes=$(wc -c <"$work/out")
    lost=$(grep -a -c '^  lost$' "$work/out" || true)
    deps=$(grep -a -c '^dependency ' "$work/out" || true)
    ratio=$(awk -v a="$tm" -v b="$pm" 'BEGIN { printf "%.2f", a / b }')
    jratio=$(awk -v a="$jm" -v b="$pm" 'BEGIN { printf "%.2f", a / b }')
    target_kb=$((64 * 1024 + 20 * bytes / 1024))
    oratio=$(awk -v a="$out_bytes" -v b="$bytes" 'BEGIN { printf "%.1f", a / b }')
    total=$((total + 1))
    awk -v a="$tm" -v j="$jm" -v b="$pm" 'BEGIN { exit !(a <= 3 * b && j <= 3 * b) }' && time_ok=$((time_ok + 1))
    ((peak_kb <= target_kb)) && peak_ok=$((peak_ok + 1))
    awk -v r="$oratio" 'BEGIN { exit !(r <= 50) }' && out_ok=$((out_ok + 1))
    worst=$(awk -v w="$worst" -v r="$ratio" -v s="$jratio" 'BEGIN { m = r > s ? r : s; print (m > w ? m : w) }')
    worst_out=$(awk -v w="$worst_out" -v r="$oratio" 'BEGIN { print (r > w ? r : w) }')
    echo "| $seed | $((bytes / 1024)) KB | $lost of $deps |" \
         "$(awk -v u="$pm" 'BEGIN { printf "%.3f s", u / 1e6 }') | $(awk -v u="$tm" 'BEGIN { printf "%.3f s", u / 1e6 }') | ${ratio}x |" \
         "$(awk -v u="$jm" 'BEGIN { printf "%.3f s", u / 1e6 }') | ${jratio}x | $((peak_kb / 1024)) MB | $((target_kb / 1024)) MB | ${oratio}x |"
  done
done
echo
echo "- time within 3x (text and JSON): $time_ok of $total; largest ratio ${worst}x"
echo "- peak within 64 MB + 20x the input: $peak_ok of $total"
echo "- output within 50x the input: $out_ok of $total; largest ${worst_out}x"
