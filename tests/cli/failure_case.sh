#!/usr/bin/env bash
# Misuse and failure scenarios: each checks the exit status, the exact standard error and what
# must not happen to the files involved.
set -euo pipefail
tool=$(realpath "$1") scenario=$2
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/scenario_common.sh"

# The files expect leaves are not the tool's.
nothing_created() {
  rm -f stdout stderr
  [[ -z $(ls -A) ]] || fail "files were created: $(ls -A)"
}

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
    # The signal stays at its default: the tool itself must keep it from ending the run.
    (ulimit -f 1; trap - XFSZ; exec "$tool" in.txt out.txt) >stdout 2>stderr || status=$?
    [[ $status -eq 253 ]] || fail "exit status $status, expected 253 ($(cat stderr))"
    printf 'cannot write this file: out.txt\n' | cmp -s - stderr ||
      fail "standard error was: $(cat stderr)"
    ! grep -q fuggosegorzo out.txt || fail "a verdict was left after a failed write"
    [[ $(stat -c %s out.txt) -eq 1012 ]] || fail "report holds $(stat -c %s out.txt) bytes, not 1012" ;;
  verdict_cut_short_after_earlier_output)
    # The same through a descriptor the shell opened, 7 bytes into the file: only the verdict
    # goes, not what came before the report.
    { head -c 1002 /dev/zero | tr '\0' a; echo; } > in.txt
    status=0
    { echo header; (ulimit -f 1; trap - XFSZ; exec "$tool" in.txt /dev/stdout) 2>stderr; } \
      >out.txt || status=$?
    [[ $status -eq 253 ]] || fail "exit status $status, expected 253 ($(cat stderr))"
    printf 'cannot write this file: /dev/stdout\n' | cmp -s - stderr ||
      fail "standard error was: $(cat stderr)"
    [[ $(head -n 1 out.txt) == header ]] || fail "the earlier output was lost"
    ! grep -q fuggosegorzo out.txt || fail "a verdict was left after a failed write"
    [[ $(stat -c %s out.txt) -eq 1012 ]] || fail "file holds $(stat -c %s out.txt) bytes, not 1012" ;;
  stdout_appended_to_a_log)
    # Opening /dev/stdout again would truncate the log the shell opened for appending.
    sample in.txt
    printf 'earlier line\n' > app.log
    "$tool" in.txt /dev/stdout >>app.log 2>stderr || fail "status $?"
    [[ ! -s stderr ]] || fail "standard error was: $(cat stderr)"
    printf 'earlier line\nA,B\n\nA->B\n\nfuggosegorzo\n' | cmp -s - app.log ||
      fail "log was: $(cat -A app.log)"
    # Standard error works the same way.
    "$tool" in.txt /dev/stderr 2>>app.log || fail "status $?"
    printf 'earlier line\nA,B\n\nA->B\n\nfuggosegorzo\nA,B\n\nA->B\n\nfuggosegorzo\n' |
      cmp -s - app.log || fail "log was: $(cat -A app.log)" ;;
  stdout_between_other_output)
    sample in.txt
    { echo header; "$tool" in.txt /dev/stdout; echo after; } >out.txt 2>stderr ||
      fail "status $?"
    [[ ! -s stderr ]] || fail "standard error was: $(cat stderr)"
    printf 'header\nA,B\n\nA->B\n\nfuggosegorzo\nafter\n' | cmp -s - out.txt ||
      fail "file was: $(cat -A out.txt)" ;;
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
