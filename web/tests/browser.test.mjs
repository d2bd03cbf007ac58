// The page in headless Chromium: its frames against velmora-tool render of the same frames, its
// messages for files it cannot play, its sound in the Web Audio graph, and the embedding element.
import assert from 'node:assert/strict';
import { cpSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  canvasRgba, demoAssets, demoWork, launch, nativeMessage, newPage, packWork, renderNative, root,
  scratch, serveSite,
} from './harness.mjs';
import { differingPixels, rgbOf, writePng } from './png.mjs';

const artefacts = join(root, 'build-web', 'artefacts');

let browser;
let served;
const fixtures = {};

// A Work of the Work writer unlike the demo: another mode, a Mincho text, another clock format.
function makeVariantWork() {
  const folder = join(scratch, 'variant');
  cpSync(demoAssets, folder, { recursive: true });
  const description = JSON.parse(readFileSync(join(folder, 'demo.json'), 'utf8'));
  description.environment.displayMode = { width: 800, height: 600, bits: 16 };
  description.environment.frameCount = 150;
  description.environment.speed = '15';
  for (const object of description.objects) {
    const text = object.data.textObject;
    if (text) { text.font.faceName = 'ＭＳ 明朝'; text.font.height = -36; text.text = '試験 Mincho 0123'; }
    if (object.data.clock) object.data.clock.format = 1;
  }
  writeFileSync(join(folder, 'demo.json'), JSON.stringify(description));
  return packWork(join(folder, 'demo.json'), join(scratch, 'variant.spv'));
}

// The demo with a movie no decoder can read.
function makeMovieWork() {
  const folder = join(scratch, 'movie');
  cpSync(demoAssets, folder, { recursive: true });
  const description = JSON.parse(readFileSync(join(folder, 'demo.json'), 'utf8'));
  description.objects.push({ id: 9, name: '動画', kind: 'avi', data: { file: 'clip.avi' } });
  description.world.push({ id: 8, eventName: '動画', objectName: '動画',
                           keys: ['key(0,show)', 'key(1,show,play)', 'key(200,show)'] });
  writeFileSync(join(folder, 'demo.json'), JSON.stringify(description));
  const junk = Buffer.alloc(4096);
  for (let i = 0; i < junk.length; ++i) junk[i] = (i * 7919 + 13) & 255;
  writeFileSync(join(folder, 'clip.avi'), Buffer.concat([Buffer.from('RIFF\x00\x10\x00\x00AVI LIST'), junk]));
  return packWork(join(folder, 'demo.json'), join(scratch, 'movie.spv'));
}

function makeBrokenFiles() {
  const demo = readFileSync(demoWork);
  const middle = Buffer.from(demo);
  for (let i = middle.length >> 1; i < (middle.length >> 1) + 64; ++i) middle[i] ^= 0x5a;
  writeFileSync(join(scratch, 'damaged-inside.spv'), middle);
  writeFileSync(join(scratch, 'not-a-package.spv'), 'these are not the bytes of a package\n');
  writeFileSync(join(scratch, 'notes.txt'), 'a text file\n');
}

before(async () => {
  makeBrokenFiles();
  fixtures['variant.spv'] = makeVariantWork();
  fixtures['movie.spv'] = makeMovieWork();
  for (const name of ['damaged-inside.spv', 'not-a-package.spv', 'notes.txt']) fixtures[name] = join(scratch, name);
  const embed = '<!doctype html><meta charset="utf-8"><link rel="icon" href="data:,">' +
    '<script src="velmora.js"></script>' +
    '<velmora-player src="demo.spv" frame="120" seed="3" time="2026-03-04T05:06:07Z"></velmora-player>';
  served = await serveSite(fixtures, { '/embed.html': embed });
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (served) served.server.close();
});

// Opens a link to a moment and then steps on to each further frame, as render steps a frame list.
async function framesInPage(work, frames, seed, time) {
  const page = await newPage(browser);
  const query = new URLSearchParams({ work, frame: String(frames[0]), seed: String(seed), time });
  await page.goto(served.url + 'index.html?' + query);
  await page.waitForFunction(() => document.body.dataset.velmoraFrame !== undefined, null, { timeout: 60000 });
  assert.equal(await page.evaluate(() => document.body.dataset.velmoraFrame), String(frames[0]));
  const shown = new Map([[frames[0], await canvasRgba(page)]]);
  for (const frame of frames.slice(1)) {
    assert.equal(await page.evaluate((f) => self.velmoraView.showFrame(f), frame), frame);
    shown.set(frame, await canvasRgba(page));
  }
  return { page, shown };
}

// A frame that differs is kept in build-web/artefacts/ as the desktop's and the page's pictures.
function assertSamePixels(native, shown, label) {
  for (const [frame, picture] of native) {
    const canvas = shown.get(frame);
    assert.equal(`${canvas.width}x${canvas.height}`, `${picture.width}x${picture.height}`, `${label} frame ${frame}: size`);
    const diff = differingPixels(picture.rgb, canvas.rgba);
    if (diff.count !== 0) {
      mkdirSync(artefacts, { recursive: true });
      writePng(join(artefacts, `${label}-${frame}-desktop.png`), picture.width, picture.height, picture.rgb);
      writePng(join(artefacts, `${label}-${frame}-page.png`), canvas.width, canvas.height, rgbOf(canvas.rgba));
    }
    assert.equal(diff.count, 0, `${label} frame ${frame}: ${diff.count} pixels differ, the first at ` +
      `(${diff.first % picture.width}, ${Math.floor(diff.first / picture.width)})`);
  }
}

describe('frames are the desktop render\'s pixels', () => {
  // Fade-in and translucent text, the panel's effects and translucency, the flip of the tile,
  // the star's path, the random balls, the spinner's sequence and the clock.
  const demoFrames = [1, 10, 25, 45, 100, 101, 125, 180, 200];
  for (const [seed, time] of [[1, '2026-01-02T03:04:05Z'], [7, '2025-07-08T23:59:58Z']]) {
    test(`the demo at seed ${seed}, ${time}`, async () => {
      const native = renderNative(demoWork, demoFrames, seed, time);
      const { page, shown } = await framesInPage('demo.spv', demoFrames, seed, time);
      assertSamePixels(native, shown, 'demo');
      assert.deepEqual(page.problems, []);
      await page.close();
    });
  }

  test('a Work of the writer in another mode, with Mincho text and another clock', async () => {
    const frames = [1, 40, 90, 150];
    const native = renderNative(fixtures['variant.spv'], frames, 5, '2024-02-29T12:00:00Z');
    const { page, shown } = await framesInPage('fixtures/variant.spv', frames, 5, '2024-02-29T12:00:00Z');
    assertSamePixels(native, shown, 'variant');
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('the embedding element shows its frame at 1:1', async () => {
    const page = await newPage(browser);
    await page.goto(served.url + 'embed.html');
    await page.waitForFunction(() => document.querySelector('velmora-player').dataset.velmoraFrame, null, { timeout: 60000 });
    assertSamePixels(renderNative(demoWork, [120], 3, '2026-03-04T05:06:07Z'),
                     new Map([[120, await canvasRgba(page, 'none')]]), 'embedded');
    assert.deepEqual(page.problems, []);
    await page.close();
  });
});

describe('files the page cannot play', () => {
  let page;
  before(async () => {
    page = await newPage(browser);
    await page.goto(served.url + 'index.html');
  });
  after(() => page.close());

  async function openAndRead(name) {
    await page.evaluate((n) => self.velmoraView.openUrl('fixtures/' + n, { playMedia: false }), name);
    return page.evaluate(() => {
      const message = document.getElementById('message');
      return { text: message.hidden ? '' : message.textContent, error: message.classList.contains('error') };
    });
  }

  // After each one the page still opens and plays the demo.
  async function assertStillWorks() {
    const outcome = await page.evaluate(() => self.velmoraView.openUrl('demo.spv', { playMedia: false }));
    assert.equal(outcome.opened, true);
    assert.equal(await page.evaluate(() => self.velmoraView.showFrame(30)), 30);
    const { rgba } = await canvasRgba(page);
    assert.ok(rgba.some((value, i) => i % 4 !== 3 && value !== 0), 'the demo frame is not blank');
  }

  test('a file that is no package says that the program is broken, as the desktop does', async () => {
    const shown = await openAndRead('not-a-package.spv');
    assert.ok(shown.error);
    assert.match(shown.text, /のプログラムは壊れています。$/);
    assert.match(nativeMessage(fixtures['not-a-package.spv']), /のプログラムは壊れています。/);
    await assertStillWorks();
  });

  test('a package damaged inside shows the desktop\'s message', async () => {
    const shown = await openAndRead('damaged-inside.spv');
    assert.ok(shown.error);
    const native = nativeMessage(fixtures['damaged-inside.spv']).trim().split('\n').pop();
    assert.ok(native.length > 0);
    assert.ok(shown.text.includes(native), `"${shown.text}" should hold "${native}"`);
    await assertStillWorks();
  });

  test('a file that is not a Work is named as such', async () => {
    const shown = await openAndRead('notes.txt');
    assert.ok(shown.error);
    assert.equal(shown.text, 'このファイルは作品ではありません。');
    await assertStillWorks();
  });

  test('a movie the browser cannot decode is named, and the rest of the Work plays', async () => {
    const shown = await openAndRead('movie.spv');
    assert.equal(shown.error, false);
    assert.match(shown.text, /このブラウザでは再生できないメディアがあります: 動画/);
    assert.equal(await page.evaluate(() => self.velmoraView.showFrame(60)), 60);
    await assertStillWorks();
  });

  test('nothing was thrown or logged as an error on the way', () => {
    assert.deepEqual(page.problems, []);
  });
});

describe('sound', () => {
  // The loudest sample the analyser saw in `ms` of playback.
  async function peakWhilePlaying(page, volume, ms) {
    return page.evaluate(async ([v, duration]) => {
      const view = self.velmoraView;
      view.setVolume(v, 0);
      const outcome = await view.openUrl('demo.spv', {});
      if (!outcome.opened) return -1;
      view.play();
      await new Promise((done) => setTimeout(done, 300));  // past the blocks queued before
      const samples = new Float32Array(view.analyser.fftSize);
      let peak = 0;
      const end = performance.now() + duration;
      while (performance.now() < end) {
        view.analyser.getFloatTimeDomainData(samples);
        for (const s of samples) peak = Math.max(peak, Math.abs(s));
        await new Promise((done) => setTimeout(done, 20));
      }
      view.stop();
      return peak;
    }, [volume, ms]);
  }

  test('the chime reaches the Web Audio graph, and volume -10000 silences it', async () => {
    const page = await newPage(browser);
    await page.goto(served.url + 'index.html');
    const loud = await peakWhilePlaying(page, 0, 1200);
    // The chime's notes start at half scale, played at -6 dB (volume -600): about 0.25 at first.
    assert.ok(loud > 0.05, `peak ${loud} at full volume`);
    const silent = await peakWhilePlaying(page, -10000, 1200);
    assert.equal(silent, 0);
    assert.deepEqual(page.problems, []);
    await page.close();
  });
});

test('a screenshot of the page playing the demo is kept', async () => {
  const page = await newPage(browser);
  await page.setViewportSize({ width: 1100, height: 900 });
  await page.goto(served.url + 'index.html');
  await page.click('#open-demo');
  await page.waitForFunction(() => self.velmoraView.playing && self.velmoraView.frame > 60, null, { timeout: 60000 });
  mkdirSync(artefacts, { recursive: true });
  await page.screenshot({ path: join(artefacts, 'demo-playing.png') });
  assert.deepEqual(page.problems, []);
  await page.close();
});
