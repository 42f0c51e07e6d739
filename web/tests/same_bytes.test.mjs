// The WebAssembly build gives the same bytes as the native programs: every golden report case,
// the explanation of every example and explanation case (text and JSON), and large generated
// inputs, where a 32-bit size or an overflow would first show.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { before, describe, test } from 'node:test';

import { loadCore } from './core_in_node.mjs';
import { generated, nativeExplanation, nativeReport, sourceDir } from './native.mjs';

const casesDir = path.join(sourceDir, 'tests/cli/cases');
const explainCasesDir = path.join(sourceDir, 'tests/cli/explain_cases');
const examplesDir = path.join(sourceDir, 'examples');

function filesIn(dir, ending) {
  return readdirSync(dir).filter((name) => name.endsWith(ending)).sort()
    .map((name) => path.join(dir, name));
}

// Shows where two byte strings part, which a plain inequality of buffers does not.
function assertSameBytes(actual, expected, what) {
  if (Buffer.compare(Buffer.from(actual), Buffer.from(expected)) === 0) return;
  let at = 0;
  while (at < actual.length && at < expected.length && actual[at] === expected[at]) ++at;
  const around = (bytes) => JSON.stringify(Buffer.from(bytes.slice(Math.max(0, at - 40), at + 40)).toString('latin1'));
  assert.fail(`${what}: bytes differ from byte ${at} (lengths ${actual.length} and ` +
              `${expected.length})\n  webassembly: ${around(actual)}\n  native:      ${around(expected)}`);
}

let core;
before(async () => {
  core = await loadCore();
});

describe('report', () => {
  const inputs = filesIn(casesDir, '.in');
  test('every golden case has an input', () => assert.ok(inputs.length > 0, casesDir));
  for (const input of inputs) {
    test(path.basename(input, '.in'), () => {
      const { ok, bytes } = core.run(core.Task.report, readFileSync(input));
      assert.ok(ok);
      assertSameBytes(bytes, readFileSync(input.replace(/\.in$/, '.expected')), 'golden report');
      assertSameBytes(bytes, nativeReport(input), 'fdpreserv');
    });
  }
});

describe('explanation', () => {
  const inputs = [...filesIn(examplesDir, '.txt'), ...filesIn(explainCasesDir, '.in')];
  for (const input of inputs) {
    test(path.relative(sourceDir, input), () => {
      const bytes = readFileSync(input);
      for (const json of [false, true]) {
        const task = json ? core.Task.explanationJson : core.Task.explanationText;
        const result = core.run(task, bytes);
        assert.ok(result.ok);
        assertSameBytes(result.bytes, nativeExplanation(input, json), json ? 'fdexplain --json' : 'fdexplain');
      }
    });
  }
});

describe('generated inputs', () => {
  const families = [
    ['cycle', '10000', '--lost'],
    ['hub', '300'],
    ['embedded', '1000', '--lost'],
    ['wide', '2'],
  ];
  for (const args of families) {
    test(args.join(' '), (t) => {
      const input = generated(args);
      if (input === null) {
        t.skip('the generator (bench/fdp_generate) is not built');
        return;
      }
      const work = mkdtempSync(path.join(os.tmpdir(), 'fdp-web-'));
      try {
        const file = path.join(work, 'input');
        writeFileSync(file, input);
        const report = core.run(core.Task.report, input);
        assert.ok(report.ok);
        assertSameBytes(report.bytes, nativeReport(file), 'fdpreserv');
        const explanation = core.run(core.Task.explanationJson, input);
        assert.ok(explanation.ok);
        assertSameBytes(explanation.bytes, nativeExplanation(file, true), 'fdexplain --json');
      } finally {
        rmSync(work, { recursive: true, force: true });
      }
    });
  }
});

test('an unknown task is refused rather than answered', () => {
  assert.throws(() => core.run(7, new Uint8Array([65])), /unknown task/);
});
