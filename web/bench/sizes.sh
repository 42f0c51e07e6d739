#!/usr/bin/env bash
# Prints the sizes of a built site as a Markdown table, in bytes as served and compressed with
# gzip -9 (each file on its own, as a server sends it), so that the figures quoted in doc/web.md are
# measured from a build rather than remembered.
# Usage: web/bench/sizes.sh [SITE_DIR]   (default: build-web/web/site, after the web preset's build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
site=${1:-$root/build-web/web/site}
if [[ ! -f $site/fdp.wasm ]]; then
  echo "no fdp.wasm in $site: build the site first (cmake --preset web && cmake --build --preset web)" >&2
  exit 2
fi

# Prints "BYTES GZIPPED" summed over the files given.
sizes() {
  local bytes=0 gzipped=0 file
  for file in "$@"; do
    bytes=$((bytes + $(wc -c <"$file")))
    gzipped=$((gzipped + $(gzip -9 -c "$file" | wc -c)))
  done
  echo "$bytes $gzipped"
}
# 475059 -> 475,059
grouped() { sed -e ':a' -e 's/\B[0-9]\{3\}\>/,&/' -e 'ta' <<<"$1"; }
row() {
  local label=$1 bytes gzipped
  shift
  read -r bytes gzipped < <(sizes "$@")
  printf '| %s | %s | %s |\n' "$label" "$(grouped "$bytes")" "$(grouped "$gzipped")"
}

page=()
for source in "$root"/web/page/*; do
  page+=("$site/$(basename "$source")")
done
mapfile -t all < <(find "$site" -type f | sort)

echo "$(git -C "$root" describe --always --dirty) $(date -u +%F); $(em++ --version 2>/dev/null | head -n 1 || true)"
echo
echo "| files | bytes | gzip -9 |"
echo "|---|---|---|"
row "\`fdp.wasm\` (the module)" "$site/fdp.wasm"
row "\`fdp.js\` (its loader)" "$site/fdp.js"
row "the page's own files (${#page[@]})" "${page[@]}"
row "all files of the site (${#all[@]})" "${all[@]}"
