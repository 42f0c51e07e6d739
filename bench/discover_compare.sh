#!/usr/bin/env bash
# bench/discover_compare.sh BUILD [RUNS] [TIMEOUT]: fddesign discover beside the plain level-wise
# method (bench/fdp_levelwise_discover), interleaved run by run, on the real tables that
# bench/discover_data.sh makes and on generated ones: the median wall time of each, the ratio, and
# whether the two found the same dependencies. Then growth: discover on generated tables of 4x the
# rows, and of more columns until a run passes TIMEOUT seconds (default 60).
set -euo pipefail
build=$(realpath "$1") runs=${2:-5} timeout=${3:-60}
here=$(dirname "$(realpath "$0")")
data=$here/data
[[ -f $data/letter.csv ]] || bash "$here/discover_data.sh" "$data" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
time_run=$build/bench/fdp_time_run

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
ms() { awk -v us="$1" 'BEGIN {printf "%.1f", us / 1000}'; }

# The same dependencies: discover's JSON in column numbers, as the level-wise method writes them.
same() {
  python3 - "$1" "$2" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
at = {c: i for i, c in enumerate(d["columns"])}
mine = [",".join(str(at[x]) for x in e["lhs"]) + "->" + str(at[e["rhs"][0]]) for e in d["dependencies"]]
theirs = open(sys.argv[2]).read().split("\n")[1:-1]
print("yes" if mine == theirs else "NO", len(mine))
PY
}

side_by_side() {
  local label=$1 table=$2
  local rows cols
  rows=$(($(wc -l <"$table") - 1)) cols=$(head -n 1 "$table" | tr ',' '\n' | wc -l)
  "$build/fddesign" discover --json "$table" >"$work/d.json"
  "$build/bench/fdp_levelwise_discover" "$table" >"$work/l.txt"
  read -r agree count < <(same "$work/d.json" "$work/l.txt")
  : >"$work/dt"
  : >"$work/lt"
  for ((i = 0; i < runs; i++)); do
    read -r _ us _ < <("$time_run" "$timeout" "$build/fddesign" discover "$table")
    echo "$us" >>"$work/dt"
    read -r _ us _ < <("$time_run" "$timeout" "$build/bench/fdp_levelwise_discover" "$table")
    echo "$us" >>"$work/lt"
  done
  local d l
  d=$(median <"$work/dt") l=$(median <"$work/lt")
  printf '| %s | %s x %s | %s | %s | %s | %s | %s |\n' "$label" "$rows" "$cols" "$count" \
    "$(ms "$d")" "$(ms "$l")" "$(awk -v a="$l" -v b="$d" 'BEGIN {printf "%.1f", a / b}')" "$agree"
}

echo "| table | rows x columns | minimal dependencies | discover ms | level-wise ms | level-wise / discover | same answer |"
echo "| --- | --- | --- | --- | --- | --- | --- |"
for name in iris breast_cancer letter vega_cars vega_weather vega_seattle-weather vega_movies; do
  [[ -f $data/$name.csv ]] && side_by_side "$name" "$data/$name.csv"
done
for shape in "derived 20000 12" "derived 5000 16" "uniform 2000 10"; do
  # shellcheck disable=SC2086
  "$build/bench/fdp_discover_generate" $shape >"$work/g.csv"
  side_by_side "generated ${shape%% *}" "$work/g.csv"
done

echo
echo "Growth in rows (discover, median of $runs):"
echo "| shape | rows | columns | ms | x previous |"
echo "| --- | --- | --- | --- | --- |"
for shape in "derived 12" "uniform 10"; do
  previous=
  for rows in 10000 40000 160000 640000; do
    # shellcheck disable=SC2086
    "$build/bench/fdp_discover_generate" ${shape%% *} "$rows" ${shape##* } >"$work/g.csv"
    : >"$work/dt"
    for ((i = 0; i < runs; i++)); do
      read -r _ us _ < <("$time_run" "$timeout" "$build/fddesign" discover "$work/g.csv")
      echo "$us" >>"$work/dt"
    done
    d=$(median <"$work/dt")
    ratio=-
    [[ -n $previous ]] && ratio=$(awk -v a="$d" -v b="$previous" 'BEGIN {printf "%.2f", a / b}')
    printf '| %s | %s | %s | %s | %s |\n' "${shape%% *}" "$rows" "${shape##* }" "$(ms "$d")" "$ratio"
    previous=$d
  done
done

echo
echo "Growth in columns (discover, derived, 10000 rows, one run each, until one passes ${timeout} s):"
echo "| columns | minimal dependencies | ms | status |"
echo "| --- | --- | --- | --- |"
for cols in 8 12 16 20 24 28 32 40 48 64; do
  "$build/bench/fdp_discover_generate" derived 10000 "$cols" >"$work/g.csv"
  read -r status us _ < <("$time_run" "$timeout" "$build/fddesign" discover "$work/g.csv")
  count=-
  [[ $status -eq 0 ]] && count=$(("$(timeout "$timeout" "$build/fddesign" discover "$work/g.csv" 2>/dev/null | wc -l)" - 2))
  printf '| %s | %s | %s | %s |\n' "$cols" "$count" "$(ms "$us")" "$status"
  [[ $status -eq 0 ]] || break
done
