#!/usr/bin/env bash
# Every synthesis reads back: fdpreserv and fddesign take it as input, a 3NF synthesis is
# preserving and lossless with every schema in 3NF, a BCNF one lossless with every schema in BCNF
# and preserving exactly when it names no lost dependency.
set -euo pipefail
fddesign=$1 fdpreserv=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for input in "$@"; do
  "$fddesign" synthesize --3nf "$input" >"$work/3nf.txt" 2>/dev/null
  # No names at all: nothing to decompose (and no rows for a chase).
  [[ $(head -c 1 "$work/3nf.txt") == "" ]] && continue
  "$fdpreserv" "$work/3nf.txt" "$work/report.txt"
  [[ $(tail -n 1 "$work/report.txt") == fuggosegorzo ]] || { echo "$input: 3NF not preserving"; exit 1; }
  "$fddesign" check --require preserving,lossless,3nf "$work/3nf.txt" >"$work/check.txt" 2>/dev/null ||
    { echo "$input: 3NF synthesis fails its check:"; cat "$work/check.txt"; exit 1; }
  "$fddesign" synthesize --bcnf "$input" >"$work/bcnf.txt" 2>"$work/lost.txt"
  status=0
  "$fddesign" check --require lossless,bcnf "$work/bcnf.txt" >"$work/check.txt" 2>/dev/null || status=$?
  [[ $status -eq 0 ]] || { echo "$input: BCNF synthesis fails its check:"; cat "$work/check.txt"; exit 1; }
  status=0
  "$fddesign" check --require preserving "$work/bcnf.txt" >/dev/null 2>&1 || status=$?
  lost=0
  grep -q "^not preserved: " "$work/lost.txt" && lost=1
  [[ $status -eq $lost ]] || { echo "$input: lost dependencies named wrongly"; exit 1; }
done
