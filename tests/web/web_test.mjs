// The ripshow page in a real browser: Debian's Chromium, driven by playwright-core, against the
// built site served from 127.0.0.1 by this test. Every corpus picture must draw on the canvas
// exactly as rip2png draws it, in both command sets.
//
//   node --test web_test.mjs        (SITE_DIR, RIP2PNG, CORPUS_DIR and CHROMIUM may be set)
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { decodePng } from './png.mjs';
import { serve } from './serve.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const root = resolve(here, '../..');
const siteDir = resolve(process.env.SITE_DIR || join(root, 'build-web/site'));
const rip2png = resolve(process.env.RIP2PNG || join(root, 'build/bin/rip2png'));
const corpusDir = resolve(process.env.CORPUS_DIR || join(root, 'tests/corpus'));
const browserPath = process.env.CHROMIUM || findOnPath('chromium') || '/usr/bin/chromium';

function findOnPath(name) {
  for (const dir of (process.env.PATH || '').split(':')) {
    try {
      const path = join(dir, name);
      if (statSync(path).isFile()) {
        return path;
      }
    } catch {
      // not in this folder
    }
  }
  return null;
}

function sha256(bytes) {
  return createHash('sha256').update(bytes).digest('hex');
}

const work = mkdtempSync(join(tmpdir(), 'ripshow-web-'));

// rip2png's frame of a picture as RGBA, and its hash.
function expected(name, set) {
  const out = join(work, `${name}.${set}.png`);
  const args = ['-q'];
  if (set === 'complete') {
    args.push('--complete');
  }
  execFileSync(rip2png, [...args, join(corpusDir, name), out]);
  const image = decodePng(readFileSync(out));
  assert.equal(image.width, 640);
  assert.equal(image.height, 350);
  return { rgba: image.rgba, hash: sha256(image.rgba) };
}

const corpus = readdirSync(corpusDir).filter((n) => /\.rip$/i.test(n)).sort();

let browser;
let page;
let site;
let base;
const consoleErrors = [];

// The hash of the canvas's pixels, computed in the page.
async function canvasHash() {
  return page.evaluate(async () => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, 640, 350).data;
    const digest = await crypto.subtle.digest('SHA-256', data);
    return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
  });
}

// Marks the page so that the next state change can be waited for.
async function expectNewState() {
  await page.evaluate(() => { document.body.dataset.state = 'waiting'; });
}

async function settled() {
  await page.waitForFunction(() => ['done', 'error'].includes(document.body.dataset.state));
  return page.evaluate(() => document.body.dataset.state);
}

async function choose(name, bytes, set) {
  if (set) {
    await page.selectOption('#set', set);
  }
  await expectNewState();
  await page.setInputFiles('#file', { name, mimeType: 'application/octet-stream', buffer: bytes });
  return settled();
}

before(async () => {
  site = await serve(siteDir, corpusDir);
  base = `http://127.0.0.1:${site.port}/`;
  browser = await chromium.launch({
    executablePath: browserPath,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1000, height: 800 } });
  page = await context.newPage();
  page.on('console', (message) => {
    if (message.type() === 'error') {
      consoleErrors.push(message.text());
    }
  });
  page.on('pageerror', (error) => consoleErrors.push(String(error)));
  await page.goto(base);
  await page.waitForFunction(() => document.body.dataset.state === 'ready');
});

after(async () => {
  await browser?.close();
  site?.server.close();
  rmSync(work, { recursive: true, force: true });
});

describe('the canvas shows rip2png\'s frame', () => {
  for (const set of ['viewer', 'complete']) {
    it(`every corpus picture, ${set} commands`, async () => {
      const wrong = [];
      for (const name of corpus) {
        const state = await choose(name, readFileSync(join(corpusDir, name)), set);
        assert.equal(state, 'done', `${name}: ${await page.textContent('#message')}`);
        if ((await canvasHash()) !== expected(name, set).hash) {
          wrong.push(name);
        }
      }
      assert.deepEqual(wrong, [], `pictures drawn unlike rip2png (${set})`);
    });
  }
});

describe('opening pictures', () => {
  it('a drop on the page opens the picture', async () => {
    const name = corpus[0];
    await page.selectOption('#set', 'viewer');
    await expectNewState();
    await page.evaluate(({ name, bytes }) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(bytes)], name));
      document.getElementById('stage').dispatchEvent(
        new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, { name, bytes: [...readFileSync(join(corpusDir, name))] });
    assert.equal(await settled(), 'done');
    assert.equal(await canvasHash(), expected(name, 'viewer').hash);
    assert.equal(await page.textContent('#name'), name);
  });

  it('bad files show their message and the next good file still draws', async () => {
    const cases = [
      ['empty.rip', Buffer.alloc(0), /empty/],
      ['photo.rip', Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13]), /not a RIPscrip picture/],
      ['huge.rip', Buffer.alloc(5 * 1024 * 1024, 0x41), /more than the 4 MB/],
    ];
    for (const [name, bytes, message] of cases) {
      assert.equal(await choose(name, bytes, 'viewer'), 'error', name);
      assert.match(await page.textContent('#message'), message);
      const good = corpus[1];
      assert.equal(await choose(good, readFileSync(join(corpusDir, good))), 'done');
      assert.equal(await canvasHash(), expected(good, 'viewer').hash);
      assert.equal(await page.textContent('#message'), '');
    }
  });

  it('a text without commands draws, with rip2png\'s warning listed', async () => {
    assert.equal(await choose('note.rip', Buffer.from('just a note\r\n'), 'viewer'), 'done');
    assert.match(await page.textContent('#warnings'), /no RIPscrip command/);
  });

  it('?src opens a same-origin picture and refuses another site', async () => {
    const name = corpus[2];
    await page.goto(`${base}?src=corpus/${name}&set=complete`);
    assert.equal(await settled(), 'done');
    assert.equal(await canvasHash(), expected(name, 'complete').hash);
    await page.goto(`${base}?src=http://example.invalid/x.rip`);
    assert.equal(await settled(), 'error');
    assert.match(await page.textContent('#message'), /another site/);
    const foreign = site.requests.filter((p) => !p.startsWith('/corpus/'));
    for (const path of foreign) {
      assert.match(path, /^\/(index\.html|app\.js|playback\.js|style\.css|ripshow\.js|ripshow\.wasm|pictures\/.*|favicon\.ico)?$/);
    }
  });

  it('the bundled pictures open from the list', async () => {
    await page.goto(base);
    await page.waitForFunction(() => document.body.dataset.state === 'ready');
    for (const value of ['pictures/DEMO.RIP', 'pictures/SAMPLER.RIP']) {
      await expectNewState();
      await page.selectOption('#pictures', value);
      assert.equal(await settled(), 'done', value);
    }
  });
});

describe('playback', () => {
  it('at 9600 bit/s bytes arrive on the frame rule\'s schedule, and skip shows the final frame', async () => {
    const name = corpus.map((n) => [n, statSync(join(corpusDir, n)).size]).sort((a, b) => b[1] - a[1])[0][0];
    await page.goto(`${base}?src=corpus/${name}&baud=9600`);
    await page.waitForFunction(() => document.body.dataset.state === 'drawing');
    // The page's byte position against the time since drawing began, sampled in the page.
    const samples = await page.evaluate(() => new Promise((done) => {
      const list = [];
      const t0 = performance.now();
      const observer = new MutationObserver(() => {
        list.push([performance.now() - t0, Number(document.body.dataset.bytes)]);
      });
      observer.observe(document.body, { attributes: true, attributeFilter: ['data-bytes'] });
      setTimeout(() => { observer.disconnect(); done(list); }, 2000);
    }));
    assert.ok(samples.length >= 20, `only ${samples.length} frames in 2 s`);
    // Bytes per second between the first and the last sample: 960 at 9600 bit/s.
    const [t1, b1] = samples[0];
    const [t2, b2] = samples[samples.length - 1];
    const rate = ((b2 - b1) * 1000) / (t2 - t1);
    assert.ok(Math.abs(rate - 960) / 960 < 0.1, `arrived at ${rate.toFixed(1)} bytes/s`);
    await page.keyboard.press('End');
    assert.equal(await settled(), 'done');
    assert.equal(await canvasHash(), expected(name, 'viewer').hash);
  });

  it('Space pauses and plays', async () => {
    const name = corpus[0];
    await page.goto(`${base}?src=corpus/${name}&baud=300`);
    await page.waitForFunction(() => document.body.dataset.state === 'drawing');
    await page.keyboard.press('Space');
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'paused');
    const held = await page.evaluate(() => document.body.dataset.bytes);
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => document.body.dataset.bytes), held);
    await page.keyboard.press('Space');
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'drawing');
  });
});

describe('saving', () => {
  it('the downloaded PNG has rip2png\'s pixels', async () => {
    const name = corpus[3];
    await page.goto(`${base}?src=corpus/${name}&set=complete`);
    assert.equal(await settled(), 'done');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
    const path = join(work, 'download.png');
    await download.saveAs(path);
    const image = decodePng(readFileSync(path));
    assert.equal(download.suggestedFilename(), name.replace(/\.rip$/i, '.png'));
    assert.equal(sha256(image.rgba), expected(name, 'complete').hash);
  });
});

describe('the page', () => {
  it('logged no errors', () => {
    assert.deepEqual(consoleErrors.filter((e) => !/example\.invalid/.test(e)), []);
  });
});

