// The browser half of make bench-web, beside the native half's figures of the same run:
//   node bench/bench.mjs FOLDER NATIVE_JSON
// FOLDER holds heavy.spv and large.spv (written by velmora-web-bench-native). Prints the figures
// and one goal line per goal.
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { launch, site } from '../tests/harness.mjs';
import { serve } from '../tools/serve.mjs';

const [folder, nativeJson] = process.argv.slice(2);
const native = JSON.parse(nativeJson);

// Runs in a worker, as the page's engine does: the median of single stepped frames of the heavy
// Work, and the median of three one-thread extractions of the large one.
const workerSource = `
importScripts('velmora-web.js');
self.onmessage = async (event) => {
  const { heavy, large } = event.data;
  const m = await createVelmora({ print: () => {}, printErr: () => {} });
  for (const f of ['/', '/home', '/home/web_user', '/home/web_user/.cache']) {
    if (!m.FS.analyzePath(f).exists) m.FS.mkdir(f);
    m.FS.chmod(f, 0o755);
  }
  m.FS.mkdir('/bench');
  m.FS.chmod('/bench', 0o755);
  m.FS.writeFile('/bench/heavy.spv', new Uint8Array(heavy));
  m.FS.writeFile('/bench/large.spv', new Uint8Array(large));
  const player = new m.Player(1, 0, false, '/bench/work');
  const outcome = player.open('/bench/heavy.spv');
  if (!outcome.opened) { self.postMessage({ error: 'the heavy Work did not open: ' + outcome.message }); return; }
  const frames = [];
  for (let f = 2; f <= 200; ++f) {
    const start = performance.now();
    if (player.stepTo(f) !== 0) { self.postMessage({ error: 'frame ' + f + ' failed' }); return; }
    frames.push(performance.now() - start);
  }
  frames.sort((a, b) => a - b);
  const extractions = [];
  for (let run = 0; run < 3; ++run) {
    const start = performance.now();
    const code = m.extractWork('/bench/large.spv', '/bench/extract' + run);
    extractions.push(performance.now() - start);
    if (code !== 0) { self.postMessage({ error: 'extraction failed with ' + code }); return; }
  }
  extractions.sort((a, b) => a - b);
  self.postMessage({ frameMs: frames[frames.length >> 1], extractMs: extractions[1] });
};`;

const fixtures = { 'heavy.spv': join(folder, 'heavy.spv'), 'large.spv': join(folder, 'large.spv') };
const bytes = (name) => (request, response) => {
  response.writeHead(200, { 'content-type': 'application/octet-stream' });
  response.end(readFileSync(fixtures[name]));
};
const bench = await serve(site, 0, {
  '/fixtures/heavy.spv': bytes('heavy.spv'),
  '/fixtures/large.spv': bytes('large.spv'),
  '/bench.html': (request, response) => {
    response.writeHead(200, { 'content-type': 'text/html' });
    response.end('<!doctype html><meta charset="utf-8"><link rel="icon" href="data:,">');
  },
  '/bench-worker.js': (request, response) => {
    response.writeHead(200, { 'content-type': 'text/javascript' });
    response.end(workerSource);
  },
});
const base = `http://127.0.0.1:${bench.address().port}/`;
const browser = await launch();
const page = await browser.newPage();
await page.goto(base + 'bench.html');
const web = await page.evaluate(async () => {
  const [heavy, large] = await Promise.all(['fixtures/heavy.spv', 'fixtures/large.spv'].map(
    (u) => fetch(u).then((r) => r.arrayBuffer())));
  return new Promise((resolve) => {
    const worker = new Worker('bench-worker.js');
    worker.onmessage = (event) => resolve(event.data);
    worker.onerror = (event) => resolve({ error: event.message });
    worker.postMessage({ heavy, large }, [heavy, large]);
  });
});
await browser.close();
bench.close();
if (web.error) {
  console.error('bench-web: ' + web.error);
  process.exit(1);
}

// What a server sends of the site's code: its WASM and JS gzipped, fonts apart.
let siteBytes = 0;
for (const name of readdirSync(site)) {
  if (/\.(wasm|js)$/.test(name)) siteBytes += gzipSync(readFileSync(join(site, name))).length;
}

console.log(`heavy Work frame: browser median ${web.frameMs.toFixed(3)} ms, native ${native.frameMs.toFixed(3)} ms, ` +
            `of a ${native.heavyFrameTimeMs.toFixed(1)} ms frame`);
console.log(`extraction of a ${(native.largeBytes / 1e6).toFixed(1)} MB Work on one thread: browser worker ` +
            `${web.extractMs.toFixed(1)} ms, native ${native.extractMs.toFixed(1)} ms`);
console.log(`site code (WASM + JS, gzip): ${(siteBytes / 1e6).toFixed(3)} MB`);
const goal = (name, value, op, target) => {
  const met = op === '<=' ? value <= target : value >= target;
  console.log(`goal ${name}: ${value.toFixed(3)} (target ${op} ${target.toFixed(2)}) ${met ? 'met' : 'missed'}`);
};
goal('web_frame_vs_native', web.frameMs / native.frameMs, '<=', 2);
goal('web_frame_vs_frame_time', web.frameMs / native.heavyFrameTimeMs, '<=', 0.1);
goal('web_extraction_vs_native', web.extractMs / native.extractMs, '<=', 3);
goal('web_site_code_mb', siteBytes / 1e6, '<=', 3);
