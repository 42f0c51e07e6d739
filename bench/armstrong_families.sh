#!/usr/bin/env bash
# armstrong_families.sh [--runs N] [--timeout S] [BUILD_DIR]
#
# Times whole runs of `fddesign armstrong` on generated families (fdp_design_generate) and prints
# a Markdown table: the names, the generators (rows less the base row), the exit status, the
# median time and the peak memory. Families of up to 20 names are also run through the brute
# force (fddesign_reference armstrong, every subset of U), whose table must be byte for byte the
# same. Builds nothing: build first (cmake --build BUILD_DIR).
#
#   --runs N     runs per measurement, median reported (default 3)
#   --timeout S  a run longer than S seconds is stopped (default 120)
set -euo pipefail

runs=3 timeout=120 build=build
while (($#)); do
  case $1 in
    --runs) runs=$2; shift ;;
    --timeout) timeout=$2; shift ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) build=$1 ;;
  esac
  shift
done

design=$build/fddesign
reference=$build/fddesign_reference
generate=$build/bench/fdp_design_generate
timer=$build/bench/fdp_time_run
for program in "$design" "$reference" "$generate" "$timer"; do
  [[ -x $program ]] || { echo "missing $program: build first (cmake --build $build)" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# FAMILY SIZE [BUDGET]
cases=(
  "pairs 10" "pairs 40" "cycle 16" "chain 100" "chain 256" "unrelated 1000" "universal 3"
  "matching 8" "matching 10" "matching 11" "matching 12" "matching 12 1000000000000"
  "matching 13 1000000000000" "matching 14 1000000000000"
)

echo "| family | size | budget | names | generators | status | median | peak | brute force |"
echo "|---|---|---|---|---|---|---|---|---|"
for shape in "${cases[@]}"; do
  read -r family size budget <<<"$shape"
  budget=${budget:-20000000}
  input=$work/$family-$size.txt
  "$generate" "$family" "$size" >"$input"
  status=0
  "$design" armstrong --budget "$budget" "$input" >"$work/table.csv" 2>"$work/stderr" || status=$?
  names=$("$design" keys --json --budget 1 "$input" | sed -n 's/^  "attributes": \([0-9]*\),$/\1/p')
  if ((status == 0)); then
    generators=$(($(wc -l <"$work/table.csv") - 2))
  else
    generators="— ($(sed 's/.*ran out finding/ran out finding/; s/ (raise it.*//' "$work/stderr"))"
  fi
  times=() peak=0
  for ((r = 0; r < runs; r++)); do
    read -r code micros kb < <("$timer" "$timeout" "$design" armstrong --budget "$budget" "$input" \
      2>/dev/null)
    [[ $code == "$status" ]] || { echo "status $code, then $status: $shape" >&2; exit 1; }
    times+=("$micros")
    ((kb > peak)) && peak=$kb
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
  brute="—"
  if ((status == 0 && names <= 20)); then
    if cmp -s "$work/table.csv" <("$reference" armstrong "$input"); then
      brute="same table"
    else
      echo "the brute force's table differs: $shape" >&2
      exit 1
    fi
  fi
  awk -v f="$family" -v s="$size" -v b="$budget" -v n="$names" -v g="$generators" -v st="$status" \
    -v m="$median" -v p="$peak" -v br="$brute" 'BEGIN {
      printf "| %s | %s | %s | %d | %s | %s | %.1f ms (%d) | %.1f MB | %s |\n",
        f, s, b, n, g, st, m / 1000, '"$runs"', p / 1024, br }'
done
