#!/usr/bin/env bash
# fdexplain and fdpreserv never disagree: on every golden input, fdexplain's last line (text and
# JSON verdict) is fdpreserv's verdict line, and its exit status follows it.
set -euo pipefail
explain=$1 preserv=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for input in "$@"; do
  "$preserv" "$input" "$work/report"
  verdict=$(tail -n 1 "$work/report")
  status=0
  "$explain" "$input" >"$work/text" || status=$?
  [[ $(tail -n 1 "$work/text") == "$verdict" ]] || { echo "$input: text verdict differs"; exit 1; }
  want=0
  [[ $verdict == "nem fuggosegorzo" ]] && want=1
  [[ $status -eq $want ]] || { echo "$input: exit status $status, expected $want"; exit 1; }
  "$explain" --json "$input" >"$work/json" || true
  grep -qF "\"verdict\": \"$verdict\"" "$work/json" || { echo "$input: JSON verdict differs"; exit 1; }
done
echo "checked $# inputs"
