#!/usr/bin/env bash
# Checks that a document shows each fddesign example exactly as the program writes it: every
# block "$ fddesign ARGS" followed by the standard output of that run.
set -euo pipefail
readme=$1 tool=$2 root=$3
cd "$root"
examples=(
  "closure examples/design.txt Hour,Student"
  "keys examples/design.txt"
  "cover examples/design.txt"
  "normal-forms examples/design.txt"
  "synthesize --3nf examples/design.txt"
  "synthesize --bcnf examples/teaching.txt"
  "check --require preserving,lossless,3nf,bcnf examples/design.txt"
  "keys --json examples/teaching.txt"
  "validate examples/timetable.csv examples/design.txt"
  "armstrong --json examples/teaching.txt"
  "discover examples/courses.csv"
)
text=$(cat "$readme")
for example in "${examples[@]}"; do
  # shellcheck disable=SC2086
  output=$("$tool" $example 2>/dev/null || true)
  block="\$ fddesign $example"$'\n'"$output"
  if [[ $text != *"$block"* ]]; then
    echo "$readme does not show this run verbatim:"
    echo "$block"
    exit 1
  fi
done
