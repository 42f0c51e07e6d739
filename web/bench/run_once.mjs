// One whole run of the WebAssembly build as a process, like a run of the native program:
// node web/bench/run_once.mjs report|explanation INFILE OUTFILE
// With `start` in place of the task it only starts node and instantiates the module.
import { readFileSync, writeFileSync } from 'node:fs';

import { loadCore } from '../tests/core_in_node.mjs';

const [what, input, output] = process.argv.slice(2);
const core = await loadCore();
if (what === 'start') process.exit(0);
const task = what === 'report' ? core.Task.report : core.Task.explanationJson;
const result = core.run(task, readFileSync(input));
if (!result.ok) {
  console.error('out of memory');
  process.exit(3);
}
writeFileSync(output, result.bytes);
