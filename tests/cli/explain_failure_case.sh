#!/usr/bin/env bash
# fdexplain's misuse and failure scenarios: each checks the exit status, the exact standard error
# and standard output.
set -euo pipefail
tool=$(realpath "$1") scenario=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "$scenario: $*"; exit 1; }

# expect STATUS STDERR -- ARGS...: runs the tool; standard output must be empty.
expect() {
  local want_status=$1 want_stderr=$2
  shift 3
  local status=0
  "$tool" "$@" >stdout 2>stderr || status=$?
  [[ $status -eq $want_status ]] || fail "exit status $status, expected $want_status"
  printf '%s\n' "$want_stderr" | cmp -s - stderr || fail "standard error was: $(cat stderr)"
  [[ ! -s stdout ]] || fail "standard output was: $(cat stdout)"
}

usage="usage: fdexplain [--json] infile.txt"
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
  *) fail "unknown scenario" ;;
esac
