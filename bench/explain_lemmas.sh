#!/usr/bin/env bash
# fdexplain of two builds side by side, with fdpreserv: per input the medians of interleaved runs
# (fdpreserv, fdexplain of build A, fdexplain of build B, B's --json), B's ratios to fdpreserv, its
# peak memory against 64 MB + 20x the input, and both builds' output against the input's size
# (target 50x). The inputs are files, or SHAPE:N for bench/explain_shapes.sh, or gen:FAMILY:N
# (gen:FAMILY:N:lost for --lost) for bench/fdp_generate of build B.
#
# usage: bench/explain_lemmas.sh [--runs N] BUILD_A BUILD_B INPUT...
set -euo pipefail
runs=3
if [[ ${1:-} == --runs ]]; then runs=$2; shift 2; fi
a=$1 b=$2
shift 2
timer=$b/bench/fdp_time_run
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
here=$(dirname "$0")
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
seconds() { awk -v u="$1" 'BEGIN { printf "%.3f s", u / 1e6 }'; }
ratio() { awk -v x="$1" -v y="$2" 'BEGIN { printf "%.1fx", x / y }'; }
bytes_out() { "$@" 2>/dev/null | wc -c; }

echo "$(nproc) cores; $(uname -sm); $(date +%F); medians of $runs interleaved rounds."
echo
echo "| input | size | fdpreserv | A fdexplain | B fdexplain | B/fdpreserv | B --json | B --json/fdpreserv | B peak | peak target | A output/input | B output/input | B --json output/input |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|"
for item in "$@"; do
  input=$work/in.txt
  case $item in
    gen:*)
      IFS=: read -r _ family n lost <<<"$item"
      "$b/bench/fdp_generate" "$family" "$n" ${lost:+--lost} >"$input" ;;
    *:*) IFS=: read -r shape n <<<"$item"; bash "$here/explain_shapes.sh" "$shape" "$n" >"$input" ;;
    *) cp "$item" "$input" ;;
  esac
  size=$(wc -c <"$input")
  p=() ta=() tb=() jb=() peaks=()
  for ((i = 0; i < runs; ++i)); do
    p+=("$("$timer" 600 "$b/fdpreserv" "$input" "$work/report" | awk '{ print $2 }')")
    ta+=("$("$timer" 600 "$a/fdexplain" "$input" | awk '{ print $2 }')")
    out=$("$timer" 600 "$b/fdexplain" "$input")
    tb+=("$(awk '{ print $2 }' <<<"$out")") peaks+=("$(awk '{ print $3 }' <<<"$out")")
    out=$("$timer" 600 "$b/fdexplain" --json "$input")
    jb+=("$(awk '{ print $2 }' <<<"$out")") peaks+=("$(awk '{ print $3 }' <<<"$out")")
  done
  pm=$(median "${p[@]}") am=$(median "${ta[@]}") bm=$(median "${tb[@]}") jm=$(median "${jb[@]}")
  peak=$(printf '%s\n' "${peaks[@]}" | sort -n | tail -n 1)
  echo "| $item | $((size / 1024)) KB | $(seconds "$pm") | $(seconds "$am") | $(seconds "$bm") |" \
       "$(ratio "$bm" "$pm") | $(seconds "$jm") | $(ratio "$jm" "$pm") | $((peak / 1024)) MB |" \
       "$((64 + 20 * size / 1048576)) MB | $(ratio "$(bytes_out "$a/fdexplain" "$input")" "$size") |" \
       "$(ratio "$(bytes_out "$b/fdexplain" "$input")" "$size") |" \
       "$(ratio "$(bytes_out "$b/fdexplain" --json "$input")" "$size") |"
done
