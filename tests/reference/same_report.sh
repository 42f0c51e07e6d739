#!/usr/bin/env bash
# same_report.sh TOOL REFERENCE golden CASES_DIR | generated GENERATOR
# Runs the tool and the reference program on the same inputs and requires byte-identical reports;
# also checks that the reference's --no-test report is the full one without its verdict line.
set -euo pipefail
tool=$1 reference=$2 mode=$3 source=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

inputs=()
case $mode in
  golden) inputs=("$source"/*.in) ;;
  generated)
    # name: generator arguments. Small sizes: the reference is slow.
    while read -r name args; do
      # shellcheck disable=SC2086
      "$source" $args >"$work/$name.in"
      inputs+=("$work/$name.in")
    done <<'LIST'
cycle cycle 12
cycle_lost cycle 12 --lost
hub hub 10
hub_lost hub 10 --lost
embedded embedded 300 --seed 5
embedded_lost embedded 300 --seed 6 --lost
textbook textbook 2
LIST
    ;;
  *) echo "unknown mode $mode"; exit 2 ;;
esac

failures=0
for input in "${inputs[@]}"; do
  name=$(basename "$input" .in)
  "$tool" "$input" "$work/ours" || { echo "$name: tool exited with $?"; failures=1; continue; }
  "$reference" "$input" "$work/reference" || { echo "$name: reference exited with $?"; failures=1; continue; }
  "$reference" --no-test "$input" "$work/echo" || { echo "$name: reference --no-test exited with $?"; failures=1; continue; }
  if ! cmp -s "$work/ours" "$work/reference"; then
    echo "$name: reports differ"
    diff <(od -c "$work/reference") <(od -c "$work/ours") | head -20 || true
    failures=1
  fi
  if ! head -n -1 "$work/reference" | cmp -s - "$work/echo"; then
    echo "$name: --no-test report is not the full report without its verdict line"
    failures=1
  fi
done
echo "${#inputs[@]} inputs compared"
exit $failures
