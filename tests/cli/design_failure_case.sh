#!/usr/bin/env bash
# fddesign's misuse and failure scenarios: each checks the exit status, the exact standard error
# and that nothing reached standard output.
set -euo pipefail
tool=$(realpath "$1") scenario=$2
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/scenario_common.sh"

usage="usage: fddesign COMMAND [--json] [--budget N] infile.txt ..."
printf 'A,B\n\nA->B\n' > in.txt

case $scenario in
  no_arguments)    expect 2 "$usage" -- ;;
  unknown_command) expect 2 "$usage" -- keyz in.txt ;;
  missing_operand)
    expect 2 "usage: fddesign keys [--json] [--budget N] infile.txt" -- keys
    expect 2 "usage: fddesign closure [--json] infile.txt names" -- closure in.txt
    expect 2 "usage: fddesign keys [--json] [--budget N] infile.txt" -- keys in.txt in.txt ;;
  bad_budget)
    expect 2 "usage: fddesign keys [--json] [--budget N] infile.txt" -- keys --budget x in.txt ;;
  synthesize_without_one_form)
    synth="usage: fddesign synthesize --3nf|--bcnf [--json] [--budget N] infile.txt"
    expect 2 "$synth" -- synthesize in.txt
    expect 2 "$synth" -- synthesize --3nf --bcnf in.txt ;;
  unknown_requirement)
    check="usage: fddesign check --require preserving,lossless,2nf,3nf,bcnf [--json] [--budget N] infile.txt"
    expect 2 "$check" -- check --require 4nf in.txt
    expect 2 "$check" -- check in.txt ;;
  missing_input)   expect 2 "cannot open this file: missing.txt" -- cover missing.txt ;;
  input_is_directory)
    mkdir dir
    expect 2 "cannot open this file: dir" -- keys dir
    expect 2 "cannot open this file: dir" -- keys --json dir ;;
  read_error)
    # Reading the start of a process's own memory fails with an I/O error.
    expect 2 "cannot read this file: /proc/self/mem" -- normal-forms /proc/self/mem ;;
  write_error)
    for command in "cover" "keys --json" "synthesize --3nf"; do
      status=0
      # shellcheck disable=SC2086
      "$tool" $command in.txt >/dev/full 2>stderr || status=$?
      [[ $status -eq 2 ]] || fail "$command: exit status $status, expected 2"
      printf 'cannot write standard output\n' | cmp -s - stderr || fail "stderr: $(cat stderr)"
    done ;;
  help_and_version)
    for args in --help "keys --help" "synthesize --help" "check --help" --version; do
      status=0
      # shellcheck disable=SC2086
      "$tool" $args >stdout 2>stderr || status=$?
      [[ $status -eq 0 && ! -s stderr ]] || fail "$args: status $status, stderr $(cat stderr)"
      case $args in
        --help) grep -q "normal-forms" stdout || fail "$args: no command list" ;;
        "synthesize --help") grep -q -- "--bcnf" stdout || fail "$args: no --bcnf" ;;
        "check --help") grep -q -- "--require" stdout || fail "$args: no --require" ;;
        --version) [[ $(cat stdout) =~ ^fddesign\ [0-9]+\.[0-9]+\.[0-9]+$ ]] ||
                     fail "--version: $(cat stdout)" ;;
      esac
    done ;;
  check_fails_with_status_one)
    printf 'A\nB\n\nA->B\n' > lossy.txt
    status=0
    "$tool" check --require lossless lossy.txt >stdout 2>stderr || status=$?
    [[ $status -eq 1 && ! -s stderr ]] || fail "status $status, stderr $(cat stderr)"
    grep -q "^lossless: fails: " stdout || fail "$(cat stdout)" ;;
  *) fail "unknown scenario" ;;
esac
