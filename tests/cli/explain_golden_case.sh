#!/usr/bin/env bash
# Runs fdexplain on INPUT in both forms and checks the exit status (1 when the expected text ends
# in the lost verdict, else 0), standard error (the reader's warnings in EXPECTED.stderr when that
# file exists, else nothing), and standard output byte for byte against EXPECTED.txt and
# EXPECTED.json.
set -euo pipefail
tool=$1 input=$2 expected=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

want=0
[[ $(tail -n 1 "$expected.txt") == "nem fuggosegorzo" ]] && want=1
for form in txt json; do
  options=()
  [[ $form == json ]] && options=(--json)
  status=0
  "$tool" "${options[@]}" "$input" >"$work/out" 2>"$work/stderr" || status=$?
  if [[ $status -ne $want ]]; then echo "$form: exit status $status, expected $want"; exit 1; fi
  if [[ -f $expected.stderr ]]; then
    if ! cmp -s "$expected.stderr" "$work/stderr"; then
      echo "$form: standard error differs from $expected.stderr:"
      diff "$expected.stderr" "$work/stderr" | cat -A | head -20 || true
      exit 1
    fi
  elif [[ -s $work/stderr ]]; then
    echo "$form: unexpected standard error:"
    cat "$work/stderr"
    exit 1
  fi
  if ! cmp -s "$expected.$form" "$work/out"; then
    echo "$form: output differs from $expected.$form:"
    diff "$expected.$form" "$work/out" | cat -A | head -40 || true
    exit 1
  fi
done
