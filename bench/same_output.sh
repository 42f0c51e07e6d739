#!/usr/bin/env bash
# same_output.sh OLD_BUILD NEW_BUILD FILE...
#
# Runs fdpreserv, fdexplain (text and --json) and every fddesign command (text and --json) of two
# builds on the same inputs and compares standard output, standard error, exit status and the
# report file. Prints one line per command with how many runs were the same, then each run that
# differed. Made for refactoring: a change that must keep every byte shows no difference.
set -uo pipefail
(($# >= 3)) || { sed -n '2,7p' "$0" >&2; exit 2; }
old=$1 new=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A same differ
commands=(fdpreserv "fdexplain" "fdexplain --json" "fddesign keys" "fddesign cover"
  "fddesign normal-forms" "fddesign synthesize --3nf" "fddesign synthesize --bcnf"
  "fddesign check --require preserving,lossless,2nf,3nf,bcnf" "fddesign closure")
json_too=("fddesign keys" "fddesign cover" "fddesign normal-forms" "fddesign synthesize --3nf"
  "fddesign synthesize --bcnf" "fddesign check --require preserving,lossless,2nf,3nf,bcnf"
  "fddesign closure")
for c in "${json_too[@]}"; do commands+=("$c --json"); done

run() { # BUILD COMMAND FILE OUT
  local build=$1 command=$2 file=$3 out=$4
  read -ra words <<<"$command"
  local program=${words[0]}
  local args=("${words[@]:1}")
  if [[ $program == fdpreserv ]]; then
    timeout 120 "$build/fdpreserv" "$file" "$out.report" >"$out.stdout" 2>"$out.stderr"
  elif [[ ${words[1]:-} == closure ]]; then
    # The first schema line's names, as a closure's start.
    local start
    start=$(head -n 1 "$file" | cut -c1-200)
    timeout 120 "$build/$program" "${args[@]}" "$file" "$start" >"$out.stdout" 2>"$out.stderr"
  else
    timeout 120 "$build/$program" "${args[@]}" "$file" >"$out.stdout" 2>"$out.stderr"
  fi
  echo $? >"$out.status"
}

for file in "$@"; do
  for command in "${commands[@]}"; do
    rm -f "$work"/a.* "$work"/b.*
    run "$old" "$command" "$file" "$work/a"
    run "$new" "$command" "$file" "$work/b"
    if cmp -s "$work/a.stdout" "$work/b.stdout" && cmp -s "$work/a.stderr" "$work/b.stderr" &&
      cmp -s "$work/a.status" "$work/b.status" &&
      { [[ ! -e $work/a.report ]] || cmp -s "$work/a.report" "$work/b.report"; }; then
      same[$command]=$((${same[$command]:-0} + 1))
    else
      differ[$command]=$((${differ[$command]:-0} + 1))
      echo "differs: $command $file" >>"$work/differences"
    fi
  done
done
for command in "${commands[@]}"; do
  echo "$command: ${same[$command]:-0} same, ${differ[$command]:-0} different"
done
[[ -e $work/differences ]] && cat "$work/differences"
exit 0
