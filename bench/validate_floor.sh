#!/usr/bin/env bash
# validate_floor.sh [--runs N] [--base BASE] BUILD SIZE...: times `fddesign validate` against the
# floor, reading the same table alone through the same reader (fdp_table_read), and libcsv's and
# libfccp's bare parsers where built. A SIZE that is a number is a generated table of that many
# rows with its 20 dependencies (fdp_table_generate); a CSV file is that table with the first 20
# minimal dependencies that BUILD's discover finds in it. With --base, BASE's validate is timed
# too, on the same outputs, the builds taking turns at running first. Runs are interleaved so that
# a busy moment hits all of them. Prints one Markdown row per size: medians of wall time, the
# ratios to the floor and peak RSS. Generated tables go to a scratch folder and are removed.
set -euo pipefail
runs=5 base=
while [[ ${1:-} == --* ]]; do
  case $1 in
    --runs) runs=$2 ;;
    --base) base=$2 ;;
    *) sed -n '2,9p' "$0" >&2; exit 2 ;;
  esac
  shift 2
done
(($# >= 2)) || { sed -n '2,9p' "$0" >&2; exit 2; }
build=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
timer=$build/bench/fdp_time_run
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
secs() { awk -v x="$1" 'BEGIN { printf "%.3f s", x / 1e6 }'; }
# One timed run: its microseconds and peak KB to `us` and `kb`, checking the exit status.
timed() {
  local want=$1 status
  shift
  read -r status us kb < <("$timer" 3600 "$@")
  [[ $status == "$want" ]] || { echo "$*: status $status, expected $want" >&2; exit 1; }
}
echo "| table | rows | MB | floor (fdp_table_read) | validate | validate/floor | base validate | base/floor | libcsv bare | libfccp bare | peak RSS floor / validate / base |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
for size in "$@"; do
  if [[ $size =~ ^[0-9]+$ ]]; then
    label=generated table=$work/table.csv deps=$work/deps.txt
    "$build/bench/fdp_table_generate" table "$size" >"$table"
    "$build/bench/fdp_table_generate" dependencies >"$deps"
  else
    label=$(basename "$size" .csv) table=$size deps=$work/deps.txt
    "$build/fddesign" discover "$table" | awk 'NR <= 2 || (/->/ && n++ < 20)' >"$deps"
  fi
  rows=$(($(wc -l <"$table") - 1))
  mb=$(awk -v b="$(stat -c %s "$table")" 'BEGIN { printf "%.1f", b / 1e6 }')
  # The status validate gives: 0 when every dependency holds.
  want=0
  "$build/fddesign" validate "$table" "$deps" >"$work/out.txt" || want=$?
  if [[ -n $base ]]; then
    "$base/fddesign" validate "$table" "$deps" >"$work/base.txt" || true
    cmp -s "$work/base.txt" "$work/out.txt" ||
      { echo "$label: BASE's validate writes other bytes" >&2; exit 1; }
  fi
  floor=() validate=() old=() bare=() fccp=() floor_kb=0 validate_kb=0 old_kb=-
  for ((i = 0; i < runs; i++)); do
    timed 0 "$build/bench/fdp_table_read" "$table"
    floor+=("$us") floor_kb=$kb
    # The run right after the floor's is the slower one on the 10^6 and 10^7 tables, whichever
    # build it is: the two builds take turns at it.
    if [[ -n $base ]] && ((i % 2)); then
      timed "$want" "$base/fddesign" validate "$table" "$deps"
      old+=("$us") old_kb=$kb
    fi
    timed "$want" "$build/fddesign" validate "$table" "$deps"
    validate+=("$us") validate_kb=$kb
    if [[ -n $base ]] && ! ((i % 2)); then
      timed "$want" "$base/fddesign" validate "$table" "$deps"
      old+=("$us") old_kb=$kb
    fi
    if [[ -x $build/bench/fdp_csv_parser_compare ]]; then
      # libfccp's column count is compiled in: on other tables it fails, and is left out.
      read -r status us _ < <("$timer" 3600 "$build/bench/fdp_csv_parser_compare" libcsv "$table")
      [[ $status == 0 ]] && bare+=("$us")
      read -r status us _ < <("$timer" 3600 "$build/bench/fdp_csv_parser_compare" libfccp "$table" 2>/dev/null)
      [[ $status == 0 ]] && fccp+=("$us")
    fi
  done
  f=$(median "${floor[@]}") v=$(median "${validate[@]}")
  o=- or=- b=- c=-
  if ((${#old[@]})); then
    o=$(median "${old[@]}")
    or=$(awk -v o="$o" -v f="$f" 'BEGIN { printf "%.2f", o / f }')
    o=$(secs "$o")
    old_kb=$(awk -v k="$old_kb" 'BEGIN { printf "%.0f MB", k / 1024 }')
  fi
  ((${#bare[@]})) && b=$(secs "$(median "${bare[@]}")")
  ((${#fccp[@]})) && c=$(secs "$(median "${fccp[@]}")")
  awk -v l="$label" -v r="$rows" -v mb="$mb" -v f="$f" -v v="$v" -v o="$o" -v or="$or" -v b="$b" -v c="$c" \
    -v fk="$floor_kb" -v vk="$validate_kb" -v ok="$old_kb" \
    'BEGIN { printf "| %s | %d | %s | %.3f s | %.3f s | %.2f | %s | %s | %s | %s | %.0f MB / %.0f MB / %s |\n", l, r, mb, f / 1e6, v / 1e6, v / f, o, or, b, c, fk / 1024, vk / 1024, ok }'
done
