// Share links carry any input's exact bytes, and a damaged one is refused rather than misread.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import path from 'node:path';
import { test } from 'node:test';

import { siteDir } from './core_in_node.mjs';

// From the built site, as the page loads it (the source folder's package is an ES module scope).
const require = createRequire(import.meta.url);
const { fragmentOf, bytesOf, gradeOf } = require(path.join(siteDir(), 'share.js'));

function pseudoRandomBytes(length, seed) {
  const bytes = new Uint8Array(length);
  // xorshift32: incompressible, so that the link is long.
  for (let i = 0; i < length; ++i) {
    seed ^= seed << 13;
    seed ^= seed >>> 17;
    seed ^= seed << 5;
    bytes[i] = seed >>> 24;
  }
  return bytes;
}

test('every byte survives the round trip', async () => {
  const everyByte = Uint8Array.from({ length: 256 }, (_, i) => i);
  const cases = [
    ['empty', new Uint8Array(0)],
    ['every byte value', everyByte],
    ['carriage returns and a BOM', new TextEncoder().encode('\uFEFFA,B\r\n\r\nA->B\r\n')],
    ['random, larger than a base64 chunk', pseudoRandomBytes(100000, 7)],
  ];
  for (const [name, bytes] of cases) {
    const fragment = await fragmentOf(bytes);
    assert.match(fragment, /^#input=[A-Za-z0-9_-]*$/, `${name}: not safe in an address`);
    assert.deepEqual(await bytesOf(fragment), bytes, name);
  }
});

test('a fragment without an input holds none', async () => {
  assert.equal(await bytesOf(''), null);
  assert.equal(await bytesOf('#results'), null);
  assert.equal(await gradeOf('#results'), null);
});

test('the grade panel\'s fields travel beside the input, which stays as it was', async () => {
  const input = new TextEncoder().encode('A,B\r\n\nA->B\n');
  const cases = [
    ['none', null],
    ['a projection', { 'grade-kind': 'projection', 'design-names': 'Név,Ő', 'grade-answer': 'Név->Ő\n&grade=x\n',
                       'design-relation': '', 'design-budget': '', strict: false, require: [] }],
    ['a decomposition', { 'grade-kind': 'decomposition', 'grade-answer': 'A\nB\n', require: ['lossless', 'bcnf'],
                          strict: true }],
  ];
  for (const [name, grade] of cases) {
    const fragment = await fragmentOf(input, grade);
    assert.match(fragment, /^#input=[A-Za-z0-9_-]*(&grade=[A-Za-z0-9_-]+)?$/, name);
    assert.deepEqual(await bytesOf(fragment), input, name);
    assert.deepEqual(await gradeOf(fragment), grade, name);
  }
});

test('a damaged or cut link is refused', async () => {
  const fragment = await fragmentOf(new TextEncoder().encode('A,B\nB,C\n\nA->C\n'.repeat(20)));
  await assert.rejects(bytesOf('#input=AAAA-not-deflate'));
  await assert.rejects(bytesOf(fragment.slice(0, fragment.length - 8)));
  const graded = await fragmentOf(new Uint8Array(0), { 'grade-answer': 'A->B\n'.repeat(50) });
  await assert.rejects(gradeOf(graded.slice(0, graded.length - 8)));
  await assert.rejects(gradeOf(fragment + '&grade=AAAA-not-deflate'));
  // Deflated JSON that is not a set of fields.
  const list = (await fragmentOf(new TextEncoder().encode('[1]'))).slice('#input='.length);
  await assert.rejects(gradeOf(fragment + '&grade=' + list), /not a set of fields/);
});
