#!/usr/bin/env bash
# bench/compare_linking.sh [BUILD_DIR]: whole-run medians of the static fdpreserv in BUILD_DIR
# (default build) against a dynamically linked one built beside it, on the textbook input (where
# start-up dominates) and on the wide input, runs interleaved so that load hits both alike.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
dynamic=$build/dynamic-link
cmake -S . -B "$dynamic" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFDPRESERV_STATIC=OFF >/dev/null
cmake --build "$dynamic" --target fdpreserv >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/fdp_generate" textbook 2 >"$work/textbook.txt"
"$build/bench/fdp_generate" wide 2 >"$work/wide.txt"
python3 - "$build" "$dynamic" "$work" <<'PY'
import statistics, subprocess, sys
build, dynamic, work = sys.argv[1:]
def run(tool, path):
    out = subprocess.run([f"{build}/bench/fdp_time_run", "60", tool, path, "/dev/null"],
                         capture_output=True, text=True, check=True).stdout.split()
    return int(out[1])
print("| input | static median | dynamic median | dynamic/static |")
print("|---|---|---|---|")
for name, runs in (("textbook", 300), ("wide", 9)):
    path = f"{work}/{name}.txt"
    static, dyn = [], []
    for _ in range(runs):
        static.append(run(f"{build}/fdpreserv", path))
        dyn.append(run(f"{dynamic}/fdpreserv", path))
    s, d = statistics.median(static), statistics.median(dyn)
    print(f"| {name} | {s / 1000:.2f} ms | {d / 1000:.2f} ms | {d / s:.2f}x |")
PY
