// Loads the WebAssembly core built into a site folder, for tests and benchmarks run by node.
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import path from 'node:path';

const require = createRequire(import.meta.url);

/// The site folder: FDP_SITE, or the web preset's output.
export function siteDir() {
  return path.resolve(process.env.FDP_SITE ?? path.join(import.meta.dirname, '../../build-web/web/site'));
}

/// A freshly instantiated module of the site.
export async function loadModule(site = siteDir()) {
  const createFdpModule = require(path.join(site, 'fdp.js'));
  // Node's fetch cannot load a file path, so the module gets its bytes directly.
  const wasmBinary = await readFile(path.join(site, 'fdp.wasm'));
  return createFdpModule({ wasmBinary });
}

/// The core's run(task, bytes) and its task numbers, over a freshly instantiated module.
export async function loadCore(site = siteDir()) {
  const { coreOf } = require(path.join(site, 'core.js'));
  return coreOf(await loadModule(site));
}
