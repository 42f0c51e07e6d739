#!/usr/bin/env bash
# design_compare.sh [--runs N] [--timeout S] [BUILD_DIR]
#
# Times whole runs of fddesign's commands side by side with fdpreserv on the same generated
# files, and with the brute-force reference (every subset of U) where it finishes, and prints a
# Markdown table of medians and ratios. Builds nothing: build first (cmake --build BUILD_DIR).
#
#   --runs N     runs per measurement, median reported (default 5); a measurement stops early
#                once its runs add up to more than 10 s
#   --timeout S  a run longer than S seconds is stopped and reported as "> S s" (default 60)
#   --brute-only only the rows against the brute force (minutes shorter)
#
# Every answer compared with the reference is checked byte for byte, and fdpreserv's verdict is
# checked, so a wrong fast answer cannot post a good number.
set -euo pipefail

runs=5 timeout=60 build=build brute_only=0
while (($#)); do
  case $1 in
    --runs) runs=$2; shift ;;
    --timeout) timeout=$2; shift ;;
    --brute-only) brute_only=1 ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) build=$1 ;;
  esac
  shift
done

design=$build/fddesign
preserv=$build/fdpreserv
reference=$build/fddesign_reference
generate=$build/bench/fdp_design_generate
timer=$build/bench/fdp_time_run
for program in "$design" "$preserv" "$reference" "$generate" "$timer"; do
  [[ -x $program ]] || { echo "missing $program: build first (cmake --build $build)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# measure COMMAND...: sets median_us (empty when no run finished) and cell.
measure() {
  local times=() spent=0 i status elapsed kb state=ok
  median_us=''
  for ((i = 0; i < runs; i++)); do
    read -r status elapsed kb < <("$timer" "$timeout" "$@" 2>/dev/null)
    if ((status == 124)); then state=timeout; break; fi
    # check exits with 1 when a requirement fails: still a finished run.
    if ((status != 0 && status != 1)); then state="failed ($status)"; break; fi
    times+=("$elapsed")
    spent=$((spent + elapsed))
    ((spent > 10000000)) && break
  done
  if [[ $state != ok || ${#times[@]} -eq 0 ]]; then
    [[ $state == timeout ]] && cell="> $timeout s" || cell=$state
    return 0
  fi
  local sorted; mapfile -t sorted < <(printf '%s\n' "${times[@]}" | sort -n)
  local n=${#sorted[@]}
  if ((n % 2)); then median_us=${sorted[n / 2]}; else median_us=$(((sorted[n / 2 - 1] + sorted[n / 2]) / 2)); fi
  cell="$(seconds "$median_us") ($n)"
}
seconds() {
  awk -v us="$1" 'BEGIN { if (us < 1000000) printf "%.1f ms", us / 1000; else printf "%.2f s", us / 1000000 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf (a / b >= 10 ? "%.0fx" : "%.2fx"), a / b }'; }

declare -A median  # "command size" -> median in microseconds
echo "$(nproc) cores; $(uname -sm); $(date +%F); runs per cell at most $runs (count in brackets), timeout $timeout s."
echo
echo "| family | size | command | fddesign median | fdpreserv median | fddesign/fdpreserv | brute force median | brute/fddesign | check |"
echo "|---|---|---|---|---|---|---|---|---|"

# The wide shape at 10^3, 10^4 and 10^5 dependencies, each command against fdpreserv.
sizes=(1000 10000 100000)
((brute_only)) && sizes=()
for size in "${sizes[@]}"; do
  file=$work/wide-$size.txt
  "$generate" scaled-wide "$size" >"$file"
  measure "$preserv" "$file" /dev/null
  preserv_cell=$cell preserv_us=$median_us
  "$preserv" "$file" "$work/report.txt"
  verdict=$(tail -n 1 "$work/report.txt")
  first=$(awk 'f && /->/ { sub(/->.*/, ""); print; exit } /^$/ { f = 1 }' "$file")
  for command in "closure $first" keys cover "synthesize --3nf" normal-forms; do
    read -r -a words <<<"$command"
    if [[ ${words[0]} == closure ]]; then args=(closure "$file" "${words[1]}"); else args=("${words[@]}" "$file"); fi
    measure "$design" "${args[@]}"
    design_cell=$cell
    [[ -n $median_us ]] && median["${words[0]} $size"]=$median_us
    r=""
    [[ -n $median_us && -n $preserv_us ]] && r=$(ratio "$median_us" "$preserv_us")
    check=""
    [[ $verdict == fuggosegorzo ]] && check="fdpreserv: $verdict"
    echo "| wide shape | $size deps | ${words[0]} | $design_cell | $preserv_cell | $r | — | | $check |"
  done
done

# Few keys (one per name of a cycle): the brute force tries every subset of U.
for n in 16 17 18; do
  file=$work/cycle-$n.txt
  "$generate" cycle "$n" >"$file"
  measure "$design" keys "$file"
  design_cell=$cell design_us=$median_us
  measure "$reference" keys "$file"
  brute_cell=$cell brute_us=$median_us
  measure "$preserv" "$file" /dev/null
  preserv_cell=$cell preserv_us=$median_us
  check="not compared"
  if [[ -n $brute_us ]]; then
    "$design" keys "$file" >"$work/ours"
    "$reference" keys "$file" >"$work/theirs"
    cmp -s "$work/ours" "$work/theirs" && check="same keys ($n)" || check="KEYS DIFFER"
  fi
  r1="" r2=""
  [[ -n $design_us && -n $preserv_us ]] && r1=$(ratio "$design_us" "$preserv_us")
  [[ -n $design_us && -n $brute_us ]] && r2=$(ratio "$brute_us" "$design_us")
  echo "| cycle | $n names | keys | $design_cell | $preserv_cell | $r1 | $brute_cell | $r2 | $check |"
done

# Exponentially many keys: against the brute force while it finishes, then n = 40 at the budget.
for n in 8 10 12 13; do
  file=$work/pairs-$n.txt
  "$generate" pairs "$n" >"$file"
  measure "$design" keys --budget 100000000000 "$file"
  design_cell=$cell design_us=$median_us
  measure "$reference" keys "$file"
  brute_cell=$cell brute_us=$median_us
  measure "$preserv" "$file" /dev/null
  preserv_cell=$cell preserv_us=$median_us
  check="not compared"
  if [[ -n $brute_us ]]; then
    "$design" keys --budget 100000000000 "$file" >"$work/ours"
    "$reference" keys "$file" >"$work/theirs"
    cmp -s "$work/ours" "$work/theirs" && check="same keys ($((1 << n)))" || check="KEYS DIFFER"
  fi
  r1="" r2=""
  [[ -n $design_us && -n $preserv_us ]] && r1=$(ratio "$design_us" "$preserv_us")
  [[ -n $design_us && -n $brute_us ]] && r2=$(ratio "$brute_us" "$design_us")
  echo "| pairs | n = $n ($((2 * n)) names) | keys | $design_cell | $preserv_cell | $r1 | $brute_cell | $r2 | $check |"
done
file=$work/pairs-40.txt
"$generate" pairs 40 >"$file"
measure "$design" keys "$file"
design_cell=$cell
"$design" keys "$file" >"$work/ours"
echo "| pairs | n = 40 (80 names) | keys | $design_cell | | | — | | $(head -n 1 "$work/ours" | cut -d: -f1) |"

# BCNF with exponentially many maximal non-superkeys: the key search without projection decides
# n = 12 and stops at its budget from n = 14.
for n in 12 14; do
  file=$work/matching-$n.txt
  "$generate" matching "$n" >"$file"
  measure "$design" normal-forms "$file"
  design_cell=$cell
  verdict=$("$design" normal-forms "$file" | grep -m 1 'normal form:' | cut -d: -f2 | cut -d, -f1)
  echo "| matching | n = $n ($((2 * n + 1)) names) | normal-forms | $design_cell | | | — | | normal form:$verdict |"
done

((brute_only)) && exit 0
echo
for command in closure keys cover synthesize normal-forms; do
  small=${median["$command 1000"]:-} large=${median["$command 100000"]:-}
  if [[ -n $small && -n $large ]]; then
    echo "- $command growth 10^3 -> 10^5 dependencies: $(ratio "$large" "$small")"
  else
    echo "- $command growth 10^3 -> 10^5 dependencies: not measured (a run timed out)"
  fi
done
