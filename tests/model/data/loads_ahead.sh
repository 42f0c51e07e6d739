#!/usr/bin/env bash
# loads_ahead.sh OBJDUMP LIBRARY: the table check, as compiled into LIBRARY, still loads its
# look-ups' slots ahead (three kinds: tuples, pairs, groups). GCC takes a function that does
# nothing but prefetch for one without effects and drops its calls; the verdicts stay the same,
# so only the code tells.
set -euo pipefail
count=$("$1" -d "$2" | awk '/file format/ { member = $1 } /prefetch|prfm/ && member ~ /^table_check/ { n++ }
  END { print n + 0 }')
echo "prefetch instructions in the table check: $count"
((count >= 3))
