// The WebAssembly build gives the same bytes as the native programs: every golden report case,
// the explanation of every example, explanation case and page fixture (text and JSON), and
// large generated inputs, where a 32-bit size or an overflow would first show; discover on every
// table, readable or not, and the keys and 3NF synthesis of what it finds.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { loadCore } from './core_in_node.mjs';
import { generated, nativeDesign, nativeExplanation, nativeReport, sourceDir } from './native.mjs';

const casesDir = path.join(sourceDir, 'tests/cli/cases');
const explainCasesDir = path.join(sourceDir, 'tests/cli/explain_cases');
const examplesDir = path.join(sourceDir, 'examples');
const pageFixturesDir = path.join(sourceDir, 'web/tests/fixtures');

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
  const inputs = [...filesIn(examplesDir, '.txt'), ...filesIn(explainCasesDir, '.in'),
                  ...filesIn(pageFixturesDir, '.txt')];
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

describe('design commands', () => {
  const inputs = [...filesIn(examplesDir, '.txt'), ...filesIn(casesDir, '.in')];
  const commands = [
    ['keys', 'keys', []],
    ['cover', 'cover', []],
    ['normalForms', 'normal-forms', []],
    ['synthesize3nf', 'synthesize', ['--3nf']],
    ['synthesizeBcnf', 'synthesize', ['--bcnf']],
  ];
  for (const input of inputs) {
    test(path.relative(sourceDir, input), () => {
      const bytes = readFileSync(input);
      for (const [name, command, flags] of commands) {
        const native = nativeDesign([command, ...flags, input]);
        const ours = core.design(core.Design[name], bytes);
        if (native.status === 2) {
          // Only a synthesis beyond its budget fails; the page says so in the same words.
          assert.equal(ours.status, 3, name);
          assertSameBytes(ours.notes, native.stderr, `${name} notes`);
          continue;
        }
        assert.equal(ours.status, 0, name);
        assertSameBytes(ours.bytes, native.stdout, `fddesign ${command} ${flags.join(' ')}`);
        // Standard error holds the reader's warnings first, then the lost dependencies.
        const stderr = native.stderr.toString('latin1').split('\n').filter((l) => !l.startsWith('warning: ')).join('\n');
        assert.equal(Buffer.from(ours.notes).toString('latin1'), stderr, `${name} notes`);
      }
      // The closure of the first name, as a student would ask for it. A program's arguments
      // reach it from node as UTF-8, so only a name that is UTF-8 and not empty is asked.
      const end = bytes.findIndex((byte) => byte === 0x2c || byte === 0x0a || byte === 0);
      const firstBytes = bytes.subarray(0, end === -1 ? bytes.length : end);
      let first = '';
      try {
        first = new TextDecoder('utf-8', { fatal: true }).decode(firstBytes);
      } catch {
        return;
      }
      if (first === '') return;
      const native = nativeDesign(['closure', input, first]);
      const ours = core.design(core.Design.closure, bytes, firstBytes);
      assert.equal(ours.status, 0);
      assertSameBytes(ours.bytes, native.stdout, `fddesign closure ${first}`);
    });
  }
});

describe('discover, then keys and a 3NF synthesis of what it found', () => {
  const designCasesDir = path.join(sourceDir, 'tests/cli/design_cases');
  const fuzzDir = path.join(sourceDir, 'fuzz');
  const filesOf = (dir) => readdirSync(dir).sort().map((name) => path.join(dir, name));
  // Readable tables and every way of being unreadable (the reader's fuzzing corpus).
  const tables = [
    ...filesIn(designCasesDir, '.csv'), ...filesIn(examplesDir, '.csv'),
    ...filesOf(path.join(fuzzDir, 'corpus/csv_table_fuzzer')),
    ...filesOf(path.join(fuzzDir, 'crashes/csv_table_fuzzer')),
  ];
  const generator = path.join(process.env.FDP_NATIVE_DIR ?? path.join(sourceDir, 'build'),
                              'bench', 'fdp_discover_generate');
  let work;
  before(() => {
    work = mkdtempSync(path.join(os.tmpdir(), 'fdp-web-'));
    if (existsSync(generator)) {
      for (const args of [['derived', '20000', '9', '3'], ['uniform', '2000', '7', '5']]) {
        const file = path.join(work, `generated_${args.join('_')}.csv`);
        writeFileSync(file, execFileSync(generator, args, { maxBuffer: 1 << 30 }));
        tables.push(file);
      }
    }
  });
  after(() => rmSync(work, { recursive: true, force: true }));
  // fddesign's exit status 2 is the page's 5 (misuse) here: discover has no budget by default.
  const statusOf = (native) => ({ 0: 0, 1: 4, 2: 5 })[native];
  const withoutWarnings = (stderr) =>
    stderr.toString('latin1').split('\n').filter((l) => !l.startsWith('warning: ')).join('\n');

  test('every table, both readings of empty fields, text and JSON', () => {
    assert.ok(tables.length > 20, 'the tables are there');
    for (const table of tables) {
      const bytes = readFileSync(table);
      const name = path.basename(table);
      for (const flags of [[], ['--null-distinct'], ['--json'], ['--json', '--null-distinct']]) {
        const what = `${path.relative(sourceDir, table)} ${flags.join(' ')}`;
        // Run beside the table, so that the messages name it as the page does.
        const native = nativeDesign(['discover', ...flags, name], path.dirname(table));
        const options = flags.map((flag) => flag === '--json' ? [core.DesignOption.json, new Uint8Array(0)]
                                                              : [core.DesignOption.nullDistinct, new Uint8Array(0)]);
        const ours = core.design(core.Design.discover, bytes, new TextEncoder().encode(name), options);
        assert.equal(ours.status, statusOf(native.status), what);
        assertSameBytes(ours.bytes, native.stdout, `fddesign discover ${what}`);
        assertSameBytes(ours.notes, native.stderr, `${what}: notes`);
        if (native.status !== 0 || flags.includes('--json')) continue;
        const found = path.join(work, 'found.txt');
        writeFileSync(found, native.stdout);
        for (const [command, args] of [['keys', ['keys']], ['synthesize3nf', ['synthesize', '--3nf']]]) {
          const next = nativeDesign([...args, found]);
          const answer = core.design(core.Design[command], ours.bytes);
          assert.equal(answer.status, next.status === 2 ? 3 : next.status, `${command} of ${what}`);
          assertSameBytes(answer.bytes, next.stdout, `fddesign ${args.join(' ')} of ${what}`);
          assert.equal(Buffer.from(answer.notes).toString('latin1'), withoutWarnings(next.stderr),
                       `${command} of ${what}: notes`);
        }
      }
    }
  });
});

// --steps through the page's option: the same bytes and notes as fddesign's, for every input the
// design commands are compared on and the golden cases of the steps.
describe('design steps', () => {
  const designCasesDir = path.join(sourceDir, 'tests/cli/design_cases');
  const inputs = [...filesIn(examplesDir, '.txt'), ...filesIn(casesDir, '.in'),
                  ...filesIn(designCasesDir, '.in').filter((f) => path.basename(f).startsWith('steps_'))];
  const commands = [
    ['cover', ['cover'], []],
    ['synthesize3nf', ['synthesize', '--3nf'], []],
    ['synthesizeBcnf', ['synthesize', '--bcnf'], []],
    ['check', ['check', '--require', 'lossless,preserving'], [[2, 'lossless,preserving']]],
  ];
  test('the steps cases are among the inputs', () =>
    assert.ok(inputs.some((f) => path.basename(f) === 'steps_check_lossless.in')));
  for (const input of inputs) {
    test(path.relative(sourceDir, input), () => {
      const bytes = readFileSync(input);
      for (const [name, words, extra] of commands) {
        const options = [...extra.map(([o, v]) => [o, Buffer.from(v)]),
                         [core.DesignOption.steps, new Uint8Array(0)]];
        const native = nativeDesign([...words, '--steps', input]);
        const ours = core.design(core.Design[name], bytes, new Uint8Array(0), options);
        const exit = { 0: 0, 4: 1, 3: 2, 5: 2 }[ours.status];
        assert.equal(exit, native.status, `${name} status ${ours.status}`);
        assertSameBytes(ours.bytes, native.stdout, `fddesign ${words.join(' ')} --steps`);
        const stderr = native.stderr.toString('latin1').split('\n').filter((l) => !l.startsWith('warning: ')).join('\n');
        assert.equal(Buffer.from(ours.notes).toString('latin1'), stderr, `${name} --steps notes`);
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
