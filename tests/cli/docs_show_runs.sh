#!/usr/bin/env bash
# Checks that every run a document shows is the program's real output: each fenced block whose
# first line is "$ fdpreserv|fdexplain|fddesign ARGS" must hold exactly the bytes that run writes
# to standard output, so no example can go stale. A document with no such block fails.
set -euo pipefail
doc=$1 bindir=$2 root=$3
cd "$root"
runs=0 failed=0
check() {
  local program=$1 args=$2 shown=$3 output
  # shellcheck disable=SC2086
  output=$("$bindir/$program" $args 2>/dev/null; echo .)
  output=${output%.}
  runs=$((runs + 1))
  if [[ $output != "$shown" ]]; then
    echo "$doc does not show this run verbatim: \$ $program $args"
    diff <(printf '%s' "$shown") <(printf '%s' "$output") || true
    failed=1
  fi
}
# outside: not in a block; first: the block's first line is next; run: inside a shown run;
# other: inside any other block.
state=outside program="" args="" shown=""
while IFS= read -r line; do
  fence=0
  if [[ $line == '```'* ]]; then fence=1; fi
  case $state in
    outside) if ((fence)); then state=first; fi ;;
    first)
      if ((fence)); then
        state=outside
      elif [[ $line =~ ^\$\ (fdpreserv|fdexplain|fddesign)\ (.+)$ ]]; then
        state=run program=${BASH_REMATCH[1]} args=${BASH_REMATCH[2]} shown=""
      else
        state=other
      fi
      ;;
    run)
      if ((fence)); then
        check "$program" "$args" "$shown"
        state=outside
      else
        shown+=$line$'\n'
      fi
      ;;
    other) if ((fence)); then state=outside; fi ;;
  esac
done <"$doc"
if ((runs == 0)); then
  echo "$doc shows no run of a program"
  exit 1
fi
if ((failed == 0)); then echo "$doc: $runs runs shown verbatim"; fi
exit "$failed"
