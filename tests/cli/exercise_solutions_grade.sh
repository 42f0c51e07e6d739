#!/usr/bin/env bash
# Every exercise's own solution, split off with --exercise-only, --solution-only and --start-only,
# earns full marks from fddesign grade, for many seeds and sizes of every kind grade takes; and
# the text is the two parts joined by the separator lines.
set -euo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
kinds=$("$tool" grade --help | sed -n 's/.*KIND.*one of \(.*\)/\1/p' | tr -d ',')
[[ -n $kinds ]] || { echo "no grade kinds in the help"; exit 1; }
count=0
for kind in $kinds; do
  for size in 4 6 9; do
    for seed in $(seq 0 24); do
      args=(exercise "$kind" --seed "$seed" --size "$size")
      "$tool" "${args[@]}" --exercise-only >"$work/exercise.txt"
      "$tool" "${args[@]}" --solution-only >"$work/answer.txt"
      names=()
      if [[ $kind == closure ]]; then names=("$("$tool" "${args[@]}" --start-only)"); fi
      if ! "$tool" grade "$kind" "$work/exercise.txt" "$work/answer.txt" "${names[@]}" \
        >"$work/grade.txt"; then
        echo "${args[*]}: the solution is not graded right:"
        cat "$work/grade.txt"
        exit 1
      fi
      grep -qx 'verdict: right' "$work/grade.txt"
      "$tool" "${args[@]}" >"$work/both.txt"
      {
        cat "$work/exercise.txt"
        [[ $kind == closure ]] && echo "--- start: ${names[0]}"
        echo "--- solution"
        cat "$work/answer.txt"
      } | cmp -s - "$work/both.txt" || { echo "${args[*]}: the text is not its parts"; exit 1; }
      count=$((count + 1))
    done
  done
done
echo "$count solutions graded right"
