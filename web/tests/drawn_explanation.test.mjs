// What the page draws from fdexplain's JSON says what fdexplain's text says: every certificate
// (trivial, inside a schema, derived through schemas and through other dependencies, lost, with
// its counterexample shown or described) and every way the lossless join is settled, read off the
// page in a real browser and held line by line against fdexplain's text for the same input.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { afterRun, startBrowser, waitForResults } from './browser.mjs';
import { nativeExplanation, sourceDir } from './native.mjs';

const explainCases = path.join(sourceDir, 'tests/cli/explain_cases');
const fixtures = path.join(sourceDir, 'web/tests/fixtures');

// Each input with what it shows; together they cover everything the JSON can hold (checked below).
const cases = [
  [path.join(explainCases, 'derivation_cites_a_later_dependency.in'), 'citation and schema steps, growth'],
  [path.join(explainCases, 'preserved_through_schemas.in'), 'derived through schemas, growth'],
  [path.join(explainCases, 'long_derivations_share_lemmas.in'), 'lemmas cited and stated'],
  [path.join(explainCases, 'lost_derivable_sets_cite_each_other.in'), 'derivable sets cited'],
  [path.join(explainCases, 'empty_input.in'), 'no schemas'],
  [path.join(explainCases, 'lossless_join_found_by_the_chase.in'), 'lost, lossless chase'],
  [path.join(explainCases, 'lossy_join_found_by_the_chase.in'), 'trivial, the chase\'s final table'],
  [path.join(explainCases, 'lossy_join_found_by_a_stuck_growth.in'), 'stuck growth'],
  [path.join(explainCases, 'lossy_join_table_shown.in'), 'closures'],
  [path.join(fixtures, 'join_attribute_held_by_no_schema.txt'), 'unheld attribute'],
  [path.join(fixtures, 'one_schema_holds_every_attribute.txt'), 'growth without a step, counts of one'],
  [path.join(fixtures, 'tables_too_wide_to_show.txt'), 'counterexample and certificate described'],
  [path.join(fixtures, 'chase_table_too_large_to_show.txt'), 'the chase\'s final table described'],
];

// Only the chase decides this input (a chain hung on a textbook decomposition that needs it), and
// it needs more than 1 MB: at that bound the join is not decided. The page's own bound is far
// larger, so this one is drawn from fdexplain's JSON. 195 schemas: the page draws 200 at first.
function overBoundInput() {
  const schemas = ['A,D', 'A,B', 'B,E', 'C,D,E', 'A,E'];
  const dependencies = ['A->C', 'B->C', 'C->D', 'D,E->C', 'C,E->A'];
  let previous = 'E';
  for (let i = 1; i <= 190; ++i) {
    schemas.push(`${previous},X${i}`);
    dependencies.push(`${previous}->X${i}`);
    previous = `X${i}`;
  }
  return [...schemas, '', ...dependencies, ''].join('\n');
}

/// fdexplain's text in parts: the summary, the schemas, each dependency's lines, each lemma's,
/// the unheld names' line, the join's lines and the verdict.
function textParts(text) {
  const parts = { summary: null, schemas: [], dependencies: [], lemmas: [], unheld: null, join: [],
                  verdict: null };
  let block = null;
  for (const line of text.split('\n')) {
    let m;
    if (line === '') continue;
    if (line.startsWith('  ')) {
      assert.ok(block, `an indented line outside a block: ${line}`);
      block.push(line.slice(2));
    } else if (parts.summary === null) {
      parts.summary = line;
    } else if ((m = /^schema (\d+): (.*)$/.exec(line))) {
      parts.schemas.push([Number(m[1]), m[2]]);
    } else if ((m = /^dependency (\d+): (.*)$/.exec(line))) {
      block = [];
      parts.dependencies.push({ number: Number(m[1]), dependency: m[2], lines: block });
    } else if ((m = /^lemma (\d+): (.*)$/.exec(line))) {
      block = [];
      parts.lemmas.push({ number: Number(m[1]), lemma: m[2], lines: block });
    } else if (line.startsWith('named by a dependency but held by no schema: ')) {
      parts.unheld = line;
    } else if ((m = /^lossless join: (.*)$/.exec(line))) {
      block = parts.join;
      block.push(m[1]);
    } else {
      parts.verdict = line;
      block = null;
    }
  }
  return parts;
}

/// The page's explanation in the same parts, each block as lines in the order drawn: paragraphs
/// and steps as their text, a table as its title, `over: COLUMNS` and `row K: CELLS`. Help text,
/// which elaborates for the eye, is left out.
function drawnParts(page) {
  return page.$eval('#explanation', (root) => {
    const blockLines = (node) => {
      const lines = [];
      for (const part of node.querySelectorAll('p:not(.help):not(.table-title), ol.steps > li, table')) {
        if (part.tagName !== 'TABLE') {
          lines.push(part.textContent);
          continue;
        }
        const rows = [...part.querySelectorAll('tr')].map((row) => [...row.cells].map((c) => c.textContent));
        const title = document.getElementById(part.getAttribute('aria-labelledby'));
        lines.push(title.textContent, `over: ${rows[0].slice(1).join(',')}`);
        for (const row of rows.slice(1)) lines.push(`row ${row[0]}: ${row.slice(1).join(',')}`);
      }
      return lines;
    };
    const headings = [...root.querySelectorAll('h4')];
    const unheld = headings.find((h) => h.textContent.startsWith('Named by a dependency'));
    return {
      summary: root.querySelector('p').textContent,
      // A schema's number is its place in the list; a dependency's is its item's value.
      schemas: [...root.querySelectorAll('ol.schemas > li')].map((li, i) => [i + 1, li.textContent]),
      dependencies: [...root.querySelectorAll('ol.dependencies > li')].map((li) => ({
        number: li.value,
        badge: li.querySelector('.badge').textContent,
        dependency: li.querySelector('p > code').textContent,
        lines: blockLines(li).slice(1),
      })),
      lemmas: [...root.querySelectorAll('ol.lemmas > li')].map((li) => ({
        number: li.value,
        lemma: li.querySelector('p > code').textContent,
        lines: blockLines(li).slice(1),
      })),
      unheld: `${unheld.textContent}: ${unheld.nextElementSibling.textContent}`,
      join: blockLines(root.querySelector('.join')),
    };
  });
}

/// A line on the page says a line of fdexplain's when it is that line as a sentence: a capital
/// first letter, a closing stop or colon, or words after a comma or in parentheses that add to it.
function says(drawn, written) {
  const sentence = drawn.charAt(0).toLowerCase() + drawn.slice(1);
  return sentence === written || sentence === written + '.' || sentence === written + ':' ||
         sentence.startsWith(written + ', ') || sentence.startsWith(written + ' (');
}

// fdexplain writes a table's title and its columns on one line; the page a title over the table.
function splitTitles(lines) {
  return lines.flatMap((line) => {
    const m = /^(.*?),? over: (.*)$/.exec(line);
    return m ? [m[1], `over: ${m[2]}`] : [line];
  });
}

function assertBlockSays(drawn, written, what) {
  const expected = splitTitles(written);
  const shown = `\n  page:      ${JSON.stringify(drawn, null, 1)}\n  fdexplain: ${JSON.stringify(expected, null, 1)}`;
  assert.equal(drawn.length, expected.length, `${what}: as many lines${shown}`);
  drawn.forEach((line, i) => assert.ok(says(line, expected[i]), `${what}, line ${i + 1}${shown}`));
}

function assertPageSaysText(drawn, text) {
  const written = textParts(text);
  assert.ok(says(drawn.summary, written.summary), `summary: ${drawn.summary}`);
  assert.deepEqual(drawn.schemas, written.schemas);
  assert.equal(drawn.dependencies.length, written.dependencies.length, 'dependencies');
  written.dependencies.forEach((d, i) => {
    const shown = drawn.dependencies[i];
    const what = `dependency ${d.number}`;
    assert.equal(shown.number, d.number, what);
    assert.equal(shown.dependency, d.dependency, what);
    // fdexplain opens with "preserved: …" or a line "lost"; the page says it in the badge.
    const lost = d.lines[0] === 'lost';
    assert.equal(shown.badge, lost ? 'lost' : 'preserved', what);
    const lines = lost ? d.lines.slice(1) : [d.lines[0].replace(/^preserved: /, ''), ...d.lines.slice(1)];
    assertBlockSays(shown.lines, lines, what);
  });
  assert.equal(drawn.lemmas.length, written.lemmas.length, 'lemmas');
  written.lemmas.forEach((l, i) => {
    const what = `lemma ${l.number}`;
    assert.equal(drawn.lemmas[i].number, l.number, what);
    assert.equal(drawn.lemmas[i].lemma, l.lemma, what);
    assertBlockSays(drawn.lemmas[i].lines, l.lines, what);
  });
  assert.ok(says(drawn.unheld, written.unheld), `unheld: ${drawn.unheld}`);
  assertBlockSays(drawn.join, written.join, 'lossless join');
  return written;
}

let session;
let page;
let scratch;
const errors = [];
const overBound = ['--chase-memory', '1'];

/// What the JSON of every case holds: its certificates, steps, join methods and tables.
function kindsHeld(jsons) {
  const seen = { certificates: new Set(), steps: new Set(), derivable: new Set(), methods: new Set(),
                 growth: new Set(), tables: new Set() };
  for (const json of jsons) note(seen, json);
  const sorted = (set) => [...set].sort();
  return Object.fromEntries(Object.entries(seen).map(([kind, set]) => [kind, sorted(set)]));
}

function stepKind(s) {
  return s.schema !== undefined ? 'schema' : s.lemma !== undefined ? 'lemma' : 'dependency';
}

function note(seen, json) {
  for (const l of json.lemmas ?? []) for (const s of l.steps) seen.steps.add(`${stepKind(s)} in a lemma`);
  for (const d of json.dependencies) {
    seen.certificates.add(d.certificate);
    for (const s of d.steps ?? []) seen.steps.add(stepKind(s));
    if (d.certificate === 'lost') seen.derivable.add(d.derivable_of === undefined ? 'listed' : 'cited');
    if (d.counterexample) seen.tables.add(d.counterexample.rows ? 'counterexample shown' : 'counterexample described');
  }
  const j = json.lossless_join;
  seen.methods.add(j.method);
  if (j.method === 'growth') seen.growth.add(j.steps.length ? 'with steps' : 'without a step');
  if (['closures', 'stuck_growth'].includes(j.method) || (j.method === 'chase' && j.lossless === false)) {
    seen.tables.add(j.table ? 'join table shown' : 'join table described');
  }
}

before(async () => {
  session = await startBrowser();
  scratch = mkdtempSync(path.join(os.tmpdir(), 'fdp-drawn-'));
  page = await session.browser.newPage();
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => errors.push(`page error: ${error.message}`));
  await page.setViewport({ width: 1280, height: 900 });
  await page.goto(session.url);
  await waitForResults(page);
});

after(async () => {
  await session?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
  assert.deepEqual(errors, [], 'errors in the browser console');
});

describe('the explanation drawn on the page reads as fdexplain writes it', () => {
  for (const [input, what] of cases) {
    test(`${path.basename(input)}: ${what}`, async () => {
      const file = await page.$('#file');
      await afterRun(page, () => file.uploadFile(input));
      const text = nativeExplanation(input, false).toString('utf8');
      const written = assertPageSaysText(await drawnParts(page), text);
      assert.equal(await page.$eval('#verdict-line', (node) => node.textContent), written.verdict);
    });
  }

  test('a chase over its memory bound: not decided', async () => {
    const input = path.join(scratch, 'over_bound.txt');
    writeFileSync(input, overBoundInput());
    const json = nativeExplanation(input, true, overBound).toString('utf8');
    await page.evaluate((json) => {
      const e = FdpRender.firstPage(JSON.parse(json), 200);
      document.getElementById('explanation').replaceChildren(FdpRender.explanation(e, async () => []));
    }, json);
    assertPageSaysText(await drawnParts(page), nativeExplanation(input, false, overBound).toString('utf8'));
  });

  test('the cases hold every certificate, step, join method and table the JSON can hold', () => {
    const input = path.join(scratch, 'over_bound_kinds.txt');
    writeFileSync(input, overBoundInput());
    const jsons = [...cases.map(([file]) => nativeExplanation(file, true)),
                   nativeExplanation(input, true, overBound)].map((bytes) => JSON.parse(bytes));
    assert.deepEqual(kindsHeld(jsons), {
      certificates: ['derived', 'inside schema', 'lost', 'trivial'],
      steps: ['dependency', 'lemma', 'lemma in a lemma', 'schema', 'schema in a lemma'],
      derivable: ['cited', 'listed'],
      // Each JoinMethod as the JSON names it.
      methods: ['chase', 'closures', 'growth', 'memory_bound', 'no_schemas', 'stuck_growth',
                'unheld_attribute'],
      growth: ['with steps', 'without a step'],
      tables: ['counterexample described', 'counterexample shown', 'join table described',
               'join table shown'],
    });
  });
});
