#!/usr/bin/env bash
# validate_floor.sh [--runs N] BUILD ROWS...: times `fddesign validate` on a generated table of
# ROWS rows and its 20 dependencies against the floor, reading the same table alone through the
# same reader (fdp_table_read), and libcsv's and libfccp's bare parsers where built. Runs are
# interleaved so that a busy moment of the machine hits all of them. Prints one Markdown row per
# size: medians of wall time, the ratio validate/floor and peak RSS. The tables are generated
# into a scratch folder and removed.
set -euo pipefail
runs=5
if [[ ${1:-} == --runs ]]; then runs=$2; shift 2; fi
(($# >= 2)) || { sed -n '2,7p' "$0" >&2; exit 2; }
build=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
timer=$build/bench/fdp_time_run
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
"$build/bench/fdp_table_generate" dependencies >"$work/deps.txt"
echo "| rows | MB | floor (fdp_table_read) | validate | validate/floor | libcsv bare | libfccp bare | peak RSS floor / validate |"
echo "|---|---|---|---|---|---|---|---|"
for rows in "$@"; do
  "$build/bench/fdp_table_generate" table "$rows" >"$work/table.csv"
  mb=$(($(stat -c %s "$work/table.csv") / 1000000))
  floor=() validate=() bare=() fccp=() floor_kb=0 validate_kb=0
  for ((i = 0; i < runs; i++)); do
    read -r status us kb < <("$timer" 3600 "$build/bench/fdp_table_read" "$work/table.csv")
    [[ $status == 0 ]] || { echo "fdp_table_read failed: $status" >&2; exit 1; }
    floor+=("$us") floor_kb=$kb
    read -r status us kb < <("$timer" 3600 "$build/fddesign" validate "$work/table.csv" "$work/deps.txt")
    [[ $status == 1 ]] || { echo "validate: status $status, expected 1" >&2; exit 1; }
    validate+=("$us") validate_kb=$kb
    if [[ -x $build/bench/fdp_csv_parser_compare ]]; then
      read -r _ us _ < <("$timer" 3600 "$build/bench/fdp_csv_parser_compare" libcsv "$work/table.csv")
      bare+=("$us")
      read -r _ us _ < <("$timer" 3600 "$build/bench/fdp_csv_parser_compare" libfccp "$work/table.csv")
      fccp+=("$us")
    fi
  done
  f=$(median "${floor[@]}") v=$(median "${validate[@]}")
  b=- c=-
  ((${#bare[@]})) && b=$(awk -v x="$(median "${bare[@]}")" 'BEGIN { printf "%.3f s", x / 1e6 }')
  ((${#fccp[@]})) && c=$(awk -v x="$(median "${fccp[@]}")" 'BEGIN { printf "%.3f s", x / 1e6 }')
  awk -v r="$rows" -v mb="$mb" -v f="$f" -v v="$v" -v b="$b" -v c="$c" -v fk="$floor_kb" -v vk="$validate_kb" \
    'BEGIN { printf "| %d | %d | %.3f s | %.3f s | %.2f | %s | %s | %.0f MB / %.0f MB |\n", r, mb, f / 1e6, v / 1e6, v / f, b, c, fk / 1024, vk / 1024 }'
done
