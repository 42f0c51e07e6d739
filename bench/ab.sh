#!/usr/bin/env bash
# ab.sh [--runs N] [--timer FDP_TIME_RUN] PROGRAM_A PROGRAM_B FILE...
#
# Times two builds of fdpreserv side by side on the same inputs, runs interleaved (A, B, A, B,
# ...) so that a busy moment of the machine hits both, and prints one Markdown row per file:
# medians, the ratio B/A and both peak RSS. Every report of B must equal A's byte for byte.
# Made for deciding whether one change pays off: build the program with and without it.
set -euo pipefail

runs=11 timer=build/bench/fdp_time_run
while (($#)); do
  case $1 in
    --runs) runs=$2; shift ;;
    --timer) timer=$2; shift ;;
    -h|--help) sed -n '2,8p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
  shift
done
(($# >= 3)) || { sed -n '2,8p' "$0" >&2; exit 2; }
a=$1 b=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
max() { printf '%s\n' "$@" | sort -n | tail -n 1; }

echo "| input | A median | B median | B/A | A peak RSS | B peak RSS | same report |"
echo "|---|---|---|---|---|---|---|"
for file in "$@"; do
  a_times=() b_times=() a_peaks=() b_peaks=()
  for ((i = 0; i < runs; i++)); do
    read -r status elapsed kb < <("$timer" 600 "$a" "$file" "$work/a")
    ((status == 0)) || { echo "A failed ($status) on $file" >&2; exit 1; }
    a_times+=("$elapsed") a_peaks+=("$kb")
    read -r status elapsed kb < <("$timer" 600 "$b" "$file" "$work/b")
    ((status == 0)) || { echo "B failed ($status) on $file" >&2; exit 1; }
    b_times+=("$elapsed") b_peaks+=("$kb")
  done
  same=yes
  cmp -s "$work/a" "$work/b" || same=NO
  am=$(median "${a_times[@]}") bm=$(median "${b_times[@]}")
  awk -v f="$(basename "$file")" -v a="$am" -v b="$bm" -v pa="$(max "${a_peaks[@]}")" \
      -v pb="$(max "${b_peaks[@]}")" -v s="$same" -v n="$runs" 'BEGIN {
    printf "| %s | %.1f ms (%d) | %.1f ms (%d) | %.3f | %.1f MB | %.1f MB | %s |\n",
           f, a / 1000, n, b / 1000, n, b / a, pa / 1024, pb / 1024, s }'
done
