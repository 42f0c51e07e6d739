#!/usr/bin/env bash
# fdexplain's misuse and failure scenarios: each checks the exit status, the exact standard error
# and standard output.
set -euo pipefail
tool=$(realpath "$1") scenario=$2
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/scenario_common.sh"

usage="usage: fdexplain [--json] [--chase-memory MB] infile.txt"
printf 'A,B\n\nA->B\n' > in.txt

case $scenario in
  no_arguments)   expect 2 "$usage" -- ;;
  only_json)      expect 2 "$usage" -- --json ;;
  two_inputs)     expect 2 "$usage" -- in.txt in.txt ;;
  unknown_option) expect 2 "$usage" -- --jsn in.txt ;;
  missing_input)  expect 2 "cannot open this file: missing.txt" -- missing.txt ;;
  input_is_directory)
    mkdir dir
    expect 2 "cannot open this file: dir" -- dir
    expect 2 "cannot open this file: dir" -- --json dir ;;
  read_error)
    # Reading the start of a process's own memory fails with an I/O error.
    expect 2 "cannot read this file: /proc/self/mem" -- /proc/self/mem ;;
  write_error)
    status=0
    "$tool" in.txt >/dev/full 2>stderr || status=$?
    [[ $status -eq 2 ]] || fail "exit status $status, expected 2"
    printf 'cannot write standard output\n' | cmp -s - stderr || fail "stderr: $(cat stderr)" ;;
  help_and_version)
    for args in --help "--json --help" --version; do
      status=0
      # shellcheck disable=SC2086
      "$tool" $args >stdout 2>stderr || status=$?
      [[ $status -eq 0 && ! -s stderr ]] || fail "$args: status $status, stderr $(cat stderr)"
      case $args in
        *--help) [[ $(head -n 1 stdout) == "$usage" ]] || fail "$args: $(head -n 1 stdout)" ;;
        --version) [[ $(cat stdout) =~ ^fdexplain\ [0-9]+\.[0-9]+\.[0-9]+$ ]] ||
                     fail "--version: $(cat stdout)" ;;
      esac
    done ;;
  file_named_like_an_option)
    cp in.txt ./--json
    status=0
    "$tool" -- --json >stdout 2>stderr || status=$?
    [[ $status -eq 0 && ! -s stderr ]] || fail "status $status, stderr $(cat stderr)"
    grep -qx fuggosegorzo stdout || fail "no verdict: $(cat stdout)" ;;
  chase_memory_misuse)
    for value in 0 -1 x 1x "" 99999999999999; do
      expect 2 "$usage" -- --chase-memory "$value" in.txt
    done
    expect 2 "$usage" -- in.txt --chase-memory ;;
  chase_memory_bound)
    # Only the chase decides this input; the smallest bound still suffices, and is stated.
    printf 'A,D\nA,B\nB,E\nC,D,E\nA,E\n\nA->C\nB->C\nC->D\nD,E->C\nC,E->A\n' > chase.txt
    status=0
    "$tool" --chase-memory 1 chase.txt >stdout 2>stderr || status=$?
    [[ $status -eq 1 && ! -s stderr ]] || fail "status $status, stderr $(cat stderr)"
    grep -qx "lossless join: lossless, row 3 (schema 3) is fully distinguished" stdout ||
      fail "no answer: $(cat stdout)"
    grep -q "within its memory bound of 1 MB (--chase-memory)" stdout || fail "bound not stated"
    status=0
    "$tool" --json --chase-memory 1 chase.txt >stdout 2>stderr || status=$?
    [[ $status -eq 1 ]] || fail "json: status $status"
    grep -q '"memory_bound_bytes":1048576' stdout || fail "json: bound not stated" ;;
  *) fail "unknown scenario" ;;
esac
