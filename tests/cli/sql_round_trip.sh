#!/usr/bin/env bash
# synthesize --sql reads back: for every input (text, or SQL through --from-sql) and seeded random
# ones, the CREATE TABLE statements of a 3NF and a BCNF synthesis, executed by --from-sql, give
# the schemas of the synthesis in its text form and, under their keys alone, the keys that
# normal-forms finds in them under the input's dependencies.
set -euo pipefail
fddesign=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Seeded inputs over names that need quoting: U on one schema line, then 1 to 6 dependencies.
pool=(A B C D E F G 'x y' 'a"b' $'\xc3\xa9' select '"' $'\xff' 'B C')
RANDOM=7
for seed in $(seq 1 60); do
  count=$((3 + RANDOM % 6)) start=$((RANDOM % ${#pool[@]}))
  names=()
  for ((i = 0; i < count; i++)); do names+=("${pool[(start + i) % ${#pool[@]}]}"); done
  side() {
    local text=${names[RANDOM % count]}
    ((RANDOM % 2)) && text+=",${names[RANDOM % count]}"
    printf '%s' "$text"
  }
  {
    (IFS=,; printf '%s\n\n' "${names[*]}")
    for ((d = 0; d < 1 + RANDOM % 6; d++)); do printf '%s->%s\n' "$(side)" "$(side)"; done
  } >"$work/seeded_$seed.txt"
done

shown() { LC_ALL=C grep -a -E '^(schema [0-9]+:|  keys:)' || true; }
checked=0
for input in "$@" "$work"/seeded_*.txt; do
  source=("$input")
  [[ $input == *.sql ]] && source=(--from-sql "$input")
  for form in 3nf bcnf; do
    "$fddesign" synthesize --$form "${source[@]}" >"$work/text.txt" 2>/dev/null || continue
    status=0
    "$fddesign" synthesize --$form --sql "${source[@]}" >"$work/tables.sql" 2>"$work/notes" ||
      status=$?
    if ((status != 0)); then
      # Only names that no table can hold may stop it.
      grep -q '^--sql: ' "$work/notes" || { echo "$input --$form: $(cat "$work/notes")"; exit 1; }
      continue
    fi
    grep -q '^table r[0-9]*: not every key' "$work/notes" && continue
    "$fddesign" normal-forms "$work/text.txt" 2>/dev/null | shown >"$work/wanted"
    "$fddesign" normal-forms --from-sql "$work/tables.sql" >"$work/forms" 2>"$work/notes" || {
      echo "$input --$form: the SQL does not read back: $(cat "$work/notes")"
      cat "$work/tables.sql"
      exit 1
    }
    shown <"$work/forms" >"$work/read"
    if ! cmp -s "$work/wanted" "$work/read"; then
      echo "$input --$form: the SQL reads back differently:"
      diff "$work/wanted" "$work/read" | head -20 || true
      cat "$work/tables.sql"
      exit 1
    fi
    checked=$((checked + 1))
  done
done
# Most inputs must get through, or the test checks little.
((checked >= 150)) || { echo "only $checked syntheses read back"; exit 1; }
echo "$checked syntheses read back as the same schemas and keys"
