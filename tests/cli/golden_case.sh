#!/usr/bin/env bash
# Runs the tool on CASES/NAME.in and checks the exit status, an empty standard error and the
# report byte for byte against CASES/NAME.expected.
set -euo pipefail
tool=$1 cases=$2 name=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
"$tool" "$cases/$name.in" "$work/report" 2>"$work/stderr" || status=$?
if [[ $status -ne 0 ]]; then echo "exit status $status, expected 0"; exit 1; fi
if [[ -s $work/stderr ]]; then echo "unexpected standard error:"; cat "$work/stderr"; exit 1; fi
if ! cmp -s "$cases/$name.expected" "$work/report"; then
  echo "report differs from $name.expected:"
  diff <(od -c "$cases/$name.expected") <(od -c "$work/report") || true
  exit 1
fi
