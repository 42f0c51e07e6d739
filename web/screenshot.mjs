// Regenerates web/screenshot.png: the page with the worked example, at a laptop's width.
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
} finally {
  await session.close();
}
