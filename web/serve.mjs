// Serves the built site on the loopback address: `node web/serve.mjs [SITE_DIR] [--port N]`.
// The browser tests start the same server on a free port.
import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png',
};

export const defaultSite = path.resolve(import.meta.dirname, '../build-web/web/site');

/// Starts serving `site` on 127.0.0.1:`port` (0 picks a free port); resolves to the server.
/// `failures` maps a path to how many times it is answered 503 before it is served (for tests).
export function serve(site = defaultSite, port = 0, { failures = {} } = {}) {
  const root = path.resolve(site);
  const toFail = new Map(Object.entries(failures));
  const server = http.createServer(async (request, response) => {
    const pathname = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    if (toFail.get(pathname) > 0) {
      toFail.set(pathname, toFail.get(pathname) - 1);
      response.writeHead(503).end();
      return;
    }
    const file = path.join(root, pathname.endsWith('/') ? pathname + 'index.html' : pathname);
    // Nothing outside the site folder is served.
    if (file !== root && !file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const info = await stat(file);
      if (!info.isFile()) throw new Error('not a file');
      response.writeHead(200, {
        'Content-Type': types[path.extname(file)] ?? 'application/octet-stream',
        'Content-Length': info.size,
        'Cache-Control': 'no-cache',
      });
      createReadStream(file).pipe(response);
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    }
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const portAt = args.indexOf('--port');
  const port = portAt === -1 ? 8080 : Number(args.splice(portAt, 2)[1]);
  const site = args[0] ?? defaultSite;
  const server = await serve(site, port);
  console.log(`serving ${site} at http://127.0.0.1:${server.address().port}/ (Ctrl-C stops)`);
}
