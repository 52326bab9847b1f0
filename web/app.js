// The ripshow page: opens a RIPscrip picture from a file, a drop or a same-origin address, draws
// it with the renderer compiled to WebAssembly, at once or at the pace of a modem, and saves it
// as PNG. Nothing is sent anywhere: every byte stays in the page.
//
// For scripts and tests: index.html?src=URL&set=viewer|complete&baud=N. <body data-state> is
// "loading", "ready", "drawing", "paused", "done" or "error"; data-bytes is the byte position,
// and data-render-ms the time an instant drawing took.
import createRipshow from './ripshow.js';
import {
  bytesAtFrame, checkPicture, FramePeriodMs, MaxPictureBytes, parseBaud, tooLarge,
} from './playback.js';

const $ = (id) => document.getElementById(id);
const canvas = $('screen');
const context = canvas.getContext('2d', { alpha: false });
const image = context.createImageData(640, 350);

let wasm = null;
let api = null;

// What is open: the picture's bytes, its name and the icons dropped with it.
let picture = null;
// The drawing in progress.
let run = null;
let frameRequest = 0;

function setState(state) {
  document.body.dataset.state = state;
  $('play').textContent = state === 'paused' ? 'Play' : 'Pause';
  $('play').disabled = !(state === 'drawing' || state === 'paused');
  $('skip').disabled = !(state === 'drawing' || state === 'paused');
  $('restart').disabled = picture === null;
  $('download').disabled = !(state === 'done' || state === 'paused' || state === 'drawing');
}

function showError(text) {
  $('message').textContent = text;
  setState('error');
}

function showWarnings(list) {
  const ul = $('warnings');
  ul.replaceChildren(...list.map((text) => {
    const li = document.createElement('li');
    li.textContent = text;
    return li;
  }));
}

function showPosition() {
  if (!run) {
    $('position').textContent = '';
    return;
  }
  const total = run.bytes.length;
  $('position').textContent = `${run.fed.toLocaleString('en')} / ${total.toLocaleString('en')} bytes`;
  document.body.dataset.bytes = String(run.fed);
}

// The canvas keeps its 640 x 350 pixels; its box is the largest 4:3 rectangle that fits the
// stage, snapped to a whole multiple of 640 x 480 when that fills nearly as much, so that each
// pixel keeps one size. The browser scales without smoothing.
function fitCanvas() {
  const stage = $('stage');
  let w = Math.min(stage.clientWidth, Math.floor((stage.clientHeight * 4) / 3));
  const whole = 640 * Math.floor(w / 640);
  if (whole > 0 && whole >= w * 0.9) {
    w = whole;
  }
  w = Math.max(w, 160);
  canvas.style.width = `${w}px`;
  canvas.style.height = `${Math.round(w * 3 / 4)}px`;
}

function present() {
  const pixels = api.rgba(run.handle);
  image.data.set(wasm.HEAPU8.subarray(pixels, pixels + 640 * 350 * 4));
  context.putImageData(image, 0, 0);
}

function readWarnings(handle) {
  const list = [];
  if (!api.hadCommands(handle)) {
    list.push(`${picture.name} holds no RIPscrip command; its image is the empty screen`);
  }
  const count = api.warningCount(handle);
  for (let i = 0; i < count; i += 1) {
    list.push(api.warning(handle, i));
  }
  return list;
}

function closeRun() {
  cancelAnimationFrame(frameRequest);
  frameRequest = 0;
  if (run) {
    api.close(run.handle);
    run = null;
  }
}

// Hands the renderer the picture's bytes up to end, in one copy into the module's memory.
function feedTo(end) {
  if (end <= run.fed) {
    return;
  }
  const length = end - run.fed;
  const buffer = api.input(run.handle, length);
  wasm.HEAPU8.set(run.bytes.subarray(run.fed, end), buffer);
  api.feed(run.handle, buffer, length);
  run.fed = end;
}

function finish() {
  feedTo(run.bytes.length);
  api.finish(run.handle);
  if (run.baud <= 0) {
    document.body.dataset.renderMs = (performance.now() - run.startedAt).toFixed(3);
  }
  present();
  showPosition();
  showWarnings(readWarnings(run.handle));
  cancelAnimationFrame(frameRequest);
  frameRequest = 0;
  setState('done');
}

function tick(now) {
  frameRequest = 0;
  if (!run || run.paused) {
    return;
  }
  const frame = Math.floor((now - run.startedAt) / FramePeriodMs);
  const end = Math.min(run.bytes.length, bytesAtFrame(frame, run.baud));
  if (end >= run.bytes.length) {
    finish();
    return;
  }
  if (end > run.fed) {
    feedTo(end);
    present();
    showPosition();
  }
  frameRequest = requestAnimationFrame(tick);
}

// The icons dropped or chosen with the picture go into a folder of the module's own memory,
// which the renderer searches after the picture's folder.
function writeIcons(icons) {
  const folder = '/icons';
  try {
    for (const name of wasm.FS.readdir(folder)) {
      if (name !== '.' && name !== '..') {
        wasm.FS.unlink(`${folder}/${name}`);
      }
    }
  } catch {
    wasm.FS.mkdir(folder);
  }
  for (const [name, bytes] of icons) {
    wasm.FS.writeFile(`${folder}/${name}`, bytes);
  }
  return folder;
}

function start() {
  closeRun();
  $('message').textContent = '';
  showWarnings([]);
  if (!picture) {
    setState('ready');
    return;
  }
  const complete = $('set').value === 'complete';
  const baud = Number($('baud').value);
  const iconFolder = writeIcons(picture.icons);
  run = {
    handle: api.open(complete ? 1 : 0, iconFolder),
    bytes: picture.bytes,
    fed: 0,
    baud,
    paused: false,
    startedAt: performance.now(),
    pausedAt: 0,
  };
  $('name').textContent = picture.name;
  if (baud <= 0) {
    finish();
    return;
  }
  setState('drawing');
  context.fillStyle = '#000';
  context.fillRect(0, 0, 640, 350);
  showPosition();
  frameRequest = requestAnimationFrame(tick);
}

// Shows why a file cannot be drawn; the page stays usable for the next one.
function refuse(reason) {
  closeRun();
  picture = null;
  showWarnings([]);
  showError(reason);
}

// Takes a picture (and any icons) the user chose; a file that cannot be drawn leaves the page
// as it was, with the reason shown.
function openPicture(name, bytes, icons = new Map()) {
  const problem = checkPicture(name, bytes);
  if (problem) {
    refuse(problem);
    return;
  }
  picture = { name, bytes, icons };
  start();
}

async function openFiles(files) {
  const list = [...files];
  const pictures = list.filter((f) => !/\.(icn|mse)$/i.test(f.name));
  const icons = new Map();
  for (const f of list) {
    if (/\.(icn|mse)$/i.test(f.name) && f.size <= MaxPictureBytes) {
      icons.set(f.name.replace(/[\\/]/g, '_'), new Uint8Array(await f.arrayBuffer()));
    }
  }
  if (pictures.length === 0) {
    if (picture && icons.size > 0) {
      picture.icons = new Map([...picture.icons, ...icons]);
      start();
      return;
    }
    showError('Choose a .rip file: only icons were given.');
    return;
  }
  const file = pictures[0];
  if (file.size > MaxPictureBytes) {
    refuse(tooLarge(file.name, file.size));
    return;
  }
  openPicture(file.name, new Uint8Array(await file.arrayBuffer()), icons);
}

// Opens a picture of this site by its address; other sites are refused, so that the page never
// sends a request anywhere else.
async function openAddress(address) {
  let url;
  try {
    url = new URL(address, location.href);
  } catch {
    showError(`"${address}" is not an address.`);
    return;
  }
  if (url.origin !== location.origin) {
    showError(`${url.href} is on another site; only pictures of this site can be opened.`);
    return;
  }
  const name = decodeURIComponent(url.pathname.split('/').pop() || 'picture.rip');
  let response;
  try {
    response = await fetch(url, { credentials: 'same-origin' });
  } catch (error) {
    showError(`${name} could not be read: ${error.message}`);
    return;
  }
  if (!response.ok) {
    showError(`${name} could not be read: ${response.status} ${response.statusText}`.trim());
    return;
  }
  const declared = Number(response.headers.get('content-length') || 0);
  if (declared > MaxPictureBytes) {
    refuse(tooLarge(name, declared));
    return;
  }
  openPicture(name, new Uint8Array(await response.arrayBuffer()));
}

function togglePause() {
  if (!run || !(document.body.dataset.state === 'drawing' || document.body.dataset.state === 'paused')) {
    return;
  }
  if (run.paused) {
    run.startedAt += performance.now() - run.pausedAt;
    run.paused = false;
    setState('drawing');
    frameRequest = requestAnimationFrame(tick);
  } else {
    run.paused = true;
    run.pausedAt = performance.now();
    cancelAnimationFrame(frameRequest);
    frameRequest = 0;
    setState('paused');
  }
}

function skip() {
  if (run && document.body.dataset.state !== 'done') {
    finish();
  }
}

function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else {
    $('stage').requestFullscreen?.();
  }
}

function download() {
  if (!run) {
    return;
  }
  const name = (picture?.name || 'picture').replace(/\.[^.]*$/, '') + '.png';
  canvas.toBlob((blob) => {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }, 'image/png');
}

function wire() {
  $('file').addEventListener('change', (event) => {
    if (event.target.files.length > 0) {
      openFiles(event.target.files);
    }
    event.target.value = '';
  });
  $('pictures').addEventListener('change', (event) => {
    if (event.target.value) {
      openAddress(event.target.value);
    }
  });
  $('set').addEventListener('change', start);
  $('baud').addEventListener('change', start);
  $('play').addEventListener('click', togglePause);
  $('restart').addEventListener('click', start);
  $('skip').addEventListener('click', skip);
  $('fullscreen').addEventListener('click', toggleFullscreen);
  $('download').addEventListener('click', download);

  document.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey) {
      return;
    }
    const tag = event.target.tagName;
    const typing = tag === 'SELECT' || tag === 'INPUT';
    if (event.key === ' ' && !typing && tag !== 'BUTTON') {
      event.preventDefault();
      togglePause();
    } else if (event.key === 'End' && !typing) {
      event.preventDefault();
      skip();
    } else if ((event.key === 'f' || event.key === 'F') && !typing) {
      event.preventDefault();
      toggleFullscreen();
    }
  });

  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', (event) => {
    if (event.target === document.documentElement || event.relatedTarget === null) {
      document.body.classList.remove('dragging');
    }
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    if (event.dataTransfer?.files.length > 0) {
      openFiles(event.dataTransfer.files);
    }
  });

  new ResizeObserver(fitCanvas).observe($('stage'));
  fitCanvas();
}

async function main() {
  wire();
  setState('loading');
  try {
    wasm = await createRipshow();
  } catch (error) {
    showError(`The renderer could not be loaded: ${error.message}`);
    return;
  }
  api = {
    open: wasm.cwrap('ripshow_web_open', 'number', ['number', 'string']),
    input: wasm.cwrap('ripshow_web_input', 'number', ['number', 'number']),
    feed: wasm.cwrap('ripshow_web_feed', null, ['number', 'number', 'number']),
    finish: wasm.cwrap('ripshow_web_finish', null, ['number']),
    rgba: wasm.cwrap('ripshow_web_rgba', 'number', ['number']),
    warningCount: wasm.cwrap('ripshow_web_warning_count', 'number', ['number']),
    warning: wasm.cwrap('ripshow_web_warning', 'string', ['number', 'number']),
    hadCommands: wasm.cwrap('ripshow_web_had_commands', 'number', ['number']),
    close: wasm.cwrap('ripshow_web_close', null, ['number']),
  };
  const params = new URLSearchParams(location.search);
  const set = params.get('set');
  if (set === 'viewer' || set === 'complete') {
    $('set').value = set;
  }
  const baud = parseBaud(params.get('baud'));
  if (baud === null) {
    showError(`baud=${params.get('baud')} is not a rate: give 0 (instant) or 300 to 115200.`);
    return;
  }
  if (![...$('baud').options].some((o) => Number(o.value) === baud)) {
    const option = new Option(`${baud.toLocaleString('en')} bit/s`, String(baud));
    $('baud').add(option);
  }
  $('baud').value = String(baud);
  setState('ready');
  const src = params.get('src');
  if (src) {
    await openAddress(src);
  }
}

main();
