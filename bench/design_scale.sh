#!/usr/bin/env bash
# design_scale.sh [--runs N] [--only FAMILY] BASE_BUILD NEW_BUILD
#
# fddesign's cover, synthesize and keys on the cover families (and the wide one) at three sizes,
# the two builds side by side through bench/ab.sh, beside fdpreserv on the same file. One
# Markdown row per family, size and command: both medians, new/base, the new build's growth from
# the size before (each size is about 4x the input of the one before) and its ratio to fdpreserv.
# Only runs that decide in both builds are timed: synthesize --bcnf runs out of its budget on the
# pairs; on cv-deep-derived 6400 U's split runs out of it and the 3NF one stands, in every build
# since the deep splits were made incremental.
set -euo pipefail

runs=3 only=
while (($#)); do
  case $1 in
    --runs) runs=$2; shift ;;
    --only) only=$2; shift ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
  shift
done
(($# == 2)) || { sed -n '2,10p' "$0" >&2; exit 2; }
base=$1 new=$2
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# family: sizes | commands
families=(
  "cv-pairs:2000 8000 32000:keys|cover|synthesize --3nf"
  "cv-lost-chain:2000 8000 32000:cover|synthesize --3nf"
  "cv-grid:40 80 160:cover|synthesize --3nf"
  "cv-redundant:2000 8000 32000:cover|synthesize --3nf"
  "cv-extraneous:2000 8000 32000:cover|synthesize --3nf"
  "cv-deep-split:400 1600 6400:synthesize --bcnf"
  "unrelated:1000 4000 16000:synthesize --bcnf"
  "scaled-wide:6250 25000 100000:keys|cover|synthesize --3nf"
  "cv-layers:100 400 1600:cover|synthesize --3nf"
  "cv-grid-gated:40 80 160:cover|synthesize --3nf"
  "cv-deep-derived:400 1600 6400:synthesize --bcnf"
)

# The medians in ms of one ab.sh row: A and B.
medians() { awk -F'|' 'NR == 3 { a = $3; b = $4; sub(/ ms.*/, "", a); sub(/ ms.*/, "", b);
  gsub(/ /, "", a); gsub(/ /, "", b); print a, b }'; }

echo "| family | size | input | command | base | new | new/base | new growth | new/fdpreserv |"
echo "|---|---|---|---|---|---|---|---|---|"
for entry in "${families[@]}"; do
  IFS=: read -r family sizes commands <<<"$entry"
  [[ -n $only && $family != "$only" ]] && continue
  IFS='|' read -ra list <<<"$commands"
  declare -A previous=()
  for size in $sizes; do
    file=$work/$family-$size
    "$new/bench/fdp_design_generate" "$family" "$size" >"$file"
    kb=$(( $(wc -c <"$file") / 1024 ))
    read -r _ fdp < <(bash "$here/ab.sh" --runs "$runs" --timer "$new/bench/fdp_time_run" \
      "$base/fdpreserv" "$new/fdpreserv" "$file" | medians)
    for command in "${list[@]}"; do
      read -r a b < <(bash "$here/ab.sh" --runs "$runs" --timer "$new/bench/fdp_time_run" \
        --stdout "$command" "$base/fddesign" "$new/fddesign" "$file" | medians)
      awk -v f="$family" -v s="$size" -v kb="$kb" -v c="$command" -v a="$a" -v b="$b" \
          -v p="${previous[$command]:-}" -v fdp="$fdp" 'BEGIN {
        growth = (p == "" || p == 0) ? "" : sprintf("%.1fx", b / p)
        ratio = fdp > 0 ? sprintf("%.0fx", b / fdp) : ""
        printf "| %s | %s | %d KB | %s | %.1f ms | %.1f ms | %.2f | %s | %s (%.1f ms) |\n",
               f, s, kb, c, a, b, b / a, growth, ratio, fdp }'
      previous[$command]=$b
    done
  done
  unset previous
done
