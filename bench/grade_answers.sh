#!/usr/bin/env bash
# grade_answers.sh [--rounds N] [--answers N] FDDESIGN
#
# Grades a class's answers the way a teacher does, one whole process per answer: a 10-attribute
# exercise, N answers (default 1000) to `grade cover`, a third of them right (the minimal cover,
# its lines shuffled), the others with a line dropped or a line of F added. Prints the median over
# the rounds (default 5) of the wall time for all answers, and per answer, beside as many runs of
# `cover` on the exercise. Every grade must end with status 0 (right) or 1 (wrong).
set -euo pipefail

rounds=5 answers=1000
while (($#)); do
  case $1 in
    --rounds) rounds=$2; shift ;;
    --answers) answers=$2; shift ;;
    -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
  shift
done
(($# == 1)) || { sed -n '2,9p' "$0" >&2; exit 2; }
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/exercise.txt" <<'TEXT'
A,B,C,D,E,F,G,H,I,J

A->B,C
B->D
C,D->E
E->F,A
F,G->H
H->I
I,J->G
A,G->J
J->E
D,H->C
TEXT
"$tool" cover "$work/exercise.txt" | sed -n '2,/^$/p' | sed '/^$/d' >"$work/cover.txt"
mapfile -t cover <"$work/cover.txt"
mapfile -t given < <(sed '1,/^$/d' "$work/exercise.txt")
RANDOM=7
for ((n = 0; n < answers; n++)); do
  lines=("${cover[@]}")
  case $((n % 3)) in
    1) unset "lines[$((RANDOM % ${#lines[@]}))]" ;;
    2) lines+=("${given[$((RANDOM % ${#given[@]}))]}") ;;
  esac
  printf '%s\n' "${lines[@]}" | shuf --random-source=<(yes "$n") >"$work/answer$n.txt"
done

# How many the grader finds right, before the timing.
right=0
for ((n = 0; n < answers; n++)); do
  "$tool" grade cover "$work/exercise.txt" "$work/answer$n.txt" >/dev/null && right=$((right + 1)) || true
done
echo "$right of $answers answers graded right"
# Each round also times as many runs of `cover` on the exercise alone: the cost of a process
# that reads the exercise and answers, against which grading's own cost shows.
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
totals=() plain=()
for ((r = 0; r < rounds; r++)); do
  start=$(date +%s%N)
  for ((n = 0; n < answers; n++)); do
    status=0
    "$tool" grade cover "$work/exercise.txt" "$work/answer$n.txt" >/dev/null || status=$?
    ((status <= 1)) || { echo "answer $n: exit status $status" >&2; exit 1; }
  done
  totals+=($((($(date +%s%N) - start) / 1000000)))
  start=$(date +%s%N)
  for ((n = 0; n < answers; n++)); do "$tool" cover "$work/exercise.txt" >/dev/null; done
  plain+=($((($(date +%s%N) - start) / 1000000)))
done
graded=$(median "${totals[@]}") covered=$(median "${plain[@]}")
echo "grade cover: $answers answers, median of $rounds rounds $graded ms ($((graded * 1000 / answers)) us per answer; rounds ${totals[*]})"
echo "cover alone: $answers runs, median $covered ms ($((covered * 1000 / answers)) us per run; rounds ${plain[*]})"
awk -v a="$graded" -v b="$covered" 'BEGIN { printf "ratio grade/cover: %.2f\n", a / b }'
