# Sourced by the scenario scripts, after they set `tool` and `scenario`: a scratch directory as
# the working directory, removed on exit, and the checks they share.

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "$scenario: $*"; exit 1; }

# expect STATUS STDERR -- ARGS...: runs the tool and checks its exit status, its exact standard
# error and an empty standard output (left in the files stdout and stderr).
expect() {
  local want_status=$1 want_stderr=$2
  shift 3
  local status=0
  "$tool" "$@" >stdout 2>stderr || status=$?
  [[ $status -eq $want_status ]] || fail "$*: exit status $status, expected $want_status"
  printf '%s\n' "$want_stderr" | cmp -s - stderr || fail "$*: standard error was: $(cat stderr)"
  [[ ! -s stdout ]] || fail "$*: standard output was: $(cat stdout)"
}

# expect_output STATUS STDOUT STDERR -- ARGS...: as expect, with the exact standard output; an
# empty STDOUT or STDERR stands for nothing written there.
expect_output() {
  local want_status=$1 want_stdout=$2 want_stderr=$3
  shift 4
  local status=0
  "$tool" "$@" >stdout 2>stderr || status=$?
  [[ $status -eq $want_status ]] || fail "$*: exit status $status, expected $want_status"
  same_as "$want_stdout" stdout || fail "$*: standard output was: $(cat stdout)"
  same_as "$want_stderr" stderr || fail "$*: standard error was: $(cat stderr)"
}

# same_as TEXT FILE: the file holds TEXT and a line feed, or nothing when TEXT is empty.
same_as() {
  if [[ -z $1 ]]; then [[ ! -s $2 ]]; else printf '%s\n' "$1" | cmp -s - "$2"; fi
}
