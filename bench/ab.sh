#!/usr/bin/env bash
# ab.sh [--runs N] [--timer FDP_TIME_RUN] [--stdout "ARGS"] PROGRAM_A PROGRAM_B FILE...
#
# Times two builds of fdpreserv side by side on the same inputs, runs interleaved (A, B, A, B,
# ...) so that a busy moment of the machine hits both, and prints one Markdown row per file:
# medians, the ratio B/A and both peak RSS. Every report of B must equal A's byte for byte.
# With --stdout the programs are fdexplain or fddesign: each runs as PROGRAM ARGS FILE and its
# standard output is the answer compared ("--stdout ''" for fdexplain, "--stdout cover").
# Made for deciding whether one change pays off: build the program with and without it.
set -euo pipefail

runs=11 timer=build/bench/fdp_time_run stdout=no args=()
while (($#)); do
  case $1 in
    --runs) runs=$2; shift ;;
    --timer) timer=$2; shift ;;
    --stdout) stdout=yes; read -ra args <<<"$2"; shift ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
  shift
done
(($# >= 3)) || { sed -n '2,10p' "$0" >&2; exit 2; }
a=$1 b=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
max() { printf '%s\n' "$@" | sort -n | tail -n 1; }

# fdexplain and fddesign exit 1 for an answer (a lost dependency, a failing check), not a failure.
timed() { # PROGRAM FILE OUT
  if [[ $stdout == yes ]]; then
    "$timer" 600 "$1" "${args[@]}" "$2"
  else
    "$timer" 600 "$1" "$2" "$3"
  fi
}

echo "| input | A median | B median | B/A | A peak RSS | B peak RSS | same report |"
echo "|---|---|---|---|---|---|---|"
for file in "$@"; do
  a_times=() b_times=() a_peaks=() b_peaks=()
  for ((i = 0; i < runs; i++)); do
    read -r status elapsed kb < <(timed "$a" "$file" "$work/a")
    [[ $status == 0 || ($stdout == yes && $status == 1) ]] || { echo "A failed ($status) on $file" >&2; exit 1; }
    a_times+=("$elapsed") a_peaks+=("$kb")
    read -r status elapsed kb < <(timed "$b" "$file" "$work/b")
    [[ $status == 0 || ($stdout == yes && $status == 1) ]] || { echo "B failed ($status) on $file" >&2; exit 1; }
    b_times+=("$elapsed") b_peaks+=("$kb")
  done
  if [[ $stdout == yes ]]; then
    "$a" "${args[@]}" "$file" >"$work/a" 2>/dev/null || true
    "$b" "${args[@]}" "$file" >"$work/b" 2>/dev/null || true
  fi
  same=yes
  cmp -s "$work/a" "$work/b" || same=NO
  am=$(median "${a_times[@]}") bm=$(median "${b_times[@]}")
  awk -v f="$(basename "$file")" -v a="$am" -v b="$bm" -v pa="$(max "${a_peaks[@]}")" \
      -v pb="$(max "${b_peaks[@]}")" -v s="$same" -v n="$runs" 'BEGIN {
    printf "| %s | %.1f ms (%d) | %.1f ms (%d) | %.3f | %.1f MB | %.1f MB | %s |\n",
           f, a / 1000, n, b / 1000, n, b / a, pa / 1024, pb / 1024, s }'
done
