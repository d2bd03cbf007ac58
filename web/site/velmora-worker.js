// The engine's thread: it receives the files, opens the Work (extraction and loading happen here,
// so a large Work does not stop the page), steps frames and mixes their sound. The page draws.
'use strict';
importScripts('velmora-web.js');

let modulePromise = null;
let module = null;
let player = null;
let current = null;  // what the last open was asked with, to open it again
let info = null;
let queue = Promise.resolve();

function post(message, transfer) { self.postMessage(message, transfer || []); }

function engine() {
  if (!modulePromise) {
    modulePromise = createVelmora({ fontBase: 'fonts/', print: () => {}, printErr: () => {} })
      .then((made) => {
        // The in-memory file system is this page's alone, but its folders start writable by anyone
        // (and new ones are made so), which the private work folder's check refuses as ancestors.
        for (const folder of ['/', '/home', '/home/web_user', '/home/web_user/.cache']) {
          if (!made.FS.analyzePath(folder).exists) made.FS.mkdir(folder);
          made.FS.chmod(folder, 0o755);
        }
        module = made;
        return made;
      });
  }
  return modulePromise;
}

// The sounds the engine asked for, decoded by the page (the worker has no audio decoder).
let pendingDecode = null;
function decodeOnPage(sounds) {
  return new Promise((resolve) => {
    pendingDecode = resolve;
    post({ type: 'decode', sampleRate: module.sampleRate(),
           sounds: sounds.map((s) => ({ key: s.key, bytes: s.bytes.buffer })) },
         sounds.map((s) => s.bytes.buffer));
  });
}

function writeFiles(files) {
  const folder = '/works/' + Date.now().toString(36) + Math.random().toString(36).slice(2);
  module.FS.mkdirTree(folder);
  for (const file of files) {
    module.FS.writeFile(folder + '/' + file.name.replace(/[\/\\]/g, '_'), new Uint8Array(file.bytes));
  }
  return folder;
}

// A Work's load records in its extracted copy what became of its media, so the sounds the browser
// must decode first are found by opening it once in a folder of its own, which is then dropped.
async function decodeSoundsOf(request, time) {
  const probeFolder = '/probe';
  const probe = new module.Player(request.seed, time, false, probeFolder);
  let wanted = [];
  try {
    probe.open(request.path);
    wanted = module.wantedSounds();
  } finally {
    probe.delete();
    removeTree(probeFolder);
  }
  if (wanted.length === 0) return;
  post({ type: 'progress', stage: 'sounds', fraction: 0.7 });
  const decoded = await decodeOnPage(wanted);
  for (const sound of decoded) {
    module.provideSound(sound.key, sound.samples ? new Float32Array(sound.samples) : new Float32Array(0),
                        !!sound.samples);
  }
}

function removeTree(path) {
  const FS = module.FS;
  if (!FS.analyzePath(path).exists) return;
  for (const name of FS.readdir(path)) {
    if (name === '.' || name === '..') continue;
    const child = path + '/' + name;
    if (FS.isDir(FS.stat(child).mode)) removeTree(child); else FS.unlink(child);
  }
  FS.rmdir(path);
}

async function openPlayer(request) {
  if (player) { player.delete(); player = null; }
  const time = request.time === null || request.time === undefined ? NaN : request.time;
  if (!request.soundsDecoded) {
    await decodeSoundsOf(request, time);
    request.soundsDecoded = true;
  }
  player = new module.Player(request.seed, time, request.playMedia, '');
  return player.open(request.path);
}

function frameMessage(result, soundFrames) {
  const message = { type: 'frame', result, frame: player.currentFrame(), refused: module.refusedMedia() };
  const transfer = [];
  if (result === 0) {
    const view = player.pixels();
    const pixels = new Uint8ClampedArray(view);  // a copy: the view is in the module's memory
    message.width = player.width();
    message.height = player.height();
    message.pixels = pixels.buffer;
    transfer.push(pixels.buffer);
  }
  if (soundFrames > 0) {
    const sound = module.takeSound(soundFrames);
    message.sound = sound.buffer;
    transfer.push(sound.buffer);
  }
  return [message, transfer];
}

async function handleOpen(message) {
  post({ type: 'progress', stage: 'engine', fraction: 0.05 });
  await engine();
  post({ type: 'progress', stage: 'files', fraction: 0.2 });
  const folder = writeFiles(message.files);
  current = {
    path: folder + '/' + message.files[0].name.replace(/[\/\\]/g, '_'),
    seed: message.seed, time: message.time, playMedia: message.playMedia,
  };
  post({ type: 'progress', stage: 'extract', fraction: 0.4 });
  const outcome = await openPlayer(current);
  info = outcome && outcome.opened ? player.info() : null;
  post({ type: 'opened', outcome, info });
  if (info) {
    const [frame, transfer] = frameMessage(player.showOpened(), 0);
    frame.initial = true;
    post(frame, transfer);
  }
}

// Frames are stepped one by one from the first: going back opens the Work again.
async function handleStep(message) {
  if (!player || !info) return;
  let target = Math.max(info.firstFrame, Math.min(info.lastFrame, message.frame));
  if (target < player.currentFrame() || message.restart) {
    await openPlayer(current);
  }
  const result = player.stepTo(target);
  const [frame, transfer] = frameMessage(result, message.soundFrames || 0);
  frame.request = message.request;
  post(frame, transfer);
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.type === 'decoded') {
    const resolve = pendingDecode;
    pendingDecode = null;
    if (resolve) resolve(message.sounds);
    return;
  }
  queue = queue.then(async () => {
    try {
      if (message.type === 'open') await handleOpen(message);
      else if (message.type === 'step') await handleStep(message);
      else if (message.type === 'volume') { await engine(); module.setMasterVolume(message.volume, message.balance); }
    } catch (error) {
      post({ type: 'failure', message: String(error && error.message || error) });
    }
  });
};
