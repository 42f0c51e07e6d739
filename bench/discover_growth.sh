#!/usr/bin/env bash
# discover_growth.sh [--runs N] BASE BUILD: `fddesign discover` of two builds side by side on the
# generated families (fdp_discover_generate derived 12 columns and uniform 10), each row count
# 4x the one before, runs interleaved. Checks that both write the same bytes, and prints one
# Markdown row per table: medians of wall time, each build's growth over the row count before,
# and BASE/BUILD.
set -euo pipefail
runs=5
if [[ ${1:-} == --runs ]]; then runs=$2; shift 2; fi
(($# == 2)) || { sed -n '2,6p' "$0" >&2; exit 2; }
base=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
timer=$build/bench/fdp_time_run
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "| shape | rows | columns | base ms | x previous | new ms | x previous | base/new |"
echo "| --- | --- | --- | --- | --- | --- | --- | --- |"
for shape in "derived 12" "uniform 10"; do
  before_old= before_new=
  for rows in 10000 40000 160000 640000; do
    # shellcheck disable=SC2086
    "$build/bench/fdp_discover_generate" ${shape%% *} "$rows" ${shape##* } >"$work/g.csv"
    "$base/fddesign" discover "$work/g.csv" >"$work/old.txt"
    "$build/fddesign" discover "$work/g.csv" >"$work/new.txt"
    cmp -s "$work/old.txt" "$work/new.txt" || { echo "$shape $rows: other bytes" >&2; exit 1; }
    old=() new=()
    for ((i = 0; i < runs; i++)); do
      read -r _ us _ < <("$timer" 3600 "$base/fddesign" discover "$work/g.csv")
      old+=("$us")
      read -r _ us _ < <("$timer" 3600 "$build/fddesign" discover "$work/g.csv")
      new+=("$us")
    done
    o=$(median "${old[@]}") n=$(median "${new[@]}")
    awk -v s="${shape%% *}" -v r="$rows" -v c="${shape##* }" -v o="$o" -v n="$n" -v po="$before_old" -v pn="$before_new" '
      function growth(x, p) { return p == "" ? "-" : sprintf("%.2f", x / p) }
      BEGIN { printf "| %s | %d | %d | %.1f | %s | %.1f | %s | %.2f |\n", s, r, c, o / 1000, growth(o, po), n / 1000, growth(n, pn), o / n }'
    before_old=$o before_new=$n
  done
done
