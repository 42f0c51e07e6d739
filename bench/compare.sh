#!/usr/bin/env bash
# compare.sh [--quick] [--runs N] [--timeout S] [BUILD_DIR]
#
# Times whole runs of BUILD_DIR/fdpreserv against the slow reference program (and other yardsticks)
# on the same generated files, side by side in one run, and prints a Markdown table. Builds
# nothing: build first (cmake --build BUILD_DIR). BUILD_DIR defaults to build.
#
#   --quick      skip every reference run that takes more than a few seconds (CI smoke use)
#   --runs N     runs per measurement, median reported (default 5); a measurement stops early
#                once its runs add up to more than 10 s, so slow programs run once or twice
#   --timeout S  a run longer than S seconds is stopped and reported as "> S s" (default 120,
#                20 with --quick)
#
# Wall time and the program's own peak RSS come from fdp_time_run, which starts each program
# directly, so no wrapper's start-up lands in the millisecond rows. Every report is checked:
# ours must give the family's known verdict and, where the reference ran the test too, the same
# bytes.
set -euo pipefail

quick=0 runs=5 timeout='' build=build
while (($#)); do
  case $1 in
    --quick) quick=1 ;;
    --runs) runs=$2; shift ;;
    --timeout) timeout=$2; shift ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) build=$1 ;;
  esac
  shift
done
timeout=${timeout:-$( ((quick)) && echo 20 || echo 120)}

tool=$build/fdpreserv
reference=$build/fdpreserv_reference
generate=$build/bench/fdp_generate
split=$build/bench/fdp_split_baseline
timer=$build/bench/fdp_time_run
for program in "$tool" "$reference" "$generate" "$split" "$timer"; do
  [[ -x $program ]] || { echo "missing $program: build first (cmake --build $build)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
budget=10  # seconds of runs after which a measurement stops early

# measure MAXRUNS COMMAND...: sets median_us (empty when no run finished), peak_kb, status_text.
measure() {
  local max=$1; shift
  local times=() peak=0 spent=0 i status elapsed kb
  status_text=ok median_us='' peak_kb=''
  for ((i = 0; i < max; i++)); do
    status=0
    read -r status elapsed kb < <("$timer" "$timeout" "$@" 2>"$work/stderr")
    if ((status == 124)); then status_text=timeout; break; fi
    if ((status != 0)); then status_text="failed ($status)"; break; fi
    times+=("$elapsed")
    ((kb > peak)) && peak=$kb
    spent=$((spent + elapsed))
    ((spent > budget * 1000000)) && break
  done
  [[ $status_text == ok && ${#times[@]} -gt 0 ]] || return 0
  local sorted; mapfile -t sorted < <(printf '%s\n' "${times[@]}" | sort -n)
  local n=${#sorted[@]}
  if ((n % 2)); then
    median_us=${sorted[n / 2]}
  else
    median_us=$(((sorted[n / 2 - 1] + sorted[n / 2]) / 2))
  fi
  peak_kb=$peak
  runs_done=$n
}

seconds() {  # microseconds as a readable duration
  awk -v us="$1" 'BEGIN {
    if (us < 1000000) printf "%.1f ms", us / 1000; else printf "%.2f s", us / 1000000 }'
}
bytes() {
  awk -v b="$1" 'BEGIN {
    if (b >= 1048576) printf "%.1f MB", b / 1048576
    else if (b >= 1024) printf "%.1f KB", b / 1024
    else printf "%d B", b }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf (a / b >= 10 ? "%.0fx" : "%.2fx"), a / b }'; }

# time_cell: the text for the last measurement.
time_cell() {
  case $status_text in
    ok) echo "$(seconds "$median_us") ($runs_done)" ;;
    timeout) echo "> $timeout s" ;;
    *) echo "$status_text" ;;
  esac
}

declare -A ours_us  # family/size -> our median, for the growth lines
notes=()

# row FAMILY SIZE GENERATOR_ARGS EXPECTED_VERDICT THEIRS THEIR_RUNS
#   THEIRS: reference, no-test, skip, or skipped:<why>
row() {
  local family=$1 size=$2 args=$3 verdict=$4 theirs=$5 their_runs=$6
  local file=$work/input.txt
  # shellcheck disable=SC2086
  "$generate" $args >"$file"
  local file_size; file_size=$(stat -c %s "$file")

  local ours_cell peak_cell="" per_file="" check=""
  measure "$runs" "$tool" "$file" "$work/ours"
  ours_cell=$(time_cell)
  local ours=$median_us
  if [[ -n $ours ]]; then
    ours_us[$family/$size]=$ours
    peak_cell=$(bytes $((peak_kb * 1024)))
    per_file=$(awk -v p="$peak_kb" -v f="$file_size" 'BEGIN { printf "%.1f", p * 1024 / f }')
    if [[ $(tail -n 1 "$work/ours") == "$verdict" ]]; then check=ok; else check="WRONG VERDICT"; fi
  fi

  local with="" their_cell="" ratio_cell=""
  case $theirs in
    reference | no-test)
      case $theirs in
        reference)
          with="reference"
          measure "$their_runs" "$reference" "$file" "$work/theirs" ;;
        no-test)
          with="reference --no-test (read and echo)"
          measure "$their_runs" "$reference" --no-test "$file" "$work/theirs" ;;
        baseline)
      esac
      their_cell=$(time_cell)
      if [[ -n $median_us && -n $ours ]]; then ratio_cell=$(ratio "$median_us" "$ours"); fi
      if [[ $theirs == reference && -n $median_us && -n $ours ]] &&
         ! cmp -s "$work/ours" "$work/theirs"; then
        check="REPORTS DIFFER"
      fi
      if [[ $theirs == no-test && -n $median_us && -n $ours ]] &&
         ! head -n -1 "$work/ours" | cmp -s - "$work/theirs"; then
        check="REPORTS DIFFER"
      fi ;;
    skipped:*) with="reference"; their_cell="skipped (${theirs#skipped:})" ;;
    *) with="—"; their_cell="—" ;;
  esac
  echo "| $family | $size | $ours_cell | $with | $their_cell | $ratio_cell | $peak_cell |" \
       "$(bytes "$file_size") | $per_file | $check |"
}

# growth FAMILY FROM TO LIMIT: one line on how our time grows between two sizes.
growth() {
  local from=${ours_us[$1/$2]:-} to=${ours_us[$1/$3]:-}
  if [[ -n $from && -n $to ]]; then
    notes+=("$1 growth $2 → $3: $(ratio "$to" "$from") (target ≤ $4x)")
  else
    notes+=("$1 growth $2 → $3: not measured (a run timed out or was skipped; target ≤ $4x)")
  fi
}

# big FAMILY SIZE ARGS VERDICT [NEEDS]: ours only; not run when the run NEEDS (family/size)
# did not finish, since this one would take longer.
big() {
  if [[ -n ${5:-} && -z ${ours_us[$5]:-} ]]; then
    echo "| $1 | $2 | not run ($5 did not finish) | — | — | | | | | |"
    return
  fi
  row "$1" "$2" "$3" "$4" skip 0
}

slow_reference() { if ((quick)); then echo "skipped:--quick"; else echo reference; fi; }

preserved=fuggosegorzo
lost="nem fuggosegorzo"

echo "# fdpreserv against the reference, whole runs"
echo
echo "$(nproc) cores; $(uname -sm); $(date -u +%Y-%m-%d); runs per cell at most $runs (count in brackets), timeout $timeout s$( ((quick)) && echo "; --quick")."
echo
echo "| family | size | ours median | compared with | their median | ratio (theirs/ours) | our peak RSS | file size | peak/file | check |"
echo "|---|---|---|---|---|---|---|---|---|---|"

# Small inputs against the slow reference, which must write the same report.
row cycle 60 "cycle 60" "$preserved" "$(slow_reference)" 2
row "cycle lost" 60 "cycle 60 --lost" "$lost" "$(slow_reference)" 2
row hub 40 "hub 40" "$preserved" "$(slow_reference)" 2
row embedded 1000 "embedded 1000" "$preserved" "$(slow_reference)" 1
row "embedded lost" 1000 "embedded 1000 --lost" "$lost" "$(slow_reference)" 1

# Every family at three sizes about 4x apart, the middle one about 1 MB: that one against the
# reference's reading and echo of the same file, the step to the largest for the growth.
# family_rows FAMILY SMALL MIDDLE LARGE
family_rows() {
  big "$1" "$2" "$1 $2" "$preserved"
  row "$1" "$3" "$1 $3" "$preserved" no-test "$runs"
  big "$1" "$4" "$1 $4" "$preserved" "$1/$3"
  growth "$1" "$3" "$4" 6
}
family_rows cycle 9000 36000 144000
big "cycle lost" 36000 "cycle 36000 --lost" "$lost"
family_rows hub 8000 32000 128000
big "hub lost" 32000 "hub 32000 --lost" "$lost"
family_rows hubq 5000 20000 80000
family_rows shared2 30000 120000 480000
family_rows chainend 6000 24000 96000
family_rows cycleskip 6000 24000 96000
family_rows hubback 5250 21000 84000
family_rows fan 6000 24000 96000
family_rows skip2 9000 36000 144000
family_rows window 1600 6400 25600
family_rows embedded 13750 55000 220000

row wide 100000 "wide 2" "$preserved" no-test "$runs"
# The floor: only reading the same file and splitting it into names.
"$generate" wide 2 >"$work/input.txt"
measure "$runs" "$split" "$work/input.txt"
baseline_ratio=""
if [[ -n $median_us && -n ${ours_us[wide/100000]:-} ]]; then
  baseline_ratio=$(ratio "$median_us" "${ours_us[wide/100000]}")
fi
echo "| wide | 100000 | (as above) | read and split only | $(time_cell) | $baseline_ratio | |" \
     "$(bytes "$(stat -c %s "$work/input.txt")") | | |"

# Start-up: many runs of each, interleaved.
"$generate" textbook 2 >"$work/textbook.txt"
tool_times=() true_times=()
for ((i = 0; i < 200; i++)); do
  read -r _ elapsed _ < <("$timer" 10 "$tool" "$work/textbook.txt" "$work/ours")
  tool_times+=("$elapsed")
  read -r _ elapsed _ < <("$timer" 10 /bin/true "$work/textbook.txt" "$work/ours.true")
  true_times+=("$elapsed")
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
tool_median=$(median "${tool_times[@]}")
true_median=$(median "${true_times[@]}")
check=ok
[[ $(tail -n 1 "$work/ours") == "$preserved" ]] || check="WRONG VERDICT"
echo "| textbook | $(wc -l <"$work/textbook.txt") lines | $(seconds "$tool_median") (200) | /bin/true |" \
     "$(seconds "$true_median") (200) | +$(awk -v a="$tool_median" -v b="$true_median" \
     'BEGIN { printf "%.2f ms", (a - b) / 1000 }') | | $(bytes "$(stat -c %s "$work/textbook.txt")") | | $check |"

echo
for note in "${notes[@]}"; do echo "- $note"; done
echo "- Middle sizes are about 1 MB; their ratio is the reference's reading and echo over our whole run (target ≥ 0.5x: ours at most twice theirs)."
echo "- hubq N: the hub with N queries B,AN,Dj->A1; shared2 N: N copies of one schema and one dependency; chainend N: a chain with a shortcut from every name to its end; cycleskip N: a cycle with skips by two."
echo "- hubback N: the hub with backward shortcuts B,Ai+2->Ai; fan N: a star K,Ai with Ai->Ai+1; skip2 N: an odd cycle of jumps over one name, no dependency inside a schema; window N: every run of ten names of a chain, twice, derives the name two further."
echo "- embedded: random schemas of 10 names from a pool of 1,000, 100 schemas, dependencies inside one schema each (seed 1)."
echo "- wide: 100,000 dependencies over 10,000 schemas of 30 names (seed 1); its rows compare our whole run with a run that only reads and echoes, and with one that only reads and splits."
echo "- Lost rows end in one dependency whose right side only a schema of its own holds."
