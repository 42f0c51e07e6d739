#!/usr/bin/env bash
# Hostile inputs generated on the fly: each runs the tool under a time limit and, outside the
# sanitizers, an address-space limit proportional to the input, then checks the report exactly.
# usage: hostile_case.sh TOOL SCENARIO full|reduced
set -euo pipefail
tool=$(realpath "$1") scenario=$2 scale=$3
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/scenario_common.sh"
# size FULL REDUCED: the input size for this scale.
size() { if [[ $scale == full ]]; then echo "$1"; else echo "$2"; fi; }
repeat() { head -c "$2" /dev/zero | tr '\0' "$1"; }

# run_tool: runs on in.txt with the limits and checks status 0, empty stderr, report == expected.
run_tool() {
  local bytes limit status=0
  bytes=$(stat -c %s in.txt)
  # 400 MB for the process itself plus 25 times the input, in KiB: a failsafe against unbounded
  # growth, not a measure (ten million schema lines need about 18 times their size).
  limit=$((400 * 1024 + bytes / 1024 * 25))
  if [[ $scale == full ]]; then
    (ulimit -v "$limit"; exec timeout 120 "$tool" in.txt out.txt) 2>stderr || status=$?
  else
    # The sanitizers reserve more address space than any such limit allows.
    timeout 300 "$tool" in.txt out.txt 2>stderr || status=$?
  fi
  [[ $status -eq 0 ]] || fail "exit status $status: $(head -c 300 stderr)"
  [[ ! -s stderr ]] || fail "standard error: $(head -c 300 stderr)"
  if ! cmp -s expected out.txt; then
    cmp expected out.txt | head -c 300
    fail "report differs from the expected one"
  fi
}

case $scenario in
  nul_in_names)
    # NUL is a byte like any other: it sorts first and survives into the report.
    printf 'A\0B,\0,A\n\nA\0B->\0\n' > in.txt
    printf '\0,A,A\0B\n\nA\0B->\0\n\nfuggosegorzo\n' > expected ;;
  single_long_line)
    n=$(size 100000000 1000000)
    { repeat a "$n"; echo; } > in.txt
    { repeat a "$n"; printf '\n\n\nfuggosegorzo\n'; } > expected ;;
  million_empty_names)
    # A million empty names are one name: the schema renders as an empty line.
    n=$(size 999999 99999)
    { repeat , "$n"; echo; echo; repeat , "$n"; printf -- '->'; repeat , "$n"; echo; } > in.txt
    printf '\n\n->\n\nfuggosegorzo\n' > expected ;;
  ten_million_lines)
    # Ten million schema lines; C->A holds only through both schemas and the other two
    # dependencies.
    n=$(size 5000000 100000)
    awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) printf "B,A\nC,B\n"
                           printf "\nA->B\nB->C\nC->A\n" }' > in.txt
    awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) printf "A,B\nB,C\n"
                           printf "\nA->B\nB->C\nC->A\n\nfuggosegorzo\n" }' > expected ;;
  million_dependency_lines)
    # A million dependencies over two schemas; only the last one, A->C, is not preserved: inside
    # B,C nothing follows from B alone.
    n=$(size 500000 20000)
    awk -v n="$n" 'BEGIN { printf "B,A\nC,B\n\n"; for (i = 0; i < n; i++) printf "A->B\nC->B\n"
                           printf "A->C\n" }' > in.txt
    awk -v n="$n" 'BEGIN { printf "A,B\nB,C\n\n"; for (i = 0; i < n; i++) printf "A->B\nC->B\n"
                           printf "A->C\n\nnem fuggosegorzo\n" }' > expected ;;
  every_byte_value)
    # Names of one byte each, 1 to 255 but the line feed and the comma, given in descending
    # order; the report lists them by unsigned byte value.
    for ((b = 255; b >= 1; b--)); do
      ((b == 10 || b == 44)) && continue
      printf "\\$(printf %03o "$b")"
      ((b > 1)) && printf ','
    done > names_desc
    for ((b = 1; b <= 255; b++)); do
      ((b == 10 || b == 44)) && continue
      printf "\\$(printf %03o "$b")"
      ((b < 255)) && printf ','
    done > names_asc
    { cat names_desc; printf '\n\n\001->\377\n\377->\001\n'; } > in.txt
    { cat names_asc; printf '\n\n\001->\377\n\377->\001\n\nfuggosegorzo\n'; } > expected ;;
  no_line_feed)
    # Distinct names without any line feed: one schema, checked against an independent sort.
    n=$(size 1000000 20000)
    awk -v n="$n" 'BEGIN { for (i = n; i > 0; i--) printf "n%d%s", i * 7919 % n, (i > 1 ? "," : "") }' \
      > in.txt
    { tr , '\n' < in.txt | LC_ALL=C sort -u | paste -sd, -; printf '\n\nfuggosegorzo\n'; } \
      > expected ;;
  only_line_feeds)
    # The first line feed ends the schemas; every further one is a dependency "->".
    n=$(size 1000000 10000)
    repeat '\n' "$n" > in.txt
    { echo; awk -v n="$n" 'BEGIN { for (i = 1; i < n; i++) print "->" }'
      printf '\nfuggosegorzo\n'; } > expected ;;
  windows_line_endings)
    # The carriage returns belong to the names, so no line is empty: all of them are schemas.
    printf 'B,A\r\n\r\nA->B\r\n' > in.txt
    printf 'A\r,B\n\r\nA->B\r\n\n\nfuggosegorzo\n' > expected ;;
  byte_order_mark)
    # The mark is part of the first name, so B is not the B of the dependency.
    printf '\357\273\277B,A\n\nA->B\n' > in.txt
    printf 'A,\357\273\277B\n\nA->B\n\nnem fuggosegorzo\n' > expected ;;
  thousand_arrows)
    # The line is cut at its first arrow: the right side is one name holding 999 arrows.
    right=B
    for ((i = 0; i < 999; i++)); do right+="->B"; done
    printf 'A,B\n%s\n\nA->%s\n' "$right" "$right" > in.txt
    printf 'A,B\n%s\n\nA->%s\n\nnem fuggosegorzo\n' "$right" "$right" > expected ;;
  *) fail "unknown scenario" ;;
esac
run_tool
