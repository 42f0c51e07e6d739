// Starts Debian's chromium through puppeteer-core with a fresh profile, and the site's server on
// a free loopback port; helpers to act on the page and wait for its results.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

import { serve } from '../serve.mjs';
import { siteDir } from './core_in_node.mjs';

/// {browser, url, downloads, close()}: the site served and a browser ready to open it.
/// Downloads land in `downloads`, named by the browser's id for each.
export async function startBrowser(site = siteDir(), serverOptions = {}) {
  const profile = mkdtempSync(path.join(os.tmpdir(), 'fdp-chromium-'));
  const downloads = path.join(profile, 'downloads');
  const server = await serve(site, 0, serverOptions);
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--headless', '--disable-gpu', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           `--user-data-dir=${profile}`],
  });
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior',
                 { behavior: 'allowAndName', downloadPath: downloads, eventsEnabled: true });
  return {
    browser,
    server,
    url: `http://127.0.0.1:${server.address().port}/`,
    /// Clicks `selector` on the page and resolves to the bytes of the file it downloads. A click
    /// that starts no download within 30 s (seen once on a loaded machine) is made once more;
    /// a second silence fails the test.
    async download(page, selector) {
      for (let attempt = 1; ; ++attempt) {
        let on;
        const done = new Promise((resolve, reject) => {
          on = (event) => {
            if (event.state === 'inProgress') return;
            if (event.state === 'completed') resolve(event.guid);
            else reject(new Error(`download ${event.state}`));
          };
          cdp.on('Browser.downloadProgress', on);
        });
        let timer;
        const silence = new Promise((resolve) => { timer = setTimeout(() => resolve(null), 30000); });
        try {
          await page.click(selector);
          const guid = await Promise.race([done, silence]);
          if (guid !== null) return readFileSync(path.join(downloads, guid));
        } finally {
          clearTimeout(timer);
          cdp.off('Browser.downloadProgress', on);
        }
        if (attempt === 2) throw new Error(`clicking ${selector} started no download in 30 s, twice`);
      }
    },
    async close() {
      await browser.close();
      await new Promise((resolve) => server.close(resolve));
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/// Runs `action` and waits until the page shows the results of a run started after it.
export async function afterRun(page, action, timeout = 60000) {
  const before = await page.$eval('#results', (node) => node.dataset.run ?? '');
  await action();
  await page.waitForFunction(
    (previous) => {
      const results = document.getElementById('results');
      return (results.dataset.run ?? '') !== previous &&
             results.getAttribute('aria-busy') === 'false';
    },
    { timeout }, before);
}

/// Waits until the page shows the results of its first run.
export async function waitForResults(page, timeout = 60000) {
  await page.waitForFunction(() => document.getElementById('results').dataset.run !== undefined,
                             { timeout });
}
