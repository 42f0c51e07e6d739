#!/usr/bin/env bash
# One golden case of any of the three programs: runs PROGRAM (built at TOOL) on INPUT and checks
# the exit status, the exact standard error and the output byte for byte against EXPECTED.*:
#   fdpreserv  writes its report to a file: EXPECTED.expected; status 0 and no standard error.
#   fdexplain  text, then --json, on standard output: EXPECTED.txt and EXPECTED.json; status 1
#              when the text ends in the lost verdict, else 0; standard error EXPECTED.stderr in
#              both forms when that file exists, else nothing.
#   fddesign   the arguments in EXPECTED.args (INFILE stands for INPUT, ANSWER for EXPECTED.answer,
#              TABLE for EXPECTED.csv, each named from its own folder so that messages show no
#              path), text, then --json:
#              EXPECTED.txt and EXPECTED.json; status EXPECTED.status, else 0; standard error
#              EXPECTED.stderr for text and EXPECTED.json.stderr for JSON when they exist, else
#              nothing. Arguments with --sql (SQL, never JSON) run as text only.
set -euo pipefail
program=$1 tool=$2 input=$3 expected=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# check LABEL WANTED_STATUS STATUS EXPECTED_STDERR EXPECTED_OUTPUT, after a run that wrote
# $work/out and $work/stderr. An expected standard error file that does not exist means none.
check() {
  local label=$1 want=$2 status=$3 expected_stderr=$4 expected_out=$5
  if [[ $status -ne $want ]]; then echo "$label: exit status $status, expected $want"; exit 1; fi
  if [[ -f $expected_stderr ]]; then
    if ! cmp -s "$expected_stderr" "$work/stderr"; then
      echo "$label: standard error differs from $expected_stderr:"
      diff "$expected_stderr" "$work/stderr" | cat -A | head -20 || true
      exit 1
    fi
  elif [[ -s $work/stderr ]]; then
    echo "$label: unexpected standard error:"
    cat "$work/stderr"
    exit 1
  fi
  if ! cmp -s "$expected_out" "$work/out"; then
    echo "$label: output differs from $expected_out:"
    diff "$expected_out" "$work/out" | cat -A | head -40 || true
    exit 1
  fi
}

case $program in
  fdpreserv)
    status=0
    "$tool" "$input" "$work/out" 2>"$work/stderr" || status=$?
    check report 0 "$status" "" "$expected.expected"
    ;;
  fdexplain)
    want=0
    [[ $(tail -n 1 "$expected.txt") == "nem fuggosegorzo" ]] && want=1
    for form in txt json; do
      options=()
      [[ $form == json ]] && options=(--json)
      status=0
      "$tool" "${options[@]}" "$input" >"$work/out" 2>"$work/stderr" || status=$?
      check "$form" "$want" "$status" "$expected.stderr" "$expected.$form"
    done
    ;;
  fddesign)
    read -r -a args <"$expected.args"
    for i in "${!args[@]}"; do
      [[ ${args[$i]} == INFILE ]] && args[$i]=$input
      [[ ${args[$i]} == ANSWER ]] && args[$i]=$(basename "$expected").answer
      [[ ${args[$i]} == TABLE ]] && args[$i]=$(basename "$expected").csv
    done
    cd "$(dirname "$expected")"
    want=0
    [[ -f $expected.status ]] && want=$(cat "$expected.status")
    forms=(txt json)
    [[ " ${args[*]} " == *" --sql "* ]] && forms=(txt)
    for form in "${forms[@]}"; do
      options=()
      expected_stderr=$expected.stderr
      if [[ $form == json ]]; then
        options=(--json)
        expected_stderr=$expected.json.stderr
      fi
      status=0
      "$tool" "${args[@]}" "${options[@]}" >"$work/out" 2>"$work/stderr" || status=$?
      check "$form" "$want" "$status" "$expected_stderr" "$expected.$form"
    done
    ;;
  *)
    echo "unknown program $program"
    exit 2
    ;;
esac
