// The page in a real browser: what a user does (type, load an example, open or drop a file,
// share, cancel) and what they must get (the programs' exact bytes, the warnings at their line,
// the counterexample and the chase as tables), with no error in the console.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, afterEach, before, describe, test } from 'node:test';

import { serve } from '../serve.mjs';
import { afterRun, startBrowser, waitForResults } from './browser.mjs';
import { siteDir } from './core_in_node.mjs';
import { generated, nativeDesign, nativeExplanation, nativeReport, sourceDir } from './native.mjs';

const casesDir = path.join(sourceDir, 'tests/cli/cases');
const examplesDir = path.join(sourceDir, 'examples');

let session;
let scratch;
const opened = [];

before(async () => {
  session = await startBrowser();
  scratch = mkdtempSync(path.join(os.tmpdir(), 'fdp-page-'));
});

after(async () => {
  await session?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

// Every page a test opens is checked for console errors and uncaught errors (the worker's too).
async function openPage(url = session.url, viewport = { width: 1280, height: 900 }) {
  const page = await session.browser.newPage();
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => errors.push(`page error: ${error.message}`));
  opened.push({ page, errors });
  await page.setViewport(viewport);
  await page.goto(url);
  await waitForResults(page);
  return page;
}

afterEach(async () => {
  while (opened.length) {
    const { page, errors } = opened.pop();
    await page.close();
    assert.deepEqual(errors, [], 'errors in the browser console');
  }
});

async function replaceText(page, text) {
  await afterRun(page, async () => {
    await page.click('#text');
    await page.keyboard.down('Control');
    await page.keyboard.press('a');
    await page.keyboard.up('Control');
    await page.keyboard.press('Backspace');
    await page.keyboard.type(text);
  });
}

async function upload(page, file) {
  const input = await page.$('#file');
  await afterRun(page, () => input.uploadFile(file));
}

const text = (page, selector) => page.$eval(selector, (node) => node.textContent);
const textsOf = (page, selector) => page.$$eval(selector, (nodes) => nodes.map((n) => n.textContent));
const tableOf = (page, selector) => page.$eval(selector, (table) =>
  [...table.querySelectorAll('tr')].map((row) => [...row.cells].map((cell) => cell.textContent)));

describe('the worked example on opening', () => {
  test('names the verdict in plain words beside the report\'s verdict line', async () => {
    const page = await openPage();
    assert.equal(await page.$eval('#text', (node) => node.value),
                 readFileSync(path.join(examplesDir, 'explain.txt'), 'utf8'));
    assert.equal(await text(page, '#verdict-words'), 'Not dependency-preserving: 1 of 4 dependencies is lost.');
    assert.equal(await text(page, '#verdict-line'), 'nem fuggosegorzo');
    assert.equal(await text(page, '#report'),
                 nativeReport(path.join(examplesDir, 'explain.txt')).toString('utf8'));
  });

  test('shows each certificate and the lost dependency\'s counterexample as a table', async () => {
    const page = await openPage();
    const items = await textsOf(page, 'ol.dependencies > li');
    assert.equal(items.length, 4);
    assert.match(items[0], /^preserved Course->Teacher\s*Inside schema 1/);
    assert.match(items[2], /Derived through the schemas:\s*schema 1: from \{Course\} it derives \{Teacher\}\s*schema 2: from \{Teacher\} it derives \{Room\}/);
    assert.match(items[3], /^lost Room,Student->Grade/);
    assert.deepEqual(await tableOf(page, 'ol.dependencies > li:nth-child(4) table.counterexample'), [
      ['row', 'Course', 'Grade', 'Room', 'Student', 'Teacher'],
      ['1', '0', '0', '0', '0', '0'],
      ['2', '1', '1', '0', '0', '1'],
    ]);
    // The cells where the rows differ are marked, so that the eye finds them.
    assert.deepEqual(await page.$$eval('table.counterexample td.differs', (cells) => cells.length), 3);
    assert.match(await text(page, '.join'), /^Lossless, row 3 \(schema 3\) is fully distinguished\./);
  });
});

test('every golden case loaded from a file downloads fdpreserv\'s exact report', async () => {
  const page = await openPage();
  const inputs = readdirSync(casesDir).filter((name) => name.endsWith('.in')).sort();
  assert.ok(inputs.length > 0);
  for (const name of inputs) {
    const input = path.join(casesDir, name);
    await upload(page, input);
    const downloaded = await session.download(page, '#download');
    assert.deepEqual(downloaded, nativeReport(input), name);
  }
});

test('every example chosen from the list gives fdexplain\'s exact text', async () => {
  const page = await openPage();
  await page.click('#explanation-text-box summary');
  const names = readdirSync(examplesDir).filter((name) => name.endsWith('.txt')).sort();
  for (const name of names) {
    await afterRun(page, () => page.select('#example', name));
    await page.waitForFunction(() => document.getElementById('explanation-text').textContent !== '');
    const downloaded = await session.download(page, '#download-explanation');
    assert.deepEqual(downloaded, nativeExplanation(path.join(examplesDir, name), false), name);
  }
});

describe('an example chosen over typed text', () => {
  const typed = 'A,B\nB,C\n\nA->C';
  const example = readFileSync(path.join(examplesDir, 'preserved.txt'), 'utf8');
  const editor = (page) => page.$eval('#text', (node) => node.value);
  const offered = (page) => page.$eval('#replaced-note', (node) => !node.hidden);

  test('leaves the typed text one Undo away, by the button or by Ctrl+Z in the editor', async () => {
    const page = await openPage();
    // The example shown on opening was not typed: loading another over it offers nothing.
    await afterRun(page, () => page.select('#example', 'preserved.txt'));
    assert.equal(await offered(page), false);

    await replaceText(page, typed);
    await afterRun(page, () => page.select('#example', 'preserved.txt'));
    assert.equal(await editor(page), example);
    assert.equal(await offered(page), true);
    assert.equal(await text(page, '#replaced-text'), 'preserved.txt replaced the text you typed.');
    await afterRun(page, () => page.click('#undo-load'));
    assert.equal(await editor(page), typed);
    assert.equal(await text(page, '#report'), 'A,B\nB,C\n\nA->C\n\nnem fuggosegorzo\n');
    assert.equal(await page.$eval('#example', (node) => node.value), '');
    assert.equal(await offered(page), false);

    // The text brought back is still the user's: the next load offers it again.
    await afterRun(page, () => page.select('#example', 'preserved.txt'));
    assert.equal(await editor(page), example);
    await page.focus('#text');
    await afterRun(page, async () => {
      await page.keyboard.down('Control');
      await page.keyboard.press('z');
      await page.keyboard.up('Control');
    });
    assert.equal(await editor(page), typed);
    assert.equal(await text(page, '#verdict-line'), 'nem fuggosegorzo');
  });

  test('an edit of the loaded example settles it: the offer goes', async () => {
    const page = await openPage();
    await replaceText(page, typed);
    await afterRun(page, () => page.select('#example', 'preserved.txt'));
    assert.equal(await offered(page), true);
    await page.focus('#text');
    await page.keyboard.down('Control');
    await page.keyboard.press('End');
    await page.keyboard.up('Control');
    await afterRun(page, () => page.keyboard.type('X'));
    assert.equal(await offered(page), false);
    assert.equal(await editor(page), example + 'X');
  });
});

test('results follow the text as it is typed', async () => {
  const page = await openPage();
  await replaceText(page, 'A,B\nB,C\n\nA->C');
  assert.equal(await text(page, '#report'), 'A,B\nB,C\n\nA->C\n\nnem fuggosegorzo\n');
  assert.match(await text(page, '#verdict-words'), /^Not dependency-preserving/);

  await afterRun(page, () => page.keyboard.type('\nA->B\nB->C'));
  assert.equal(await text(page, '#report'), 'A,B\nB,C\n\nA->C\nA->B\nB->C\n\nfuggosegorzo\n');
  assert.equal(await text(page, '#verdict-words'),
               'Dependency-preserving: all 3 dependencies follow from the dependencies that hold inside single schemas.');
});

describe('design questions', () => {
  test('a closure follows the names typed and fddesign\'s text', async () => {
    const page = await openPage();
    await page.select('#design-command', 'closure');
    await page.type('#design-names', 'Course');
    const example = path.join(examplesDir, 'explain.txt');
    const expected = nativeDesign(['closure', example, 'Course']).stdout.toString('utf8');
    await page.waitForFunction((want) => document.getElementById('design-result').textContent === want,
                               {}, expected);
    assert.match(expected, /Room/);
  });

  test('a 3NF synthesis loads into the editor and preserves every dependency', async () => {
    const page = await openPage();
    const example = path.join(examplesDir, 'explain.txt');
    const expected = nativeDesign(['synthesize', '--3nf', example]).stdout.toString('utf8');
    await page.select('#design-command', 'synthesize3nf');
    await page.waitForFunction((want) => document.getElementById('design-result').textContent === want,
                               {}, expected);
    // The names field is for the closure only.
    assert.equal(await page.$eval('#design-names', (node) => node.offsetParent), null);
    await afterRun(page, () => page.click('#design-load'));
    assert.equal(await page.$eval('#text', (node) => node.value), expected);
    assert.equal(await text(page, '#verdict-line'), 'fuggosegorzo');
    // The question stays chosen and follows the new input.
    assert.equal(await page.$eval('#design-command', (node) => node.value), 'synthesize3nf');
  });

  test('check my answer grades a cover by meaning, as fddesign does', async () => {
    const page = await openPage();
    const example = path.join(examplesDir, 'explain.txt');
    const cover = nativeDesign(['cover', example]).stdout.toString('utf8');
    const minimal = cover.split('\n\n')[0].split('\n').slice(1);
    // The cover in another order is right; without its first line it is not.
    const answers = [[...minimal].reverse().join('\n') + '\n', minimal.slice(1).join('\n') + '\n'];
    await page.select('#design-command', 'grade');
    await page.select('#grade-kind', 'cover');
    for (const [i, answer] of answers.entries()) {
      writeFileSync(path.join(scratch, 'answer'), answer);
      const native = nativeDesign(['grade', 'cover', example, 'answer'], scratch);
      assert.equal(native.status, i);
      await setField(page, '#grade-answer', answer);
      await designSettled(page);
      assert.equal(await text(page, '#design-result'), native.stdout.toString('utf8'));
      assert.equal(await text(page, '#design-outcome'),
                   i === 0 ? 'The answer is right.' : 'The answer is not right, or not decided.');
    }
  });

  test('check my answer takes a projection\'s schema R and a decomposition\'s requirements', async () => {
    const page = await openPage();
    const example = path.join(examplesDir, 'explain.txt');
    const shown = (selector) => page.$eval(selector, (node) => node.offsetParent !== null);
    await page.select('#design-command', 'grade');
    await page.select('#grade-kind', 'projection');
    assert.equal(await shown('#design-names'), true);
    assert.equal(await text(page, '#design-names-label'), 'Schema R');
    assert.equal(await shown('#design-require'), false);
    await setField(page, '#design-names', 'Course,Teacher');
    const projection = 'Course->Teacher\n';
    writeFileSync(path.join(scratch, 'answer'), projection);
    let native = nativeDesign(['grade', 'projection', example, 'answer', 'Course,Teacher'], scratch);
    await setField(page, '#grade-answer', projection);
    await designSettled(page);
    assert.equal(await text(page, '#design-result'), native.stdout.toString('utf8'));

    // A decomposition is checked against the requirements ticked, as check is.
    await page.select('#grade-kind', 'decomposition');
    assert.equal(await shown('#design-names'), false);
    assert.equal(await shown('#design-require'), true);
    const ticked = await page.$$eval('#design-require input:checked', (nodes) => nodes.map((n) => n.value));
    const schemas = 'Course,Teacher\nCourse,Room\n';
    writeFileSync(path.join(scratch, 'answer'), schemas);
    native = nativeDesign(['grade', 'decomposition', '--require', ticked.join(','), example, 'answer'],
                          scratch);
    await setField(page, '#grade-answer', schemas);
    await designSettled(page);
    assert.equal(await text(page, '#design-result'), native.stdout.toString('utf8'));
    assert.match(native.stdout.toString('utf8'), /^covers U: /);
  });

  test('an exercise follows its kind, seed and size, as fddesign draws it', async () => {
    const page = await openPage();
    await page.select('#design-command', 'exercise');
    for (const [kind, seed, size] of [['keys', '4', '5'], ['decomposition', '9', '7']]) {
      await page.select('#exercise-kind', kind);
      await setField(page, '#exercise-seed', seed);
      await setField(page, '#exercise-size', size);
      await designSettled(page);
      const native = nativeDesign(['exercise', kind, '--seed', seed, '--size', size]);
      assert.equal(await text(page, '#design-result'), native.stdout.toString('utf8'));
    }
    // The input's names are no part of an exercise.
    assert.equal(await page.$eval('#design-names', (node) => node.offsetParent), null);
  });
});

// Waits until the design part shows the answer to the last question its controls asked.
async function designSettled(page) {
  await page.waitForFunction(() => {
    const section = document.getElementById('design-section');
    return section.getAttribute('aria-busy') === 'false' && section.dataset.asked !== undefined &&
           section.dataset.answered === section.dataset.asked;
  }, { timeout: 20000 });
}

// Types into a field as a user does, replacing what it held.
async function setField(page, selector, value) {
  if (await page.$eval(selector, (node) => node.value) === value) return;
  await page.click(selector);
  await page.keyboard.down('Control');
  await page.keyboard.press('a');
  await page.keyboard.up('Control');
  await page.keyboard.press('Backspace');
  if (value !== '') await page.keyboard.type(value);
}

async function setChecked(page, selector, checked) {
  if (await page.$eval(selector, (node) => node.checked) !== checked) await page.click(selector);
}

describe('fddesign\'s options on the page', () => {
  const requirements = ['preserving', 'lossless', '2nf', '3nf', 'bcnf'];
  const design = path.join(examplesDir, 'design.txt');
  const U = 'Course,Teacher,Hour,Room,Student,Grade';
  const blank = 'A, B\nB,C\n\nA->B\n';  // a name with a blank: the reader warns
  // Ai,B->Di, Di->Ci, Ci->B up to 23: U's split goes 23 deep, and its rests past 64 names are cited.
  const deep = Array.from({ length: 23 }, (_, i) => `A${i + 1},B->D${i + 1}\nD${i + 1}->C${i + 1}\nC${i + 1}->B\n`).join('');
  const commandWords = {
    closure: ['closure'], keys: ['keys'], check: ['check'], synthesizeBcnf: ['synthesize', '--bcnf'],
    armstrong: ['armstrong'], cover: ['cover'],
  };
  const withSteps = ['cover', 'synthesizeBcnf', 'check'];
  // input (an example's name or typed text), command, controls, what fddesign answers.
  const cases = [
    ['design.txt', 'check', { require: requirements, relation: U + ',X' }, /^relation: fails: no schema holds X$/m],
    ['design.txt', 'check', { require: ['preserving', 'lossless', '3nf'] }, /^lossless: fails/m],
    ['design.txt', 'check', { require: ['3nf'] }, /^3nf: holds/],
    ['design.txt', 'check', { require: [] }, /unknown requirement ""/],
    ['teaching.txt', 'synthesizeBcnf', {}, /^split \{Course,Student,Teacher\}.*\nnot preserved: dependency 1/m],
    ['design.txt', 'synthesizeBcnf', { budget: '10' }, /^not decided: the work budget of 10 ran out/m],
    ['design.txt', 'keys', { budget: '-1' }, /^--budget -1: a budget is a whole number/m],
    ['design.txt', 'closure', { relation: U, names: 'Course,Y' }, /^warning: not in U: Y$/m],
    [blank, 'keys', { strict: true }, /^warning: line 1: .*\n--strict: stopped at the warnings above\n$/],
    [blank, 'keys', {}, /^key 1: /m],
    ['teaching.txt', 'armstrong', {}, /^Course,Student,Teacher\r\n0,0,0\r\n0,1,1\r\n/],
    ['design.txt', 'armstrong', { budget: '500' }, /^not decided: the work budget of 500 ran out finding/m],
    ['design.txt', 'cover', { steps: true }, /^  drop Hour from Course,Hour->Teacher: the closure of/m],
    ['teaching.txt', 'synthesizeBcnf', { steps: true }, /^steps:\n  start: the 3NF schemas /m],
    ['\n' + deep, 'synthesizeBcnf', {}, /^split 4: the rest of split 1 \(68 names\) by A10,B->C10,D10 .*: \{A10,B,C10,D10\} and the rest \(66 names\)$/m],
    ['\n' + deep, 'synthesizeBcnf', { steps: true }, /^  split the rest of split 4 \(66 names\) by A11,B->C11,D11 /m],
    ['design.txt', 'check', { require: ['lossless'], steps: true }, /^  chase: 3 rows, 6 columns, /m],
  ];

  test('each command and option gives fddesign\'s exact lines and notes', async () => {
    const page = await openPage();
    let last = null;
    for (const [source, command, controls, shows] of cases) {
      const name = `${command} ${JSON.stringify(controls)} on ${source.includes('\n') ? 'typed text' : source}`;
      const typed = source.includes('\n');
      const file = typed ? path.join(scratch, 'typed.txt') : path.join(examplesDir, source);
      if (source !== last) {
        if (typed) {
          writeFileSync(file, source);
          await replaceText(page, source);
        } else {
          await afterRun(page, () => page.select('#example', source));
        }
        last = source;
      }
      await page.select('#design-command', command);
      if (command === 'check') {
        for (const requirement of requirements) {
          await setChecked(page, `#require-${requirement}`, controls.require.includes(requirement));
        }
      }
      if (command === 'closure') await setField(page, '#design-names', controls.names);
      await setField(page, '#design-relation', controls.relation ?? '');
      await setField(page, '#design-budget', controls.budget ?? '');
      await setChecked(page, '#design-strict', controls.strict === true);
      if (withSteps.includes(command)) await setChecked(page, '#design-steps', controls.steps === true);
      await designSettled(page);

      const words = [...commandWords[command]];
      if (command === 'check') words.push('--require', controls.require.join(','));
      if (controls.relation !== undefined) words.push('--relation', controls.relation);
      if (controls.budget !== undefined) words.push('--budget', controls.budget);
      if (controls.strict) words.push('--strict');
      if (controls.steps) words.push('--steps');
      const native = nativeDesign([...words, file, ...(controls.names ? [controls.names] : [])]);
      const stdout = native.stdout.toString('utf8');
      // The reader's warnings are in the page's own list, unless --strict stopped at them.
      const stderr = native.stderr.toString('utf8');
      const notes = controls.strict ? stderr
        : stderr.split('\n').filter((line) => !line.startsWith('warning: line ')).join('\n');
      assert.match(stdout + notes, shows, name);

      const shown = await page.evaluate(() => Object.fromEntries(
        ['design-result', 'design-notes', 'design-outcome'].map((id) => {
          const node = document.getElementById(id);
          return [id, node.hidden ? null : node.textContent];
        })));
      const answered = native.status === 0 || (command === 'check' && native.status === 1);
      assert.equal(shown['design-result'], answered ? stdout : null, name);
      if (!answered) assert.equal(stdout, '', name);
      assert.equal(shown['design-notes'], notes === '' ? null : notes, name);
      if (command === 'check' && answered) {
        assert.equal(shown['design-outcome'],
                     native.status === 0 ? 'Every requirement holds.' : 'Not every requirement holds.', name);
      } else if (native.status === 2) {
        assert.notEqual(shown['design-outcome'], null, name);
      }
    }
  });

  test('the check\'s controls are named and Tab reaches them in reading order', async () => {
    const page = await openPage();
    await afterRun(page, () => page.select('#example', 'design.txt'));
    await page.select('#design-command', 'check');
    await designSettled(page);
    const unnamed = await page.$$eval('#design-section input, #design-section select', (controls) =>
      controls.filter((c) => c.offsetParent !== null && !c.labels?.length).map((c) => c.id));
    assert.deepEqual(unnamed, []);
    assert.equal(await page.$eval('#design-require', (node) => node.querySelector('legend').textContent),
                 'Requirements');

    await page.focus('#design-command');
    const order = [];
    for (let i = 0; i < 10; ++i) {
      await page.keyboard.press('Tab');
      order.push(await page.evaluate(() => document.activeElement.id));
    }
    assert.deepEqual(order, ['require-preserving', 'require-lossless', 'require-2nf', 'require-3nf',
                             'require-bcnf', 'design-relation', 'design-budget', 'design-strict',
                             'design-steps', 'design-result']);
    // Space on a requirement asks again with it; the failing line is marked for the eye.
    await page.focus('#require-bcnf');
    await page.keyboard.press('Space');
    await designSettled(page);
    const native = nativeDesign(['check', '--require', 'preserving,lossless,3nf,bcnf', design]);
    assert.equal(await text(page, '#design-result'), native.stdout.toString('utf8'));
    assert.deepEqual(await textsOf(page, '#design-result .check-fails'),
                     native.stdout.toString('utf8').split(/(?<=\n)/).filter((line) => / fails: /.test(line)));
  });
});

describe('share link', () => {
  test('restores typed text, non-ASCII names included', async () => {
    const page = await openPage();
    const typed = 'Név,Ő,kód\nŐ,Z\n\nNév->Ő\nŐ->Z';
    await replaceText(page, typed);
    await page.click('#share');
    await page.waitForFunction(() => document.getElementById('share-link').value !== '');
    const link = await page.$eval('#share-link', (node) => node.value);
    assert.ok(link.startsWith(session.url + '#input='), link);
    // The address bar holds the link too, so that a bookmark keeps the input.
    assert.equal(await page.evaluate(() => location.href), link);

    const opened = await openPage(link);
    assert.equal(await opened.$eval('#text', (node) => node.value), typed);
    assert.equal(await text(opened, '#report'), await text(page, '#report'));
  });

  test('keeps a file\'s exact bytes, carriage returns included', async () => {
    const page = await openPage();
    const input = path.join(casesDir, 'carriage_returns_kept.in');
    await upload(page, input);
    assert.match(await text(page, '#source-text'), /byte for byte/);
    await page.click('#share');
    await page.waitForFunction(() => document.getElementById('share-link').value !== '');
    const link = await page.$eval('#share-link', (node) => node.value);

    const opened = await openPage(link);
    assert.deepEqual(await session.download(opened, '#download'),
                     readFileSync(input.replace(/\.in$/, '.expected')));
  });

  test('an input too large for an address is refused with a reason', async () => {
    // Random names compress badly: 4 MB of them cannot fit in a 2 MB address.
    let seed = 1;
    const names = [];
    for (let i = 0; i < 500000; ++i) {
      seed ^= seed << 13;
      seed ^= seed >>> 17;
      seed ^= seed << 5;
      names.push('N' + (seed >>> 0).toString(36));
    }
    const file = path.join(scratch, 'random.txt');
    writeFileSync(file, names.join(',') + '\n');
    const page = await openPage();
    await upload(page, file);
    const before = await page.evaluate(() => location.href);
    await page.click('#share');
    await page.waitForFunction(() => document.getElementById('share-status').textContent !== '');
    assert.match(await text(page, '#share-status'), /more than browsers keep in an address/);
    assert.equal(await page.$eval('#share-link', (node) => node.value), '');
    assert.equal(await page.evaluate(() => location.href), before);
  });

  test('a damaged link says so instead of showing a wrong input', async () => {
    const page = await openPage(session.url + '#input=AAAA-not-deflate');
    assert.match(await text(page, '#source-text'), /damaged/);
    assert.equal(await page.$eval('#text', (node) => node.value), '');
  });
});

test('a file dropped on the editor becomes the input', async () => {
  const page = await openPage();
  await afterRun(page, () => page.$eval('#editor', (editor) => {
    const data = new DataTransfer();
    data.items.add(new File(['X,Y\nY,Z\n\nX->Z\n'], 'dropped.txt', { type: 'text/plain' }));
    editor.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }));
  assert.equal(await page.$eval('#text', (node) => node.value), 'X,Y\nY,Z\n\nX->Z\n');
  assert.equal(await text(page, '#report'), 'X,Y\nY,Z\n\nX->Z\n\nnem fuggosegorzo\n');
});

test('the reader\'s warnings are shown at their line, and lead to it', async () => {
  const page = await openPage();
  await replaceText(page, 'A, B\nB,C\n\nA\u2192C\nB->C');
  const items = await textsOf(page, '#warning-list li');
  assert.equal(items.length, 2, items.join('\n'));
  assert.match(items[0], /^line 1: the name " B" starts or ends with a blank/);
  assert.match(items[1], /^line 4: no "->" in this dependency line, but "\u2192" looks like an arrow/);
  assert.deepEqual(await textsOf(page, '#gutter .warn'), ['\u26A0 1', '\u26A0 4']);

  const buttons = await page.$$('#warning-list .line-link');
  await buttons[1].click();
  const selected = await page.$eval('#text', (node) =>
    [document.activeElement === node, node.value.slice(node.selectionStart, node.selectionEnd)]);
  assert.deepEqual(selected, [true, 'A\u2192C']);

  // A well-formed input shows no warnings at all.
  await replaceText(page, 'A,B\n\nA->B');
  assert.equal(await page.$eval('#warnings', (node) => node.hidden), true);
  assert.deepEqual(await textsOf(page, '#gutter .warn'), []);
});

test('a lossy join shows the chase\'s final table as fdexplain computes it', async () => {
  const page = await openPage();
  const input = path.join(sourceDir, 'tests/cli/explain_cases/lossy_join_table_shown.in');
  await upload(page, input);
  const expected = JSON.parse(nativeExplanation(input, true)).lossless_join;
  assert.equal(expected.lossless, false);
  const table = await tableOf(page, 'table.chase');
  assert.deepEqual(table[0], ['row', ...JSON.parse(nativeExplanation(input, true)).attributes]);
  assert.deepEqual(table.slice(1), expected.table.map((row, i) => [String(i + 1), ...row]));
  assert.match(await text(page, '.join'), /^Lossy, no row is fully distinguished\./);
});

test('a long explanation comes in pages, numbered as in the input', async () => {
  // 450 dependencies: the page shows 200 at a time.
  const count = 450;
  const lines = [];
  for (let i = 1; i <= count; ++i) lines.push(`A${i},A${i + 1}`);
  lines.push('');
  for (let i = count; i >= 1; --i) lines.push(`A${i}->A${i + 1}`);
  const file = path.join(scratch, 'chain.txt');
  writeFileSync(file, lines.join('\n') + '\n');
  const page = await openPage();
  await upload(page, file);
  const more = 'button.more[data-kind=dependencies]';
  assert.equal(await page.$$eval('ol.dependencies > li', (items) => items.length), 200);
  await page.click(more);
  await page.waitForFunction(() => document.querySelectorAll('ol.dependencies > li').length === 400);
  // The button keeps the focus, so that a keyboard user goes on with Enter.
  assert.equal(await page.evaluate(() => document.activeElement.dataset.kind), 'dependencies');
  await page.keyboard.press('Enter');
  await page.waitForFunction((all) => document.querySelectorAll('ol.dependencies > li').length === all,
                             {}, count);
  assert.equal(await page.$(more), null, 'the button stays after the last page');
  const last = await page.$eval('ol.dependencies > li:last-child', (item) => [item.value, item.textContent]);
  assert.equal(last[0], count);
  assert.match(last[1], /^preserved A1->A2/);
  const item201 = await page.$eval('ol.dependencies > li:nth-child(201)', (item) => [item.value, item.textContent]);
  assert.equal(item201[0], 201);
  assert.match(item201[1], new RegExp(`A${count - 200}->A${count - 199}`));
});

test('a huge paste becomes the whole input instead of filling the editor', async () => {
  const page = await openPage();
  const huge = 'A,B\n'.repeat(100000) + '\nA->B\n';
  await afterRun(page, () => page.$eval('#text', (node, pasted) => {
    const data = new DataTransfer();
    data.setData('text/plain', pasted);
    node.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, huge));
  assert.match(await text(page, '#source-text'), /^Pasted text: 390\.6 KB, too large to edit here/);
  assert.ok((await page.$eval('#text', (node) => node.value.length)) < huge.length);
  assert.equal(await text(page, '#verdict-words'),
               'Dependency-preserving: all 1 dependency follows from the dependencies that hold inside single schemas.');
  assert.equal(await page.$eval('ol.schemas + button.more', (button) => button.textContent),
               'Show more (200 of 100000 shown)');
});

test('a large input runs without freezing the page and can be cancelled', async () => {
  // Large enough that the work outlasts the steps below by far, even on a loaded machine: a
  // smaller input can be done before the cancel button is clicked.
  const bytes = generated(['hub', '100000']);
  assert.ok(bytes, 'the generator (bench/fdp_generate) is needed: build the release preset first');
  const file = path.join(scratch, 'hub.txt');
  writeFileSync(file, bytes);
  const page = await openPage();
  const input = await page.$('#file');
  await input.uploadFile(file);
  await page.waitForSelector('#cancel:not([hidden])');
  // The page answers while the worker is busy.
  assert.match(await text(page, '#status'), /^Working on 3\.\d MB/);
  assert.equal(await page.$eval('#text', (node) => node.readOnly), true);
  assert.match(await text(page, '#source-text'), /too large to edit here/);
  await page.click('#cancel');
  assert.match(await text(page, '#status'), /^Cancelled/);
  assert.equal(await page.$eval('#report-section', (node) => node.hidden), true);

  // The worker that replaces the cancelled one answers the next input.
  await afterRun(page, () => page.select('#example', 'preserved.txt'));
  assert.equal(await text(page, '#verdict-line'), 'fuggosegorzo');
});

test('a worker script or the module that fails to arrive once is fetched again', async () => {
  // The module's loader asks for the module three times itself before it gives up.
  for (const [file, times] of [['/core.js', 1], ['/fdp.wasm', 3]]) {
    // A server of its own, whose first answers for that file are errors.
    const flaky = await serve(siteDir(), 0, { failures: { [file]: times } });
    try {
      const page = await openPage(`http://127.0.0.1:${flaky.address().port}/`);
      assert.equal(await text(page, '#verdict-line'), 'nem fuggosegorzo', file);
    } finally {
      await new Promise((resolve) => flaky.close(resolve));
    }
  }
});

test('fits a phone\'s width', async () => {
  const page = await openPage(session.url, { width: 375, height: 800, isMobile: true });
  const layout = await page.evaluate(() => ({
    overflow: document.documentElement.scrollWidth - document.documentElement.clientWidth,
    editorBottom: document.getElementById('editor').getBoundingClientRect().bottom,
    resultsTop: document.getElementById('results').getBoundingClientRect().top,
  }));
  assert.equal(layout.overflow, 0, 'the page scrolls sideways');
  assert.ok(layout.editorBottom <= layout.resultsTop, 'the results sit below the editor');
});

describe('accessibility', () => {
  test('every control has a name, and Tab reaches them in reading order', async () => {
    const page = await openPage();
    const unnamed = await page.$$eval('input, select, textarea, button', (controls) =>
      controls.filter((c) => !c.hidden && c.offsetParent !== null)
        .filter((c) => !(c.labels?.length || c.getAttribute('aria-label') || c.textContent.trim()))
        .map((c) => c.id || c.outerHTML));
    assert.deepEqual(unnamed, []);

    const order = [];
    for (let i = 0; i < 6; ++i) {
      await page.keyboard.press('Tab');
      order.push(await page.evaluate(() => document.activeElement.id || document.activeElement.className));
    }
    assert.deepEqual(order, ['skip', 'example', 'file', 'share', 'text', 'download']);
  });

  test('a screen reader hears the verdict when it changes, not after every pause', async () => {
    const page = await openPage();
    assert.equal(await page.$eval('#verdict-words', (node) => node.getAttribute('role')), 'status');
    assert.equal(await text(page, '#status'), '', 'the live status repeats "done" after each run');
    await page.$eval('#verdict-words', (node) => {
      window.verdictChanges = 0;
      new MutationObserver(() => ++window.verdictChanges)
        .observe(node, { childList: true, characterData: true, subtree: true });
    });
    await page.click('#text');
    // Grade becomes Grad at the end of the last line: the same verdict, in the same words.
    await afterRun(page, async () => {
      await page.keyboard.down('Control');
      await page.keyboard.press('End');
      await page.keyboard.up('Control');
      await page.keyboard.press('Backspace');
      await page.keyboard.press('Backspace');
    });
    assert.match(await page.$eval('#text', (node) => node.value), /Room,Student->Grad$/);
    assert.equal(await page.evaluate(() => window.verdictChanges), 0);
    await replaceText(page, 'A,B\n\nA->B');
    assert.equal(await page.evaluate(() => window.verdictChanges), 1);
    assert.match(await text(page, '#verdict-words'), /^Dependency-preserving/);
  });

  test('text keeps a contrast of at least 4.5:1 against its background', async () => {
    const page = await openPage();
    const ratios = await page.evaluate(() => {
      const rgb = (color) => color.match(/[\d.]+/g).map(Number);
      const luminance = ([r, g, b]) => {
        const channel = (v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; };
        return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
      };
      const background = (node) => {
        for (; node; node = node.parentElement) {
          const c = rgb(getComputedStyle(node).backgroundColor);
          if (c.length < 4 || c[3] > 0) return c;
        }
        return [255, 255, 255];
      };
      const out = {};
      for (const selector of ['#verdict-words', '#verdict-line', '.help', '#timing', '.badge',
                              'td.differs', '.lost .badge', '.preserved .badge', '#gutter', '.table-title']) {
        const node = document.querySelector(selector);
        if (!node) { out[selector] = 'missing'; continue; }
        const [a, b] = [luminance(rgb(getComputedStyle(node).color)), luminance(background(node))];
        out[selector] = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
      }
      return out;
    });
    for (const [selector, ratio] of Object.entries(ratios)) {
      assert.ok(typeof ratio === 'number' && ratio >= 4.5, `${selector}: ${ratio}`);
    }
  });
});

describe('the table panel', () => {
  const designCasesDir = path.join(sourceDir, 'tests/cli/design_cases');

  // Runs `action` and waits until the panel has finished the table it was given.
  async function afterTable(page, action) {
    const before = await page.$eval('#table-section', (node) => node.dataset.done ?? '');
    await action();
    await page.waitForFunction((previous) => {
      const section = document.getElementById('table-section');
      return (section.dataset.done ?? '') !== previous && section.getAttribute('aria-busy') === 'false';
    }, { timeout: 60000 }, before);
  }

  // What fddesign writes for the table beside it: discover's output and notes, then keys and
  // synthesize --3nf on that output.
  function nativeTable(table, flags = []) {
    const found = nativeDesign(['discover', ...flags, path.basename(table)], path.dirname(table));
    if (found.status !== 0) return { found };
    const file = path.join(scratch, 'found.txt');
    writeFileSync(file, found.stdout);
    return { found, keys: nativeDesign(['keys', file]), synthesis: nativeDesign(['synthesize', '--3nf', file]) };
  }

  async function assertShows(page, native) {
    assert.equal(await text(page, '#table-dependencies'), native.found.stdout.toString('utf8'));
    assert.equal(await text(page, '#table-dependencies-notes'), native.found.stderr.toString('utf8'));
    assert.equal(await text(page, '#table-keys'), native.keys.stdout.toString('utf8'));
    assert.equal(await text(page, '#table-synthesis'), native.synthesis.stdout.toString('utf8'));
  }

  test('an opened table gives discover\'s dependencies, the keys and a 3NF design, and loads', async () => {
    const page = await openPage();
    const table = path.join(designCasesDir, 'discover_constant_column.csv');
    const native = nativeTable(table);
    assert.match(native.found.stderr.toString('utf8'), /^note: /);
    const input = await page.$('#table-file');
    await afterTable(page, () => input.uploadFile(table));
    await assertShows(page, native);
    // The dependencies become the editor's input, its report that of fdpreserv.
    await afterRun(page, () => page.click('#table-load'));
    assert.equal(await page.$eval('#text', (node) => node.value), native.found.stdout.toString('utf8'));
    const file = path.join(scratch, 'found.txt');
    writeFileSync(file, native.found.stdout);
    assert.equal(await text(page, '#report'), nativeReport(file).toString('utf8'));
  });

  test('a dropped table, read again with empty fields distinct', async () => {
    const page = await openPage();
    const table = path.join(designCasesDir, 'discover_null_distinct.csv');
    const bytes = readFileSync(table, 'latin1');
    await afterTable(page, () => page.$eval('#table-text', (box, content, name) => {
      const data = new DataTransfer();
      data.items.add(new File([content], name, { type: 'text/csv' }));
      box.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    }, bytes, path.basename(table)));
    await assertShows(page, nativeTable(table));
    await afterTable(page, () => page.click('#table-null-distinct'));
    const distinct = nativeTable(table, ['--null-distinct']);
    await assertShows(page, distinct);
    assert.notEqual(distinct.found.stdout.toString('utf8'), nativeTable(table).found.stdout.toString('utf8'));
  });

  test('a pasted table, and one that cannot be read, refused in fddesign\'s words', async () => {
    const page = await openPage();
    // Named as the page names a paste, so that fddesign's messages say the same.
    const cases = [['A,B,C\n1,x,p\n2,x,q\n3,y,q\n', 0], ['A,B\n1,2\n3\n', 2]];
    for (const [table, status] of cases) {
      const file = path.join(scratch, 'the pasted table');
      writeFileSync(file, table);
      const native = nativeTable(file);
      assert.equal(native.found.status, status);
      await afterTable(page, () => setField(page, '#table-text', table));
      if (status === 0) {
        await assertShows(page, native);
      } else {
        assert.equal(await text(page, '#table-dependencies-notes'), native.found.stderr.toString('utf8'));
        assert.equal(await page.$eval('#table-dependencies', (node) => node.offsetParent), null);
        assert.match(await text(page, '#table-status'), /refuses the pasted table/);
      }
    }
  });

  test('a huge pasted table is read whole and kept out of the box', async () => {
    const page = await openPage();
    // 40,000 rows, 400 KB: past what the box is given to lay out.
    const rows = Array.from({ length: 40000 }, (_, i) => `${i},${i % 7},${(i * 3) % 11}`);
    const table = 'N,M,P\n' + rows.join('\n') + '\n';
    const file = path.join(scratch, 'the pasted table');
    writeFileSync(file, table);
    await afterTable(page, () => page.$eval('#table-text', (box, pasted) => {
      const data = new DataTransfer();
      data.setData('text/plain', pasted);
      box.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    }, table));
    assert.equal(await page.$eval('#table-text', (node) => node.value), '');
    await assertShows(page, nativeTable(file));
  });

  test('a table of 1,000,000 rows is read, one line more is refused with the reason', async () => {
    const page = await openPage();
    for (const rows of [1000000, 1000001]) {
      const table = path.join(scratch, `rows_${rows}.csv`);
      writeFileSync(table, 'A,B\n' + '1,2\n'.repeat(rows - 1) + '3,2\n');
      const input = await page.$('#table-file');
      await afterTable(page, () => input.uploadFile(table));
      if (rows === 1000000) {
        await assertShows(page, nativeTable(table));
      } else {
        assert.match(await text(page, '#table-status'),
                     /has 1,000,001 lines after its header, more than the 1,000,000 rows the page takes/);
        assert.equal(await page.$eval('#table-results', (node) => node.hidden), true);
      }
    }
  });
});

describe('check my answer: the share link and empty answers', () => {
  const example = path.join(examplesDir, 'explain.txt');
  const checked = (page) => page.$$eval('#design-require input:checked', (nodes) => nodes.map((n) => n.value));

  test('a share link carries the answer, its kind and arguments, and grades it on opening', async () => {
    const page = await openPage();
    await page.select('#design-command', 'grade');
    const cases = [
      ['projection', 'Course,Teacher', 'Course->Teacher\nTeacher->Course\n', []],
      ['decomposition', '', 'Course,Teacher\nCourse,Room\n', ['lossless', 'bcnf']],
    ];
    for (const [kind, names, answer, require] of cases) {
      // The page opened from the last link came to the front.
      await page.bringToFront();
      await page.select('#grade-kind', kind);
      if (names !== '') await setField(page, '#design-names', names);
      if (kind === 'decomposition') {
        for (const name of ['preserving', 'lossless', '2nf', '3nf', 'bcnf']) {
          await setChecked(page, `#require-${name}`, require.includes(name));
        }
      }
      await setField(page, '#grade-answer', answer);
      await designSettled(page);
      const before = await page.$eval('#share-link', (node) => node.value);
      await page.click('#share');
      await page.waitForFunction((previous) => document.getElementById('share-link').value !== previous,
                                 {}, before);
      assert.match(await text(page, '#share-status'), /the exercise and the answer/);
      const link = await page.$eval('#share-link', (node) => node.value);
      assert.match(link, /#input=[A-Za-z0-9_-]+&grade=[A-Za-z0-9_-]+$/);

      writeFileSync(path.join(scratch, 'answer'), answer);
      const native = kind === 'projection'
        ? nativeDesign(['grade', kind, example, 'answer', names], scratch)
        : nativeDesign(['grade', kind, '--require', require.join(','), example, 'answer'], scratch);
      const opened = await openPage(link);
      await designSettled(opened);
      assert.equal(await opened.$eval('#text', (node) => node.value), readFileSync(example, 'utf8'));
      assert.equal(await opened.$eval('#design-command', (node) => node.value), 'grade');
      assert.equal(await opened.$eval('#grade-kind', (node) => node.value), kind);
      assert.equal(await opened.$eval('#grade-answer', (node) => node.value), answer);
      if (kind === 'projection') assert.equal(await opened.$eval('#design-names', (node) => node.value), names);
      else assert.deepEqual(await checked(opened), require);
      assert.equal(await text(opened, '#design-result'), native.stdout.toString('utf8'));
    }
  });

  test('an empty schema R is refused, as fddesign refuses it', async () => {
    const page = await openPage();
    await page.select('#design-command', 'grade');
    await page.select('#grade-kind', 'projection');
    await setField(page, '#design-names', '');
    await setField(page, '#grade-answer', 'Course->Teacher\n');
    await designSettled(page);
    writeFileSync(path.join(scratch, 'answer'), 'Course->Teacher\n');
    const native = nativeDesign(['grade', 'projection', example, 'answer', ''], scratch);
    assert.equal(native.status, 2);
    assert.equal(await text(page, '#design-outcome'), 'fddesign refuses this question as asked.');
    assert.equal(await text(page, '#design-notes'), native.stderr.toString('utf8'));
    assert.equal(await page.$eval('#design-result', (node) => node.hidden), true);
  });

  test('one empty line is the empty cover, where it is one; an empty answer is refused', async () => {
    const page = await openPage();
    const trivial = path.join(scratch, 'trivial.txt');
    writeFileSync(trivial, 'A,B\n\nA->A\nA,B->B\n');
    await upload(page, trivial);
    await page.select('#design-command', 'grade');
    await page.select('#grade-kind', 'cover');
    for (const [answer, status, outcome] of [['\n', 0, 'The answer is right.'],
                                             ['', 2, 'fddesign refuses this question as asked.']]) {
      writeFileSync(path.join(scratch, 'answer'), answer);
      const native = nativeDesign(['grade', 'cover', trivial, 'answer'], scratch);
      assert.equal(native.status, status);
      await page.$eval('#grade-answer', (box, value) => {
        box.value = value;
        box.dispatchEvent(new Event('input', { bubbles: true }));
      }, answer);
      await designSettled(page);
      assert.equal(await text(page, '#design-outcome'), outcome);
      assert.equal(await text(page, '#design-notes'), native.stderr.toString('utf8'));
      if (status === 0) assert.equal(await text(page, '#design-result'), native.stdout.toString('utf8'));
    }
  });
});
