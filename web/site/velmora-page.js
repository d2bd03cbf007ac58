// The full page: a Work dropped or chosen, or named by ?work=URL; with &frame=N (and &seed=S,
// &time=ISO-8601) that frame is stepped to as the command-line render does, shown, and kept.
'use strict';
(function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $('velmora-canvas');
  const view = new VelmoraView({ canvas, message: $('message'), progress: $('progress') });
  self.velmoraView = view;
  const settings = {
    load(name, fallback) {
      try { const value = localStorage.getItem('velmora.' + name); return value === null ? fallback : value; }
      catch (error) { return fallback; }
    },
    save(name, value) { try { localStorage.setItem('velmora.' + name, String(value)); } catch (error) { /* private mode */ } },
  };
  const controls = ['play', 'previous', 'next', 'position'].map($);

  function enable(on) { for (const control of controls) control.disabled = !on; }

  function showFrameNumber() {
    const info = view.info;
    $('frame-number').value = info ? view.frame + ' / ' + info.lastFrame : '0 / 0';
    if (info) $('position').value = view.frame;
  }

  function applyZoom() {
    const choice = $('zoom').value;
    let scale = Number(choice);
    if (choice === 'fit' || document.fullscreenElement) {
      const box = document.fullscreenElement ? { width: innerWidth, height: innerHeight }
        : { width: document.body.clientWidth - 40, height: innerHeight - 200 };
      scale = Math.max(0.1, Math.min(box.width / canvas.width, box.height / canvas.height));
    }
    canvas.style.width = canvas.width * scale + 'px';
    canvas.style.height = canvas.height * scale + 'px';
  }

  view.addEventListener('opened', (event) => {
    const { outcome, info } = event.detail;
    enable(!!(outcome.opened && info));
    $('work-info').hidden = !info;
    if (info) {
      $('author').textContent = info.author || '—';
      $('app-info').textContent = info.appInfo || '—';
      $('display-mode').textContent = info.contentWidth + ' × ' + info.contentHeight +
        (info.displayMode ? ' (' + info.displayMode + ')' : '');
      $('frames').textContent = info.firstFrame + ' … ' + info.lastFrame + ', ' +
        (1000 / info.msPerFrame).toFixed(2) + ' フレーム/秒';
      $('position').min = info.firstFrame;
      $('position').max = info.lastFrame;
    }
    document.title = info ? 'Velmora — ' + (info.appInfo || info.author || '') : 'Velmora';
    showFrameNumber();
  });
  view.addEventListener('frame', () => { showFrameNumber(); applyZoom(); });
  view.addEventListener('playstate', () => { $('play').textContent = view.playing ? '■' : '▶'; });

  $('play').onclick = () => (view.playing ? view.stop() : view.play());
  $('previous').onclick = () => view.step(-1);
  $('next').onclick = () => view.step(1);
  $('position').oninput = () => view.seek(Number($('position').value));
  $('zoom').value = settings.load('zoom', '1');
  $('zoom').onchange = () => { settings.save('zoom', $('zoom').value); applyZoom(); };
  $('full-screen').onclick = () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else if ($('stage').requestFullscreen) $('stage').requestFullscreen().catch(() => {});
  };
  document.addEventListener('fullscreenchange', applyZoom);
  addEventListener('resize', applyZoom);
  $('volume').value = settings.load('volume', '0');
  $('balance').value = settings.load('balance', '0');
  const volumeChanged = () => {
    settings.save('volume', $('volume').value);
    settings.save('balance', $('balance').value);
    view.setVolume(Number($('volume').value), Number($('balance').value));
  };
  $('volume').oninput = volumeChanged;
  $('balance').oninput = volumeChanged;
  view.setVolume(Number($('volume').value), Number($('balance').value));

  async function openFiles(fileList) {
    const files = Array.from(fileList);
    if (files.length === 0) return;
    // The Work first; the pictures and movies beside it go into its folder.
    const isWork = (f) => /\.(scr|spv|sav)$/i.test(f.name);
    files.sort((a, b) => Number(isWork(b)) - Number(isWork(a)));
    const read = await Promise.all(files.map(async (f) => ({ name: f.name, bytes: await f.arrayBuffer() })));
    const outcome = await view.open(read, {});
    if (outcome.opened) view.play();
  }

  $('file-input').onchange = (event) => openFiles(event.target.files);
  $('open-demo').onclick = async () => { const o = await view.openUrl('demo.spv'); if (o.opened) view.play(); };
  addEventListener('dragover', (event) => { event.preventDefault(); document.body.classList.add('dragging'); });
  addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    openFiles(event.dataTransfer.files);
  });

  const query = new URLSearchParams(location.search);
  const work = query.get('work');
  if (work) {
    const frame = query.get('frame');
    const options = { seed: Number(query.get('seed') || 1), time: VelmoraParseTime(query.get('time')),
                      playMedia: frame === null };
    view.openUrl(work, options).then(async (outcome) => {
      if (!outcome.opened) return;
      if (frame === null) { view.play(); return; }
      const shown = await view.showFrame(Number(frame));
      if (shown !== null) document.body.dataset.velmoraFrame = String(shown);
    });
  }
})();
