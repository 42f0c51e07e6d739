// Times the WebAssembly build against the native programs on generated inputs, side by side in
// one run, and prints a Markdown table of medians and ratios. Needs the native release build
// (with bench/fdp_generate) and the web build:
//   node web/bench/wasm_vs_native.mjs [--runs N]
// Columns: the native program as a whole process; the WebAssembly build as a whole node process
// (instantiating the module, reading the file, running, writing the result); each with the
// median of its start on an empty input taken off ("work"); and one call into an already warm
// module, as the page makes while the user types (input already in memory).
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { loadCore } from '../tests/core_in_node.mjs';
import { generated, nativeDir } from '../tests/native.mjs';

const runsAt = process.argv.indexOf('--runs');
const runs = runsAt === -1 ? 7 : Number(process.argv[runsAt + 1]);
const work = mkdtempSync(path.join(os.tmpdir(), 'fdp-bench-'));
const native = nativeDir();
const runOnce = path.join(import.meta.dirname, 'run_once.mjs');

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

function timedProcess(program, args) {
  const started = process.hrtime.bigint();
  const run = spawnSync(program, args, { stdio: ['ignore', 'ignore', 'pipe'] });
  const milliseconds = Number(process.hrtime.bigint() - started) / 1e6;
  // fdexplain exits with 1 when a dependency is lost; anything else is a failure.
  if (run.status !== 0 && run.status !== 1) throw new Error(`${program} failed: ${run.stderr}`);
  return milliseconds;
}

const format = (ms) => (ms >= 1000 ? `${(ms / 1000).toFixed(2)} s` : `${ms.toFixed(1)} ms`);

const core = await loadCore();
const empty = path.join(work, 'empty.txt');
writeFileSync(empty, '');
const starts = { node: [], fdpreserv: [], fdexplain: [] };
for (let r = 0; r < runs; ++r) {
  starts.node.push(timedProcess(process.execPath, [runOnce, 'start']));
  starts.fdpreserv.push(timedProcess(path.join(native, 'fdpreserv'), [empty, path.join(work, 'empty.out')]));
  starts.fdexplain.push(timedProcess(path.join(native, 'fdexplain'), ['--json', empty]));
}
const start = Object.fromEntries(Object.entries(starts).map(([k, v]) => [k, median(v)]));
const cases = [
  { family: 'cycle 10000', args: ['cycle', '10000'] },
  { family: 'wide (100,000 dependencies)', args: ['wide', '2'] },
];
const rows = [];
for (const { family, args } of cases) {
  const bytes = generated(args);
  if (!bytes) throw new Error('bench/fdp_generate is not built');
  const input = path.join(work, 'input.txt');
  writeFileSync(input, bytes);
  for (const what of ['report', 'explanation']) {
    const program = what === 'report'
      ? [path.join(native, 'fdpreserv'), [input, path.join(work, 'native.out')]]
      : [path.join(native, 'fdexplain'), ['--json', input]];
    const task = what === 'report' ? core.Task.report : core.Task.explanationJson;
    // The three results must agree before any time counts.
    const nativeOut = what === 'report'
      ? (timedProcess(...program), readFileSync(path.join(work, 'native.out')))
      : spawnSync(program[0], program[1], { maxBuffer: 1 << 30 }).stdout;
    const warmOut = core.run(task, bytes).bytes;
    timedProcess(process.execPath, [runOnce, what, input, path.join(work, 'wasm.out')]);
    if (Buffer.compare(Buffer.from(warmOut), nativeOut) !== 0 ||
        Buffer.compare(readFileSync(path.join(work, 'wasm.out')), nativeOut) !== 0) {
      throw new Error(`${family} ${what}: the WebAssembly build's bytes differ from the native program's`);
    }
    const times = { native: [], process: [], warm: [] };
    for (let r = 0; r < runs; ++r) {
      times.native.push(timedProcess(...program));
      times.process.push(timedProcess(process.execPath, [runOnce, what, input, path.join(work, 'wasm.out')]));
      const started = performance.now();
      core.run(task, bytes);
      times.warm.push(performance.now() - started);
    }
    const [n, p, w] = [median(times.native), median(times.process), median(times.warm)];
    const nativeWork = n - start[what === 'report' ? 'fdpreserv' : 'fdexplain'];
    const wasmWork = p - start.node;
    rows.push(`| ${family} | ${what === 'report' ? 'report' : 'explanation (JSON)'} | ${(bytes.length / 1e6).toFixed(1)} MB | ` +
              `${format(n)} | ${format(p)} | ${(p / n).toFixed(2)}x | ${format(nativeWork)} | ` +
              `${format(wasmWork)} | ${(wasmWork / nativeWork).toFixed(2)}x | ${format(w)} | ${(w / nativeWork).toFixed(2)}x |`);
  }
}
rmSync(work, { recursive: true, force: true });

console.log(`${os.cpus().length} cores; node ${process.version}; ${new Date().toISOString().slice(0, 10)}; ` +
            `medians of ${runs} runs each, interleaved.\n`);
console.log(`Starts on an empty input: fdpreserv ${format(start.fdpreserv)}, fdexplain ${format(start.fdexplain)}, ` +
            `node with the module instantiated ${format(start.node)}.\n`);
console.log('| input | output | size | native process | WebAssembly node process | ratio | native work | ' +
            'WebAssembly work | ratio | WebAssembly warm call | warm / native work |');
console.log('|---|---|---|---|---|---|---|---|---|---|---|');
for (const row of rows) console.log(row);
