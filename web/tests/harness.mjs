// What the browser tests share: the site served on 127.0.0.1 (with the tests' own Works under
// /fixtures/), Debian's Chromium driven headless, and velmora-tool render of the same frames.
import { execFileSync } from 'node:child_process';
import { createReadStream, existsSync, mkdtempSync, readFileSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, delimiter, join, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from '../tools/serve.mjs';
import { readPng } from './png.mjs';

export const root = resolve(import.meta.dirname, '../..');
export const site = join(root, 'build-web', 'site');
export const nativeBuild = resolve(root, process.env.VELMORA_BUILD || 'build');
export const tool = join(nativeBuild, 'src', 'tool', 'velmora-tool');
export const scratch = mkdtempSync(join(tmpdir(), 'velmora-web-test-'));

// The browser the user has on PATH, or the one a setting names.
export function findChromium() {
  if (process.env.VELMORA_CHROMIUM) return process.env.VELMORA_CHROMIUM;
  for (const folder of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = join(folder, name);
      if (existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no chromium on PATH (install it with scripts/install-deps web)');
}

export async function launch() {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'];
  return chromium.launch({ executablePath: findChromium(), headless: true, args });
}

// The site, with the files of `fixtures` (name -> path) under /fixtures/ and `pages` (path -> HTML).
export async function serveSite(fixtures = {}, pages = {}) {
  const extra = {};
  for (const [name, path] of Object.entries(fixtures)) {
    extra['/fixtures/' + name] = (request, response) => {
      response.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': statSync(path).size });
      createReadStream(path).pipe(response);
    };
  }
  for (const [path, html] of Object.entries(pages)) {
    extra[path] = (request, response) => {
      response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
      response.end(html);
    };
  }
  const server = await serve(site, 0, extra);
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

// A page that records its uncaught exceptions and console errors.
export async function newPage(browser) {
  const page = await browser.newPage();
  page.problems = [];
  page.on('pageerror', (error) => page.problems.push('exception: ' + error.message));
  page.on('console', (message) => { if (message.type() === 'error') page.problems.push('console: ' + message.text()); });
  return page;
}

export async function canvasRgba(page, selector = '#velmora-canvas') {
  const result = await page.evaluate((sel) => {
    let canvas = document.querySelector(sel);
    if (!canvas) {
      const host = document.querySelector('velmora-player');
      canvas = host && host.shadowRoot.querySelector('canvas');
    }
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 8192) text += String.fromCharCode.apply(null, data.subarray(i, i + 8192));
    return { width: canvas.width, height: canvas.height, bytes: btoa(text) };
  }, selector);
  return { width: result.width, height: result.height, rgba: Buffer.from(result.bytes, 'base64') };
}

// velmora-tool render of `frames` (one run, frames in increasing order, as the page steps them).
export function renderNative(work, frames, seed, time) {
  const out = mkdtempSync(join(scratch, 'render-'));
  execFileSync(tool, ['render', work, '--frames', frames.join(','), '--out', join(out, 'f%d.png'),
                      '--seed', String(seed), '--time', time],
               { env: { ...process.env, XDG_CACHE_HOME: join(scratch, 'cache'), VELMORA_AUDIO: 'null' }, stdio: 'pipe' });
  const pictures = new Map();
  for (const frame of frames) pictures.set(frame, readPng(join(out, `f${frame}.png`)));
  return pictures;
}

// The message velmora-tool prints for a file it cannot open (its last lines, trimmed).
export function nativeMessage(work) {
  try {
    execFileSync(tool, ['render', work, '--frames', '1', '--out', join(scratch, 'unused.png')],
                 { env: { ...process.env, XDG_CACHE_HOME: join(scratch, 'cache'), VELMORA_AUDIO: 'null' }, stdio: 'pipe' });
    return '';
  } catch (error) {
    return error.stderr.toString();
  }
}

// Packs a Work with velmora-tool pack from a description and the files beside it.
export function packWork(description, output) {
  execFileSync(tool, ['pack', description, '-o', output], { stdio: 'pipe' });
  return output;
}

export const demoWork = join(site, 'demo.spv');
export const demoAssets = join(nativeBuild, 'data', 'demo-assets');
export { basename, readFileSync };
