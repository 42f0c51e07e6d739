// fddesign's options through the page's entry points: the same dispatch gives the same bytes,
// the same refusals and the matching status for every option the command line takes.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { siteDir } from './core_in_node.mjs';
import { nativeDesign } from './native.mjs';

const require = createRequire(import.meta.url);
const Command = {
  closure: 0, keys: 1, cover: 2, 'normal-forms': 3, check: 6, grade: 7, armstrong: 8, exercise: 9,
};
const Option = { '--relation': 0, '--budget': 1, '--require': 2, '--json': 3, '--strict': 4 };
// grade's kind and answer, which the command line gives as arguments.
const kGradeKind = 5;
const kAnswer = 6;
// fddesign's exit status for each page status: done, check fails, synthesis open, misuse.
const exitStatus = { 0: 0, 4: 1, 3: 2, 5: 2 };

let module;
let work;
before(async () => {
  const site = siteDir();
  const createFdpModule = require(path.join(site, 'fdp.js'));
  module = await createFdpModule({ wasmBinary: await readFile(path.join(site, 'fdp.wasm')) });
  work = mkdtempSync(path.join(os.tmpdir(), 'fdp-options-'));
});
after(() => rmSync(work, { recursive: true, force: true }));

function put(bytes) {
  const at = module._fdp_alloc(bytes.length) >>> 0;
  module.HEAPU8.set(bytes, at);
  return at;
}

function copy(data, size) {
  return Buffer.from(module.HEAPU8.slice(data >>> 0, (data >>> 0) + (size >>> 0)));
}

function setOption(option, value) {
  const at = put(value);
  assert.equal(module._fdp_design_option(option, at, value.length), 0);
  module._fdp_free(at);
}

// Runs the command with fddesign's option words: [--budget, 5, --strict, ...].
function pageDesign(command, input, names, words) {
  for (let i = 0; i < words.length; ++i) {
    const option = words[i];
    const value = Buffer.from(['--json', '--strict'].includes(option) ? '' : words[++i]);
    const at = put(value);
    assert.equal(module._fdp_design_option(Option[option], at, value.length), 0);
    module._fdp_free(at);
  }
  const at = put(Buffer.concat([input, names]));
  const status = module._fdp_design(Command[command], at, input.length, at + input.length, names.length);
  module._fdp_free(at);
  return {
    status,
    stdout: copy(module._fdp_result_data(), module._fdp_result_size()),
    notes: copy(module._fdp_notes_data(), module._fdp_notes_size()),
  };
}

// The page's status, bytes and notes are fddesign's; the notes leave out the reader's warnings on
// the input, except those that --strict stopped at.
function expectSame(ours, native, words) {
  assert.equal(exitStatus[ours.status], native.status, `status ${ours.status}`);
  assert.equal(ours.stdout.toString('latin1'), native.stdout.toString('latin1'));
  const stderr = native.stderr.toString('latin1');
  const expected = words.includes('--strict') ? stderr
    : stderr.split('\n').filter((line) => !line.startsWith('warning: line ')).join('\n');
  assert.equal(ours.notes.toString('latin1'), expected);
}

const lf = 'A,B\nB,C\n\nB->C\n';
const crlf = 'A,B\r\nB,C\r\n\r\nA->B\r\nC->A\r\n';
const cases = [
  // input, command, option words, closure names
  [lf, 'check', ['--require', 'lossless,3nf', '--relation', 'A,B,C,D']],
  [lf, 'check', ['--json', '--require', 'Lossless', '--relation', 'D,C,B,A']],
  [lf, 'check', ['--require', 'lossless', '--relation', 'A,B']],
  [lf, 'check', ['--require', 'lossles']],
  [lf, 'keys', ['--relation', 'A,B,C,E']],
  [lf, 'keys', ['--budget', '-1']],
  [lf, 'normal-forms', ['--budget', '0']],
  [lf, 'closure', ['--relation', 'A,B,C,E'], 'E,x'],
  [crlf, 'check', ['--require', 'preserving']],
  [crlf, 'check', ['--strict', '--require', 'preserving']],
  [crlf, 'cover', ['--strict', '--json']],
  ['A,B\nB,C,D\n\nA->B\nB->C\nA->D\nC->A\n', 'check', ['--require', 'preserving,bcnf']],
  [lf, 'armstrong', ['--relation', 'A,B,C,E']],
  [crlf, 'armstrong', ['--json']],
  ['A,B,C\n\nA->B\nB->C\nC->A\n', 'armstrong', ['--budget', '5']],
];

for (const [text, command, words, names = ''] of cases) {
  test(`${command} ${words.join(' ')}`, () => {
    const input = Buffer.from(text);
    const file = path.join(work, 'in.txt');
    writeFileSync(file, input);
    const native = nativeDesign([command, ...words, file, ...(names ? [names] : [])]);
    expectSame(pageDesign(command, input, Buffer.from(names), words), native, words);
  });
}

test('options hold for one run only', () => {
  const input = Buffer.from(lf);
  pageDesign('keys', input, Buffer.alloc(0), ['--relation', 'A,B,C,E', '--json']);
  const next = pageDesign('keys', input, Buffer.alloc(0), []);
  assert.equal(next.status, 0);
  assert.equal(next.stdout.toString(), '1 key of 3 attributes\nkey 1: {A,B}\nprime: A,B\n' +
    'in every key: A,B\nin no key: C\n');
});

// grade through the page: the answer's bytes as an option, called "answer" in the messages, as
// fddesign calls a file of that name.
const design = 'A,B,C,D,E\n\nA->B,C\nB->A\nB->C\nA,D->C,E\nC,D->A\nE->D\n';
const gradeCases = [
  // input, kind, answer, option words, closure names
  [design, 'cover', 'B->A\nA->C\nA->B\nB,D->E\nC,D->B\nE->D\n', []],
  [design, 'cover', 'A->B,C\nB->A\nA,B->C\nA,D->E\nC->A\nA->B\n', ['--json']],
  [design, 'canonical-cover', 'A->B\nA->C\nB->A\nA,D->E,D\nC,D->A\nE->D\n', []],
  [design, 'equivalent', '\nA->B\nB->A\nC->A\nD->E\nE->D\n', ['--json']],
  [design, 'keys', 'A,C\nB\nA,C,D\nC,A\nD,E\n', []],
  [design, 'keys', 'A,D\nB,D\nA,E\nB,E\n', ['--budget', '20']],
  [design, 'closure', 'A,B,C\n', [], 'A'],
  [design, 'closure', 'A,B,Z\n', [], 'A'],
  [design, 'cover', 'A->B\n\n', ['--strict']],
  [design, 'bogus', 'A->B\n', []],
  ['A,B,C\nC,D\nA,C,E\n\nA->B\nB->A\nA,C->D\nD->E\nE->C\n', 'normal-forms', '3NF\nbcnf\n', []],
  ['A,B,C\nC,D\nA,C,E\n\nA->B\nB->A\nA,C->D\nD->E\nE->C\n', 'normal-forms', 'BCNF\n2NF\n1NF\nBCNF\n',
    ['--json']],
  [design, 'normal-forms', '3NF\n4NF\n', []],
  [design, 'projection', 'A->B\nB->A\n', [], 'A,B'],
  [design, 'projection', 'A->C\nE->D\n', ['--json'], 'A,C,D'],
  [design, 'projection', 'A->B\n', ['--budget', '2'], 'A,B,C'],
  [design, 'decomposition', 'A,B,C\nA,D,E\n', ['--require', 'lossless,preserving,3nf']],
  [design, 'decomposition', 'A,B\nB,C\nA\n', ['--require', 'lossless,bcnf', '--json']],
  ['A, B\n\nA-> B\n', 'keys', 'A, B\n', []],
];

for (const [text, kind, answer, words, names = ''] of gradeCases) {
  test(`grade ${kind} ${JSON.stringify(answer)} ${words.join(' ')}`, () => {
    const input = Buffer.from(text);
    writeFileSync(path.join(work, 'in.txt'), input);
    writeFileSync(path.join(work, 'answer'), answer);
    const native = nativeDesign(['grade', kind, ...words, 'in.txt', 'answer', ...(names ? [names] : [])],
                                work);
    setOption(kGradeKind, Buffer.from(kind));
    setOption(kAnswer, Buffer.from(answer));
    expectSame(pageDesign('grade', input, Buffer.from(names), words), native, words);
  });
}

// exercise through the page: the kind, seed, size and format as options, no input; the bytes are
// native fddesign's, so the seeded draw is the same under either standard library.
const kExerciseKind = 7;
const kSeed = 8;
const kSize = 9;
const kFormat = 10;
const exerciseCases = [
  // kind, seed, size, format, option words
  ['closure', '3', undefined, undefined, []],
  ['keys', '5', '5', undefined, []],
  ['cover', '18446744073709551615', '9', undefined, ['--json']],
  ['canonical-cover', '2', undefined, 'markdown', []],
  ['normal-forms', '7', '8', 'latex', []],
  ['decomposition', '11', '4', undefined, []],
  ['equivalent', '1', '12', undefined, []],
  ['keys', '1', '13', undefined, []],
  ['bogus', '1', undefined, undefined, []],
];

for (const [kind, seed, size, format, words] of exerciseCases) {
  test(`exercise ${kind} --seed ${seed} ${size ?? ''} ${format ?? ''} ${words.join(' ')}`, () => {
    const args = ['exercise', kind, '--seed', seed];
    if (size !== undefined) args.push('--size', size);
    if (format !== undefined) args.push('--format', format);
    const native = nativeDesign([...args, ...words], work);
    setOption(kExerciseKind, Buffer.from(kind));
    setOption(kSeed, Buffer.from(seed));
    if (size !== undefined) setOption(kSize, Buffer.from(size));
    if (format !== undefined) setOption(kFormat, Buffer.from(format));
    expectSame(pageDesign('exercise', Buffer.alloc(0), Buffer.alloc(0), words), native, words);
  });
}
