#!/usr/bin/env bash
# fdexplain against fdpreserv, whole runs on the same generated files: medians side by side, their
# ratio, fdexplain's peak memory and output size, each against its target (time at most 3x
# fdpreserv's, peak at most 64 MB + 20x the input, output at most 50x the input), and how the
# lossless join was decided. Prints a Markdown table.
#
# usage: bench/explain_compare.sh [--runs N] [--quick] [--only FAMILY] [BUILD_DIR]
#   --runs N       runs per measurement (default 5), median reported
#   --quick        the smallest size of each family only
#   --only FAMILY  that family only
set -euo pipefail
runs=5 quick=0 only=
while [[ $# -gt 0 ]]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --quick) quick=1; shift ;;
    --only) only=$2; shift 2 ;;
    *) break ;;
  esac
done
build=${1:-build}
timer=$build/bench/fdp_time_run
generate=$build/bench/fdp_generate
for tool in "$timer" "$generate" "$build/fdpreserv" "$build/fdexplain"; do
  [[ -x $tool ]] || { echo "missing $tool: build it first" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The families of the near-linear issue, written here for a build whose fdp_generate lacks them.
python_family() {
  python3 - "$@" <<'PY'
import sys
family, n = sys.argv[1], int(sys.argv[2])
if family == "hubq":
    o = [f"B,A{i},A{i+1}" for i in range(1, n)] + [""]
    o += [f"B,A{i}->A{i+1}" for i in range(1, n)]
    o += [f"B,A{n},D{j}->A1" for j in range(n)] + [f"B,A{n}->A1"]
elif family == "shared2":
    sys.stdout.write("H,G\n" * n + "\n" + "H->G\n" * n)
    sys.exit(0)
elif family == "chainend":
    o = [f"A{i},A{i+1}" for i in range(1, n)] + [""]
    o += [f"A{i}->A{i+1}" for i in range(1, n)] + [f"A{i}->A{n}" for i in range(1, n - 1)]
elif family == "cycleskip":
    o = [f"A{i},A{(i+1)%n}" for i in range(n)] + [""]
    o += [f"A{i}->A{(i+1)%n}" for i in range(n)] + [f"A{i}->A{(i+2)%n}" for i in range(n)]
else:
    sys.exit(2)
sys.stdout.write("\n".join(o) + "\n")
PY
}

generate_input() {  # FAMILY N
  if ! "$generate" "$1" "$2" 2>/dev/null; then python_family "$1" "$2"; fi
}

median_of() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# measure INPUT: runs fdpreserv, fdexplain and fdexplain --json in turn, RUNS rounds, so that a
# change in the machine's load hits all three alike; sets the three medians and fdexplain's
# largest peak RSS.
measure() {
  local input=$1 p=() t=() j=() peaks=() out
  for ((i = 0; i < runs; ++i)); do
    out=$("$timer" 600 "$build/fdpreserv" "$input" "$work/report")
    p+=("$(awk '{ print $2 }' <<<"$out")")
    out=$("$timer" 600 "$build/fdexplain" "$input")
    t+=("$(awk '{ print $2 }' <<<"$out")")
    peaks+=("$(awk '{ print $3 }' <<<"$out")")
    out=$("$timer" 600 "$build/fdexplain" --json "$input")
    j+=("$(awk '{ print $2 }' <<<"$out")")
    peaks+=("$(awk '{ print $3 }' <<<"$out")")
  done
  preserv_us=$(median_of "${p[@]}")
  explain_us=$(median_of "${t[@]}")
  json_us=$(median_of "${j[@]}")
  explain_kb=$(printf '%s\n' "${peaks[@]}" | sort -n | tail -n 1)
}

verdict() { if [[ $1 == 1 ]]; then echo ok; else echo "**over**"; fi; }

# Three sizes each, about 2x apart, the largest near 1 MB.
families=(
  "cycle 10000 20000 40000"
  "hub 10000 20000 40000"
  "embedded 15000 30000 60000"
  "wide 2"
  "shared2 30000 60000 120000"
  "chainend 7000 14000 28000"
  "cycleskip 7000 14000 28000"
  "hubq 6000 12000 24000"
  "hubback 6000 12000 24000"
  "fan 7000 14000 28000"
  "skip2 10000 20000 40000"
  "window 1500 3000 6000"
)
echo "$(nproc) cores; $(uname -sm); $(date +%F); medians of $runs runs."
echo
echo "| family | size | input | fdpreserv | fdexplain | ratio | --json | ratio | peak | peak target | output | output/input | join |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|"
for row in "${families[@]}"; do
  read -r family sizes <<<"$row"
  [[ -n $only && $family != "$only" ]] && continue
  for size in $sizes; do
    input=$work/$family-$size.txt
    generate_input "$family" "$size" >"$input"
    bytes=$(wc -c <"$input")
    measure "$input"
    "$build/fdexplain" "$input" >"$work/out" || true
    out_bytes=$(wc -c <"$work/out")
    join=$(grep -a -m1 '^lossless join:' "$work/out" | cut -d, -f1 | sed 's/^lossless join: //')
    method=$(grep -a -A2 '^lossless join:' "$work/out" | sed -n 3p | awk '{ print $1, $2 }')
    ratio=$(awk -v a="$explain_us" -v b="$preserv_us" 'BEGIN { printf "%.2f", a / b }')
    json_ratio=$(awk -v a="$json_us" -v b="$preserv_us" 'BEGIN { printf "%.2f", a / b }')
    peak_target_kb=$((64 * 1024 + 20 * bytes / 1024))
    out_ratio=$(awk -v a="$out_bytes" -v b="$bytes" 'BEGIN { printf "%.1f", a / b }')
    time_ok=$(awk -v a="$explain_us" -v j="$json_us" -v b="$preserv_us" \
                'BEGIN { print (a <= 3 * b && j <= 3 * b) ? 1 : 0 }')
    echo "| $family | $size | $((bytes / 1024)) KB | $(awk -v u="$preserv_us" 'BEGIN { printf "%.3f s", u / 1e6 }') |" \
         "$(awk -v u="$explain_us" 'BEGIN { printf "%.3f s", u / 1e6 }') | ${ratio}x $(verdict "$time_ok") |" \
         "$(awk -v u="$json_us" 'BEGIN { printf "%.3f s", u / 1e6 }') | ${json_ratio}x |" \
         "$((explain_kb / 1024)) MB $(verdict $((explain_kb <= peak_target_kb)))| $((peak_target_kb / 1024)) MB |" \
         "$((out_bytes / 1024)) KB | ${out_ratio}x $(verdict "$(awk -v r="$out_ratio" 'BEGIN { print (r <= 50) ? 1 : 0 }')") |" \
         "$join ($method) |"
    [[ $quick == 1 ]] && break
  done
done
