#!/usr/bin/env bash
# Every discovery reads back: for each table (and under both ways of comparing empty fields), the
# text is an input that fddesign's commands and fdpreserv take without a warning, every dependency
# in it holds in the table by validate, and the text and the JSON list the same dependencies.
set -euo pipefail
# Usage: discover_round_trip.sh FDDESIGN FDPRESERV [--generator FDP_DISCOVER_GENERATE] TABLE...
fddesign=$1 fdpreserv=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tables=()
if [[ ${1:-} == --generator ]]; then
  for shape in "derived 300 9 1" "derived 2000 14 2" "uniform 50 6 3" "uniform 400 7 4"; do
    # shellcheck disable=SC2086
    "$2" $shape >"$work/generated-${shape// /-}.csv"
    tables+=("$work/generated-${shape// /-}.csv")
  done
  shift 2
fi
set -- "$@" "${tables[@]}"
fail() { echo "$*"; exit 1; }
for table in "$@"; do
  for convention in "" --null-distinct; do
    label="$table ${convention:-(nulls equal)}"
    # shellcheck disable=SC2086
    "$fddesign" discover $convention "$table" >"$work/found.txt" 2>"$work/notes.txt"
    # shellcheck disable=SC2086
    "$fddesign" discover $convention --json "$table" >"$work/found.json" 2>/dev/null
    status=0
    # shellcheck disable=SC2086
    "$fddesign" validate $convention "$table" "$work/found.txt" >"$work/valid.txt" 2>"$work/err" ||
      status=$?
    [[ $status -eq 0 && ! -s $work/err ]] ||
      fail "$label: a discovered dependency does not hold: $(cat "$work/valid.txt" "$work/err")"
    for command in keys cover normal-forms "synthesize --3nf"; do
      # shellcheck disable=SC2086
      "$fddesign" $command --strict "$work/found.txt" >/dev/null 2>"$work/err" ||
        fail "$label: $command does not read it back: $(cat "$work/err")"
    done
    "$fdpreserv" "$work/found.txt" "$work/report.txt" 2>"$work/err"
    [[ ! -s $work/err ]] || fail "$label: fdpreserv warns: $(cat "$work/err")"
    # The text's dependencies are the JSON's, a constant column's written once per other column.
    python3 - "$work/found.json" "$work/found.txt" <<'PY' || fail "$label: text and JSON differ"
import json, sys
d = json.load(open(sys.argv[1]))
cols = d["columns"]
want = []
for e in d["dependencies"]:
    a = e["rhs"][0]
    lefts = [[c] for c in cols if c != a] if not e["lhs"] else [e["lhs"]]
    want += [",".join(l) + "->" + a for l in lefts]
lines = open(sys.argv[2]).read().split("\n")
assert lines[0] == ",".join(cols) or (cols == [""] and lines[0] == ","), lines[0]
assert lines[1] == ""
assert lines[2:-1] == want, (lines[2:-1], want)
PY
  done
done
echo "$# tables read back"
