// How soon the page shows a result once the user stops typing: in chromium, types a character
// into a textbook input, over and over, and reads the page's own measure from the moment the
// debounce fires (the run starts) to the first frame after the result is in the page. Then opens
// the generated wide input (7.7 MB) in a fresh page, three times in a row, when the generator is
// built.
//   node web/bench/latency.mjs [--runs N]
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { afterRun, startBrowser, waitForResults } from '../tests/browser.mjs';
import { generated } from '../tests/native.mjs';

const runsAt = process.argv.indexOf('--runs');
const runs = runsAt === -1 ? 25 : Number(process.argv[runsAt + 1]);
const textbook = 'A,B,C\nC,D\n\nA->B\nC->D\n';

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const session = await startBrowser();
try {
  const page = await session.browser.newPage();
  const opened = performance.now();
  await page.goto(session.url);
  await waitForResults(page);
  const firstLoad = performance.now() - opened;
  await page.$eval('#text', (node, text) => { node.value = text; }, textbook);
  const samples = [];
  for (let r = 0; r < runs; ++r) {
    await page.click('#text');
    // Alternately add and remove a name's last letter, so that every run has new input.
    await afterRun(page, () => (r % 2 ? page.keyboard.press('Backspace') : page.keyboard.type('E')));
    await page.waitForFunction(() => performance.getEntriesByName('fdp-result').length > 0);
    samples.push(await page.evaluate(() => {
      const entries = performance.getEntriesByName('fdp-result');
      const last = entries.at(-1).duration;
      performance.clearMeasures('fdp-result');
      return last;
    }));
  }
  console.log(`page opened to first result (worked example, module compiled): ${firstLoad.toFixed(0)} ms`);
  console.log(`debounce fired to result shown, textbook input, ${runs} edits: ` +
              `median ${median(samples).toFixed(1)} ms, max ${Math.max(...samples).toFixed(1)} ms`);

  const wide = generated(['wide', '2']);
  if (wide) {
    const work = mkdtempSync(path.join(os.tmpdir(), 'fdp-latency-'));
    const file = path.join(work, 'wide.txt');
    writeFileSync(file, wide);
    const fresh = await session.browser.newPage();
    await fresh.goto(session.url);
    await waitForResults(fresh);
    // The page's longest main-thread task while the worker runs: what a user would feel.
    await fresh.evaluate(() => {
      window.longestTask = 0;
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) window.longestTask = Math.max(window.longestTask, entry.duration);
      }).observe({ type: 'longtask' });
    });
    const times = [];
    for (let r = 0; r < 3; ++r) {
      const input = await fresh.$('#file');
      await afterRun(fresh, () => input.uploadFile(file), 300000);
      times.push(await fresh.evaluate(() => performance.getEntriesByName('fdp-result').at(-1).duration));
    }
    rmSync(work, { recursive: true, force: true });
    console.log(`wide input (${(wide.length / 1e6).toFixed(1)} MB) opened from a file in a fresh page, ` +
                `report and explanation shown: ${times.map((t) => `${(t / 1000).toFixed(2)} s`).join(', ')}; ` +
                `longest main-thread task meanwhile ${(await fresh.evaluate(() => window.longestTask)).toFixed(0)} ms`);
  }
} finally {
  await session.close();
}
