// Starts Debian's chromium through puppeteer-core with a fresh profile, and the site's server on
// a free loopback port.
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

import { serve } from '../serve.mjs';
import { siteDir } from './core_in_node.mjs';

/// {browser, server, url, close()}: the site served and a browser ready to open it.
export async function startBrowser(site = siteDir()) {
  const profile = mkdtempSync(path.join(os.tmpdir(), 'fdp-chromium-'));
  const server = await serve(site, 0);
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--headless', '--disable-gpu', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           `--user-data-dir=${profile}`],
  });
  return {
    browser,
    server,
    url: `http://127.0.0.1:${server.address().port}/`,
    async close() {
      await browser.close();
      await new Promise((resolve) => server.close(resolve));
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/// Waits until the page shows the results of its latest run.
export async function waitForResults(page, timeout = 30000) {
  await page.waitForFunction(
    () => document.getElementById('status').textContent.startsWith('Done') &&
          document.getElementById('results').getAttribute('aria-busy') === 'false',
    { timeout });
}
