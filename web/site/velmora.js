// Velmora in a page: one script. It gives the <velmora-player src="work.spv"> element and the
// VelmoraView the full page is built on. The engine runs in a worker (velmora-worker.js beside
// this file); this side draws its frames into a canvas at 1:1, plays their sound through Web Audio
// and keeps the Work's time with requestAnimationFrame and performance.now.
(function () {
  'use strict';
  const here = (document.currentScript && document.currentScript.src) || location.href;
  const base = new URL('.', here).href;

  // Messages of the page (the engine's own messages come from the core, as the desktop shows them).
  const texts = {
    notWork: 'このファイルは作品ではありません。',
    fetchFailed: 'ファイルを読み込めませんでした: ',
    undecodable: 'このブラウザでは再生できないメディアがあります: ',
    engineFailed: 'プレーヤーが動作を続けられません: ',
  };

  function parseTime(text) {
    if (!text) return null;
    const value = Date.parse(text);
    return Number.isNaN(value) ? null : Math.floor(value / 1000);
  }

  // The sounds the worker asks for, decoded by the browser at the engine's rate, as interleaved
  // stereo (a mono sound on both channels).
  async function decodeSounds(sounds, sampleRate) {
    const decoded = [];
    for (const sound of sounds) {
      try {
        const context = new OfflineAudioContext(2, 1, sampleRate);
        const buffer = await context.decodeAudioData(sound.bytes.slice(0));
        const left = buffer.getChannelData(0);
        const right = buffer.numberOfChannels > 1 ? buffer.getChannelData(1) : left;
        const stereo = new Float32Array(buffer.length * 2);
        for (let i = 0; i < buffer.length; ++i) { stereo[2 * i] = left[i]; stereo[2 * i + 1] = right[i]; }
        decoded.push({ key: sound.key, samples: stereo.buffer });
      } catch (error) {
        decoded.push({ key: sound.key, samples: null });
      }
    }
    return decoded;
  }

  class VelmoraView extends EventTarget {
    // `parts`: { canvas, message, progress } elements of the page or of the custom element.
    constructor(parts) {
      super();
      this.parts = parts;
      this.worker = null;
      this.info = null;
      this.frame = 0;
      this.playing = false;
      this.inFlight = false;
      this.requests = 0;
      this.volume = 0;
      this.balance = 0;
      this.audio = null;
      this.analyser = null;
      this.gain = null;
      this.nextAudioTime = 0;
      this.waiters = [];
      this.tick = this.tick.bind(this);
    }

    startWorker() {
      if (this.worker) this.worker.terminate();
      this.worker = new Worker(base + 'velmora-worker.js');
      this.worker.onmessage = (event) => this.onWorkerMessage(event.data);
      this.worker.onerror = (event) => {
        event.preventDefault();
        this.showMessage(texts.engineFailed + (event.message || 'worker'), true);
        this.finishWaiters(false);
      };
      this.worker.postMessage({ type: 'volume', volume: this.volume, balance: this.balance });
    }

    // files: [{ name, bytes: ArrayBuffer }], the Work first. options: { seed, time, playMedia }.
    open(files, options = {}) {
      this.stop();
      this.info = null;
      this.showMessage('');
      this.showProgress(0.02);
      this.startWorker();
      this.openOptions = { seed: options.seed ?? 1, time: options.time ?? null,
                           playMedia: options.playMedia ?? true };
      this.worker.postMessage({ type: 'open', files, ...this.openOptions },
                              files.map((f) => f.bytes));
      return new Promise((resolve) => { this.openResolve = resolve; });
    }

    async openUrl(url, options = {}) {
      this.showProgress(0.01);
      let bytes;
      try {
        const response = await fetch(url);
        if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
        bytes = await this.readWithProgress(response);
      } catch (error) {
        this.showProgress(null);
        this.showMessage(texts.fetchFailed + url + ' (' + error.message + ')', true);
        return { opened: false };
      }
      const name = decodeURIComponent(new URL(url, location.href).pathname.split('/').pop() || 'work.spv');
      return this.open([{ name, bytes }], options);
    }

    async readWithProgress(response) {
      const total = Number(response.headers.get('content-length')) || 0;
      if (!response.body || !total) return response.arrayBuffer();
      const reader = response.body.getReader();
      const all = new Uint8Array(total);
      let done = 0;
      for (;;) {
        const part = await reader.read();
        if (part.done) break;
        if (done + part.value.length > all.length) return new Blob([all.subarray(0, done), part.value]).arrayBuffer();
        all.set(part.value, done);
        done += part.value.length;
        this.showProgress(0.02 + 0.18 * done / total);
      }
      return all.buffer.slice(0, done);
    }

    onWorkerMessage(message) {
      switch (message.type) {
        case 'progress':
          this.showProgress(message.fraction);
          break;
        case 'decode':
          decodeSounds(message.sounds, message.sampleRate).then((decoded) => {
            this.worker.postMessage({ type: 'decoded', sounds: decoded },
                                    decoded.filter((d) => d.samples).map((d) => d.samples));
          });
          break;
        case 'opened':
          this.onOpened(message);
          break;
        case 'frame':
          this.onFrame(message);
          break;
        case 'failure':
          this.showProgress(null);
          this.showMessage(texts.engineFailed + message.message, true);
          this.finishWaiters(false);
          if (this.openResolve) { this.openResolve({ opened: false }); this.openResolve = null; }
          break;
      }
    }

    onOpened(message) {
      this.showProgress(null);
      const outcome = message.outcome || { opened: false };
      this.info = message.info;
      if (!outcome.opened) {
        this.showMessage(outcome.fatal || outcome.message || texts.notWork, true);
      } else {
        const notes = [];
        if (outcome.message) notes.push(outcome.message);
        this.refused = new Set();
        this.noteRefused(outcome.refused || [], notes);
        this.notes = notes;
        this.showMessage(notes.join(' '), false);
      }
      if (this.openResolve) { this.openResolve(outcome); this.openResolve = null; }
      this.dispatchEvent(new CustomEvent('opened', { detail: { outcome, info: this.info } }));
    }

    // Names the media the browser cannot play, each kind once, beside the load's own message.
    noteRefused(kinds, notes) {
      const names = { movie: '動画', sound: '音声', MIDI: 'MIDI' };
      let added = false;
      for (const kind of kinds) {
        if (this.refused.has(kind)) continue;
        this.refused.add(kind);
        added = true;
      }
      const text = texts.undecodable + Array.from(this.refused, (kind) => names[kind] || kind).join('、');
      const kept = notes.filter((note) => !note.startsWith(texts.undecodable));
      if (this.refused.size) kept.push(text);
      notes.length = 0;
      notes.push(...kept);
      return added;
    }

    onFrame(message) {
      this.inFlight = false;
      if (message.refused && message.refused.length && this.notes && this.noteRefused(message.refused, this.notes)) {
        this.showMessage(this.notes.join(' '), false);
      }
      if (message.pixels) {
        const canvas = this.parts.canvas;
        if (canvas.width !== message.width || canvas.height !== message.height) {
          canvas.width = message.width;
          canvas.height = message.height;
        }
        const image = new ImageData(new Uint8ClampedArray(message.pixels), message.width, message.height);
        canvas.getContext('2d').putImageData(image, 0, 0);
      }
      if (message.sound) this.playSound(new Float32Array(message.sound));
      this.frame = message.frame;
      this.dispatchEvent(new CustomEvent('frame', { detail: { frame: this.frame, result: message.result } }));
      // The first frame an open shows answers no request.
      if (message.request) this.finishWaiters(message.result === 0, message.request);
    }

    finishWaiters(ok, request) {
      const left = [];
      for (const waiter of this.waiters) {
        if (waiter.request === request || request === undefined) waiter.resolve(ok ? this.frame : null);
        else left.push(waiter);
      }
      this.waiters = left;
    }

    // Shows frame N, stepped from the first as the command-line render does; resolves once drawn.
    showFrame(frame, soundFrames = 0, restart = false) {
      const request = ++this.requests;
      this.inFlight = true;
      this.worker.postMessage({ type: 'step', frame, soundFrames, request, restart });
      return new Promise((resolve) => this.waiters.push({ request, resolve }));
    }

    ensureAudio() {
      if (this.audio) return;
      const AudioContextClass = self.AudioContext || self.webkitAudioContext;
      if (!AudioContextClass) return;
      this.audio = new AudioContextClass({ sampleRate: 48000 });
      this.analyser = this.audio.createAnalyser();
      this.analyser.fftSize = 2048;
      this.analyser.connect(this.audio.destination);
    }

    // One frame's mixed sound (interleaved stereo at 48 kHz), queued after the one before.
    playSound(stereo) {
      if (!this.audio || stereo.length < 2) return;
      const frames = stereo.length / 2;
      const buffer = this.audio.createBuffer(2, frames, 48000);
      const left = buffer.getChannelData(0);
      const right = buffer.getChannelData(1);
      for (let i = 0; i < frames; ++i) { left[i] = stereo[2 * i]; right[i] = stereo[2 * i + 1]; }
      const source = this.audio.createBufferSource();
      source.buffer = buffer;
      source.connect(this.analyser);
      const now = this.audio.currentTime;
      if (this.nextAudioTime < now + 0.02) this.nextAudioTime = now + 0.05;
      source.start(this.nextAudioTime);
      this.nextAudioTime += frames / 48000;
    }

    play() {
      if (!this.info || this.playing) return;
      this.ensureAudio();
      if (this.audio && this.audio.state === 'suspended') this.audio.resume();
      this.playing = true;
      const restart = this.frame >= this.info.lastFrame;
      this.startFrame = restart ? this.info.firstFrame : this.frame;
      this.startTime = performance.now();
      if (restart) this.showFrame(this.info.firstFrame, 0, true);
      this.dispatchEvent(new Event('playstate'));
      requestAnimationFrame(this.tick);
    }

    stop() {
      if (!this.playing) return;
      this.playing = false;
      this.dispatchEvent(new Event('playstate'));
    }

    tick(now) {
      if (!this.playing || !this.info) return;
      const ms = Math.max(1, this.info.msPerFrame);
      const due = this.startFrame + Math.floor((now - this.startTime) / ms);
      if (!this.inFlight && due > this.frame) {
        const target = Math.min(due, this.info.lastFrame);
        const soundFrames = Math.round((target - this.frame) * ms * 48);
        this.showFrame(target, soundFrames).then((shown) => {
          if (shown !== null && shown >= this.info.lastFrame && this.playing) {
            // The end of the timeline: play it again from the first frame, as the player loops.
            this.startFrame = this.info.firstFrame;
            this.startTime = performance.now();
            this.showFrame(this.info.firstFrame, 0, true);
          }
        });
      }
      requestAnimationFrame(this.tick);
    }

    step(delta) {
      if (!this.info) return Promise.resolve(null);
      this.stop();
      const target = Math.max(this.info.firstFrame, Math.min(this.info.lastFrame, this.frame + delta));
      return this.showFrame(target);
    }

    seek(frame) {
      if (!this.info) return Promise.resolve(null);
      const playing = this.playing;
      this.stop();
      return this.showFrame(frame).then((shown) => { if (playing) this.play(); return shown; });
    }

    setVolume(volume, balance) {
      this.volume = volume;
      this.balance = balance;
      if (this.worker) this.worker.postMessage({ type: 'volume', volume, balance });
    }

    showMessage(text, isError) {
      const element = this.parts.message;
      if (!element) return;
      element.textContent = text;
      element.hidden = !text;
      element.classList.toggle('error', !!isError);
    }

    showProgress(fraction) {
      const element = this.parts.progress;
      if (!element) return;
      element.hidden = fraction === null;
      if (fraction !== null) element.value = fraction;
    }
  }

  // <velmora-player src="work.spv" [frame=N seed=S time=ISO autoplay]>: the Work in a canvas.
  class VelmoraPlayerElement extends HTMLElement {
    static get observedAttributes() { return ['src']; }
    constructor() {
      super();
      const root = this.attachShadow({ mode: 'open' });
      root.innerHTML = '<style>:host{display:inline-block;position:relative;background:#000}' +
        'canvas{display:block;max-width:100%;image-rendering:pixelated}' +
        'p{margin:0;padding:.5em;color:#fff;background:#600;font:14px sans-serif}' +
        'progress{position:absolute;left:10%;width:80%;top:50%}</style>' +
        '<canvas part="canvas" width="320" height="240"></canvas><p hidden></p><progress hidden max="1"></progress>';
      this.view = new VelmoraView({ canvas: root.querySelector('canvas'), message: root.querySelector('p'),
                                    progress: root.querySelector('progress') });
      root.querySelector('canvas').addEventListener('click', () => {
        if (this.view.playing) this.view.stop(); else this.view.play();
      });
    }
    attributeChangedCallback() { if (this.isConnected) this.load(); }
    connectedCallback() { this.load(); }
    async load() {
      const src = this.getAttribute('src');
      if (!src || src === this.loaded) return;
      this.loaded = src;
      const frame = this.getAttribute('frame');
      const outcome = await this.view.openUrl(new URL(src, document.baseURI).href, {
        seed: Number(this.getAttribute('seed') || 1), time: parseTime(this.getAttribute('time')),
        playMedia: frame === null,
      });
      if (!outcome.opened) return;
      if (frame !== null) {
        await this.view.showFrame(Number(frame));
        this.dataset.velmoraFrame = String(this.view.frame);
      } else if (this.hasAttribute('autoplay')) {
        this.view.play();
      }
    }
  }

  self.VelmoraView = VelmoraView;
  self.VelmoraParseTime = parseTime;
  if (self.customElements && !customElements.get('velmora-player')) {
    customElements.define('velmora-player', VelmoraPlayerElement);
  }
})();
