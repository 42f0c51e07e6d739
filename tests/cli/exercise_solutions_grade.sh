#!/usr/bin/env bash
# Every exercise's own solution, split off with --exercise-only, --solution-only and
# --start-only, earns full marks from fddesign grade, for many seeds and sizes of each kind that
# grade takes too; the text is the parts joined by the separator lines. A decomposition's
# solution passes check's lossless and BCNF requirements and fails preserving.
set -euo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The kinds of both commands, as their help lists them.
kinds_of() { "$tool" "$1" --help | sed -n 's/.*KIND.*one of \(.*\)/\1/p' | tr -d ',' | tr ' ' '\n'; }
kinds=$(comm -12 <(kinds_of grade | sort) <(kinds_of exercise | sort))
[[ -n $kinds ]] || { echo "no kind both grade and exercise take"; exit 1; }
count=0
for kind in $kinds; do
  for size in 4 6 9; do
    for seed in $(seq 0 24); do
      args=(exercise "$kind" --seed "$seed" --size "$size")
      "$tool" "${args[@]}" --exercise-only >"$work/exercise.txt"
      "$tool" "${args[@]}" --solution-only >"$work/answer.txt"
      names=() require=()
      if [[ $kind == closure ]]; then names=("$("$tool" "${args[@]}" --start-only)"); fi
      # A decomposition's solution is the BCNF one, which loses a dependency on purpose.
      if [[ $kind == decomposition ]]; then require=(--require lossless,bcnf); fi
      if ! "$tool" grade "${require[@]}" "$kind" "$work/exercise.txt" "$work/answer.txt" \
        "${names[@]}" \
        >"$work/grade.txt"; then
        echo "${args[*]}: the solution is not graded right:"
        cat "$work/grade.txt"
        exit 1
      fi
      grep -qx 'verdict: right' "$work/grade.txt"
      # A decomposition's text also names the lost dependencies, which its answer file leaves out.
      "$tool" "${args[@]}" | { [[ $kind == decomposition ]] && grep -v '^not preserved: ' || cat; } \
        >"$work/both.txt"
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
for size in 4 6 9; do
  for seed in $(seq 0 24); do
    # The solution's schemas over the exercise's dependencies, as an input file for check.
    args=(exercise decomposition --seed "$seed" --size "$size")
    {
      "$tool" "${args[@]}" --solution-only
      echo
      "$tool" "${args[@]}" --exercise-only | sed '1,/^$/d'
    } >"$work/split.txt"
    "$tool" check --require lossless,bcnf "$work/split.txt" >/dev/null ||
      { echo "decomposition --seed $seed --size $size: not lossless and in BCNF"; exit 1; }
    status=0
    "$tool" check --require preserving "$work/split.txt" >/dev/null || status=$?
    [[ $status -eq 1 ]] ||
      { echo "decomposition --seed $seed --size $size: preserving gives status $status"; exit 1; }
  done
done
echo "$count solutions graded right"
