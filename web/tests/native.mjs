// Runs the native programs on a file, for comparing their bytes with the WebAssembly build's.
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

/// The repository's root: FDP_SOURCE, or two folders above this one.
export const sourceDir = process.env.FDP_SOURCE ?? path.resolve(import.meta.dirname, '../..');

/// The native build folder: FDP_NATIVE_DIR, or build/ in the repository.
export function nativeDir() {
  const dir = process.env.FDP_NATIVE_DIR ?? path.join(sourceDir, 'build');
  for (const program of ['fdpreserv', 'fdexplain']) {
    if (!existsSync(path.join(dir, program))) {
      throw new Error(`${path.join(dir, program)} is missing: build the native programs first ` +
                      '(cmake --workflow --preset release) or set FDP_NATIVE_DIR');
    }
  }
  return dir;
}

/// fdpreserv's report for the input file.
export function nativeReport(inputPath) {
  const work = mkdtempSync(path.join(os.tmpdir(), 'fdp-web-'));
  try {
    const out = path.join(work, 'report');
    execFileSync(path.join(nativeDir(), 'fdpreserv'), [inputPath, out]);
    return readFileSync(out);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

/// fdexplain's standard output for the input file (text or JSON), with any further options; its
/// exit status 1 only says that a dependency is lost.
export function nativeExplanation(inputPath, json, options = []) {
  const args = [...(json ? ['--json'] : []), ...options, inputPath];
  const run = spawnSync(path.join(nativeDir(), 'fdexplain'), args, { maxBuffer: 1 << 30 });
  if (run.status !== 0 && run.status !== 1) {
    throw new Error(`fdexplain failed with ${run.status}: ${run.stderr}`);
  }
  return run.stdout;
}

/// fddesign's standard output, standard error and status for a command (its arguments after the
/// command name, the input path among them), run in `cwd` when it is given.
export function nativeDesign(args, cwd = undefined) {
  const program = path.join(nativeDir(), 'fddesign');
  if (!existsSync(program)) throw new Error(`${program} is missing: build the native programs first`);
  const run = spawnSync(program, args, { maxBuffer: 1 << 30, cwd });
  return { stdout: run.stdout, stderr: run.stderr, status: run.status };
}

/// A generated input from the benchmarks' generator, or null when it is not built.
export function generated(args) {
  const generator = path.join(nativeDir(), 'bench', 'fdp_generate');
  if (!existsSync(generator)) return null;
  return execFileSync(generator, args, { maxBuffer: 1 << 30 });
}
