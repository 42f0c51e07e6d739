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
  two_inputs)     expect 2 "unexpected argument \"in.txt\"; $usage" -- in.txt in.txt ;;
  unknown_option)
    expect 2 "unknown option \"--jsn\"; $usage" -- --jsn in.txt
    expect 2 "unknown option \"-h\"; $usage" -- in.txt -h ;;
  missing_input)  expect 2 "cannot open this file: missing.txt: no such file" -- missing.txt ;;
  input_is_directory)
    mkdir dir
    expect 2 "cannot open this file: dir: is a directory" -- dir
    expect 2 "cannot open this file: dir: is a directory" -- --json dir ;;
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
    for value in 0 -1 x 1x "" 99999999999999 1048577; do
      expect 2 "--chase-memory $value: the chase's memory is a whole number of megabytes from 1 to 1048576" \
        -- --chase-memory "$value" in.txt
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
  strict_windows_line_endings)
    # Saved with Windows line endings, the dependencies read as schemas and nothing is lost.
    printf 'A,B\r\nB,C\r\n\r\nA->B\r\nC->A\r\n' > crlf.txt
    note="the line ends in a carriage return, which is part of its last name (a Windows line ending?)"
    arrow='a schema line holds "->": is the empty line between the schemas and the dependencies missing?'
    warnings=$(printf 'warning: line %s\n' "1: $note" "2: $note" "3: $note" "4: $note" "4: $arrow" \
      "5: $note" "5: $arrow")
    status=0
    "$tool" crlf.txt >stdout 2>stderr || status=$?
    [[ $status -eq 0 ]] || fail "without --strict: status $status"
    same_as "$warnings" stderr || fail "without --strict: standard error was: $(cat stderr)"
    stop="--strict: stopped at the warnings above"
    expect 2 "$warnings"$'\n'"$stop" -- --strict crlf.txt
    expect 2 "$warnings"$'\n'"$stop" -- crlf.txt --json --strict
    # Without a note, --strict changes nothing.
    printf 'A,B\nB,C\n\nA->B\nC->A\n' > lf.txt
    "$tool" lf.txt >plain || true
    status=0
    "$tool" --strict lf.txt >stdout 2>stderr || status=$?
    [[ $status -eq 1 && ! -s stderr ]] || fail "lf.txt: status $status, stderr $(cat stderr)"
    cmp -s plain stdout || fail "lf.txt: --strict changed the output" ;;
  *) fail "unknown scenario" ;;
esac
