#!/usr/bin/env bash
# Misuse and failure scenarios: each checks the exit status, the exact standard error and what
# must not happen to the files involved.
set -euo pipefail
tool=$(realpath "$1") scenario=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "$scenario: $*"; exit 1; }

# expect STATUS STDERR -- ARGS...: runs the tool and checks its status and standard error.
expect() {
  local want_status=$1 want_stderr=$2
  shift 3
  local status=0
  "$tool" "$@" >stdout 2>stderr || status=$?
  [[ $status -eq $want_status ]] || fail "exit status $status, expected $want_status"
  printf '%s\n' "$want_stderr" | cmp -s - stderr || fail "standard error was: $(cat stderr)"
  [[ ! -s stdout ]] || fail "standard output was: $(cat stdout)"
  rm -f stdout stderr
}

nothing_created() { [[ -z $(ls -A) ]] || fail "files were created: $(ls -A)"; }

usage="usage: fdpreserv.exe infile.txt outfile.txt"
sample() { printf 'A,B\n\nA->B\n' > "$1"; }

case $scenario in
  no_arguments)    expect 255 "$usage" --; nothing_created ;;
  one_argument)    expect 255 "$usage" -- in.txt; nothing_created ;;
  three_arguments) expect 255 "$usage" -- in.txt out.txt extra.txt; nothing_created ;;
  missing_input)
    expect 254 "cannot open this file: missing.txt" -- missing.txt out.txt
    nothing_created
    printf 'keep' > out.txt
    expect 254 "cannot open this file: missing.txt" -- missing.txt out.txt
    [[ $(cat out.txt) == keep ]] || fail "existing output was truncated" ;;
  output_in_missing_directory)
    sample in.txt
    expect 254 "cannot open this file: no/such/dir/out.txt" -- in.txt no/such/dir/out.txt ;;
  output_is_directory)
    sample in.txt; mkdir out
    expect 254 "cannot open this file: out" -- in.txt out ;;
  input_is_directory)
    mkdir in
    expect 254 "cannot open this file: in" -- in out.txt
    [[ ! -e out.txt ]] || fail "output was created"
    printf 'keep' > out.txt
    expect 254 "cannot open this file: in" -- in out.txt
    [[ $(cat out.txt) == keep ]] || fail "existing output was truncated" ;;
  same_file)
    sample in.txt; cp in.txt original
    expect 254 "input and output are the same file: in.txt" -- in.txt in.txt
    ln -s in.txt link.txt
    expect 254 "input and output are the same file: link.txt" -- in.txt link.txt
    ln in.txt hard.txt
    expect 254 "input and output are the same file: ./hard.txt" -- link.txt ./hard.txt
    cmp -s in.txt original || fail "input was changed" ;;
  write_error)
    sample in.txt
    expect 253 "cannot write this file: /dev/full" -- in.txt /dev/full ;;
  read_error)
    # Reading the start of a process's own memory fails with an I/O error.
    expect 253 "cannot read this file: /proc/self/mem" -- /proc/self/mem out.txt
    ! grep -q fuggosegorzo out.txt || fail "a verdict was written after a read error" ;;
  verdict_cut_short)
    # A file size limit of 1024 bytes lets the verdict through all but its line feed; the
    # short write must not leave "fuggosegorzo" in a failed report.
    { head -c 1009 /dev/zero | tr '\0' a; echo; } > in.txt
    status=0
    (ulimit -f 1; trap '' XFSZ; exec "$tool" in.txt out.txt) >stdout 2>stderr || status=$?
    [[ $status -eq 253 ]] || fail "exit status $status, expected 253 ($(cat stderr))"
    printf 'cannot write this file: out.txt\n' | cmp -s - stderr ||
      fail "standard error was: $(cat stderr)"
    ! grep -q fuggosegorzo out.txt || fail "a verdict was left after a failed write"
    [[ $(stat -c %s out.txt) -eq 1012 ]] || fail "report holds $(stat -c %s out.txt) bytes, not 1012" ;;
  standard_streams)
    status=0
    printf 'B,A\n\nA->B\n' | "$tool" /dev/stdin /dev/stdout >stdout 2>stderr || status=$?
    [[ $status -eq 0 && ! -s stderr ]] || fail "status $status, stderr $(cat stderr)"
    printf 'A,B\n\nA->B\n\nfuggosegorzo\n' | cmp -s - stdout || fail "report was: $(cat stdout)" ;;
  out_of_memory)
    # Two million distinct names on one line need far more than the address space allowed here.
    awk 'BEGIN { for (i = 0; i < 2000000; i++) printf "attribute%d,", i; print "" }' > in.txt
    status=0
    (ulimit -v 60000; exec "$tool" in.txt out.txt) >stdout 2>stderr || status=$?
    [[ $status -eq 253 ]] || fail "exit status $status, expected 253 ($(cat stderr))"
    printf 'out of memory\n' | cmp -s - stderr || fail "standard error was: $(cat stderr)"
    ! grep -q fuggosegorzo out.txt || fail "a verdict was written after running out of memory" ;;
  *) fail "unknown scenario" ;;
esac
