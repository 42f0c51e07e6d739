// The memory and time of one discover in the WebAssembly build, for the page's row limit:
// node web/bench/discover_memory.mjs TABLE.csv [BUDGET]
// Prints the rows, the module's memory after the run (it only grows, so this is its peak), the
// milliseconds and the status.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

import { loadModule, siteDir } from '../tests/core_in_node.mjs';

const require = createRequire(import.meta.url);
const { coreOf } = require(path.join(siteDir(), 'core.js'));
const module = await loadModule();
const core = coreOf(module);
const table = readFileSync(process.argv[2]);
let rows = -1;
for (const byte of table) if (byte === 10) ++rows;
const started = performance.now();
const budget = process.argv[3] ? [[core.DesignOption.budget, new TextEncoder().encode(process.argv[3])]] : [];
const answer = core.design(core.Design.discover, table, new TextEncoder().encode('table.csv'),
                           budget);
const milliseconds = performance.now() - started;
console.log(`rows ${rows} memory ${(module.HEAPU8.length / 2 ** 20).toFixed(0)} MiB ` +
            `time ${milliseconds.toFixed(0)} ms status ${answer.status}`);
