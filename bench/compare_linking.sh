#!/usr/bin/env bash
# bench/compare_linking.sh [--runs N] [BUILD_DIR]: whole-run medians of the static programs in
# BUILD_DIR (default build) against dynamically linked ones built beside it, runs interleaved so
# that load hits both alike: fdpreserv on the textbook input (where start-up dominates) and on the
# wide input, fdexplain on a one-line input and on the textbook input.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=300
if [[ ${1:-} == --runs ]]; then
  runs=$2
  shift 2
fi
build=${1:-build}
dynamic=$build/dynamic-link
cmake -S . -B "$dynamic" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFDPRESERV_STATIC=OFF >/dev/null
cmake --build "$dynamic" --target fdpreserv fdexplain >/dev/null
for program in fdpreserv fdexplain; do
  if ldd "$build/$program" >/dev/null 2>&1; then
    echo "$build/$program is linked dynamically: configure $build with FDPRESERV_STATIC=ON" >&2
    exit 2
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/fdp_generate" textbook 2 >"$work/textbook.txt"
"$build/bench/fdp_generate" wide 2 >"$work/wide.txt"
printf 'A,B\n' >"$work/one-line.txt"
python3 - "$build" "$dynamic" "$work" "$runs" <<'PY'
import statistics, subprocess, sys
build, dynamic, work, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
def run(tool, path, program):
    args = [path, "/dev/null"] if program == "fdpreserv" else [path]
    out = subprocess.run([f"{build}/bench/fdp_time_run", "60", tool, *args],
                         capture_output=True, text=True).stdout.split()
    return int(out[1])
print(f"| program | input | static median | dynamic median | dynamic/static | runs each |")
print("|---|---|---|---|---|---|")
for program, name, count in (("fdpreserv", "textbook", runs), ("fdpreserv", "wide", 9),
                             ("fdexplain", "one-line", runs), ("fdexplain", "textbook", runs)):
    path = f"{work}/{name}.txt"
    static, dyn = [], []
    for _ in range(count):
        static.append(run(f"{build}/{program}", path, program))
        dyn.append(run(f"{dynamic}/{program}", path, program))
    s, d = statistics.median(static), statistics.median(dyn)
    print(f"| {program} | {name} | {s / 1000:.2f} ms | {d / 1000:.2f} ms | {d / s:.2f}x | {count} |")
PY
