// A static server for the tests: the built site, and the corpus under /corpus/, from 127.0.0.1
// on a free port. Every request is logged, so that a test can tell that the page asked for
// nothing else.
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join } from 'node:path';

const Types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

export function serve(siteDir, corpusDir) {
  const requests = [];
  const server = createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    requests.push(url.pathname);
    const path = decodeURIComponent(url.pathname);
    const file = path.startsWith('/corpus/')
      ? join(corpusDir, path.slice('/corpus/'.length))
      : join(siteDir, path === '/' ? 'index.html' : path);
    if (!file.startsWith(siteDir) && !file.startsWith(corpusDir)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = readFileSync(file);
      response.writeHead(200, { 'content-type': Types[extname(file)] || 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((done) => {
    server.listen(0, '127.0.0.1', () => done({ server, requests, port: server.address().port }));
  });
}

