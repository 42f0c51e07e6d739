#!/usr/bin/env bash
# The real tables of the discovery benchmark, made once as CSV in DIR (default bench/data, not
# committed): iris from R's datasets, BreastCancer and LetterRecognition from r-cran-mlbench
# (Debian), and a few of npm's vega-datasets. Installs what it needs with apt-get and npm; takes
# nothing from anywhere else.
set -euo pipefail
dir=${1:-$(dirname "$0")/data}
mkdir -p "$dir"
dir=$(realpath "$dir")
if ! command -v Rscript >/dev/null || ! Rscript -e 'library(mlbench)' >/dev/null 2>&1; then
  apt-get install -y --no-install-recommends r-base-core r-cran-mlbench >/dev/null
fi
# Missing values as empty fields, every column as its printed value, no row names.
Rscript - "$dir" <<'R'
dir <- commandArgs(trailingOnly = TRUE)[1]
library(mlbench)
data(BreastCancer)
data(LetterRecognition)
put <- function(frame, name) {
  write.csv(frame, file.path(dir, paste0(name, ".csv")), row.names = FALSE, na = "")
}
put(datasets::iris, "iris")
put(BreastCancer, "breast_cancer")
put(LetterRecognition, "letter")
R
if [[ ! -d $dir/npm/node_modules/vega-datasets ]]; then
  mkdir -p "$dir/npm"
  (cd "$dir/npm" && npm install --silent --no-audit --no-fund vega-datasets >/dev/null)
fi
data=$dir/npm/node_modules/vega-datasets/data
for name in cars weather seattle-weather movies; do
  if [[ -f $data/$name.csv ]]; then
    cp "$data/$name.csv" "$dir/vega_$name.csv"
  elif [[ -f $data/$name.json ]]; then
    # An array of flat objects: the keys of all of them, in order of first appearance.
    node -e '
      const rows = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
      const keys = [];
      for (const r of rows) for (const k of Object.keys(r)) if (!keys.includes(k)) keys.push(k);
      const cell = (v) => {
        if (v === null || v === undefined) return "";
        const s = String(v);
        return /[",\n\r]/.test(s) ? "\"" + s.replace(/"/g, "\"\"") + "\"" : s;
      };
      const out = [keys.map(cell).join(",")];
      for (const r of rows) out.push(keys.map((k) => cell(r[k])).join(","));
      process.stdout.write(out.join("\n") + "\n");
    ' "$data/$name.json" >"$dir/vega_$name.csv"
  fi
done
ls -l "$dir"/*.csv
