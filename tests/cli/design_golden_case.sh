#!/usr/bin/env bash
# Runs fddesign on CASE.in with the arguments in CASE.args (INFILE stands for the input), in text
# and with --json, and checks the exit status (CASE.status, else 0), standard error (CASE.stderr
# for text and CASE.json.stderr for JSON when they exist, else nothing) and standard output byte
# for byte against CASE.txt and CASE.json.
set -euo pipefail
tool=$1 cases=$2 name=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

read -r -a args <"$cases/$name.args"
for i in "${!args[@]}"; do
  [[ ${args[$i]} == INFILE ]] && args[$i]=$cases/$name.in
done
want=0
[[ -f $cases/$name.status ]] && want=$(cat "$cases/$name.status")
for form in txt json; do
  options=()
  [[ $form == json ]] && options=(--json)
  status=0
  "$tool" "${args[@]}" "${options[@]}" >"$work/out" 2>"$work/stderr" || status=$?
  if [[ $status -ne $want ]]; then echo "$form: exit status $status, expected $want"; exit 1; fi
  expected_stderr=$cases/$name.stderr
  [[ $form == json ]] && expected_stderr=$cases/$name.json.stderr
  if [[ -f $expected_stderr ]]; then
    if ! cmp -s "$expected_stderr" "$work/stderr"; then
      echo "$form: standard error differs from $expected_stderr:"
      diff "$expected_stderr" "$work/stderr" | cat -A | head -20 || true
      exit 1
    fi
  elif [[ -s $work/stderr ]]; then
    echo "$form: unexpected standard error:"
    cat "$work/stderr"
    exit 1
  fi
  if ! cmp -s "$cases/$name.$form" "$work/out"; then
    echo "$form: output differs from $cases/$name.$form:"
    diff "$cases/$name.$form" "$work/out" | cat -A | head -40 || true
    exit 1
  fi
done
