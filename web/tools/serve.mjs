// A static file server for the site on the loopback address only: node serve.mjs DIR [PORT].
// Used by make serve-web, the browser tests and the benchmark (PORT 0 picks a free port and prints
// it). Paths are resolved inside DIR; anything that leaves it is refused.
import { createServer } from 'node:http';
import { createReadStream, statSync } from 'node:fs';
import { extname, join, normalize, resolve, sep } from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript',
  '.css': 'text/css', '.wasm': 'application/wasm', '.png': 'image/png', '.ttf': 'font/ttf',
  '.txt': 'text/plain; charset=utf-8', '.json': 'application/json',
};

export function serve(dir, port = 0, extra = {}) {
  const rootDir = resolve(dir);
  const server = createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const path = decodeURIComponent(url.pathname);
    if (extra[path]) { extra[path](request, response); return; }
    const file = normalize(join(rootDir, path.endsWith('/') ? path + 'index.html' : path));
    if (file !== rootDir && !file.startsWith(rootDir + sep)) { response.writeHead(403); response.end(); return; }
    let info;
    try { info = statSync(file); } catch { response.writeHead(404); response.end('not found'); return; }
    if (!info.isFile()) { response.writeHead(404); response.end('not found'); return; }
    response.writeHead(200, { 'content-type': types[extname(file)] || 'application/octet-stream',
                              'content-length': info.size, 'cache-control': 'no-cache' });
    createReadStream(file).pipe(response);
  });
  return new Promise((done) => server.listen(port, '127.0.0.1', () => done(server)));
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const server = await serve(process.argv[2] || 'build-web/site', Number(process.argv[3] || 8080));
  console.log(`serving ${process.argv[2]} on http://127.0.0.1:${server.address().port}/`);
}
