// Regenerates web/screenshot.png, the page with the worked example at a laptop's width, and
// web/screenshot-table.png, its table panel with examples/timetable.csv opened.
// Run after building the site: node web/screenshot.mjs [SITE_DIR]
import path from 'node:path';

import { startBrowser, waitForResults } from './tests/browser.mjs';

const session = await startBrowser(process.argv[2]);
try {
  const page = await session.browser.newPage();
  await page.setViewport({ width: 1280, height: 1400 });
  await page.goto(session.url);
  await waitForResults(page);
  const out = path.join(import.meta.dirname, 'screenshot.png');
  await page.screenshot({ path: out });
  console.log(`wrote ${out}`);

  const table = await page.$('#table-file');
  await table.uploadFile(path.join(import.meta.dirname, '../examples/timetable.csv'));
  await page.waitForFunction(() => {
    const section = document.getElementById('table-section');
    return section.dataset.done !== undefined && section.getAttribute('aria-busy') === 'false';
  }, { timeout: 60000 });
  const panel = path.join(import.meta.dirname, 'screenshot-table.png');
  await (await page.$('#table-section')).screenshot({ path: panel });
  console.log(`wrote ${panel}`);
} finally {
  await session.close();
}
