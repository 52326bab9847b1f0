// Times the page (not a test): for every corpus picture, the median time of an instant drawing
// in the page (data-render-ms) over several runs, in both command sets, and the time from
// loading the page to the first picture drawn. Compare with build/bin/ripshow_bench
// --benchmark_filter=BM_RenderFile for the native renderer.
//   node measure.mjs [RUNS]      (SITE_DIR, CORPUS_DIR and CHROMIUM as for web_test.mjs)
import { readdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const root = resolve(here, '../..');
const siteDir = resolve(process.env.SITE_DIR || join(root, 'build-web/site'));
const corpusDir = resolve(process.env.CORPUS_DIR || join(root, 'tests/corpus'));
const runs = Number(process.argv[2] || 7);
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

const site = await serve(siteDir, corpusDir);
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking'],
});
const page = await browser.newPage();
const base = `http://127.0.0.1:${site.port}/`;

const loads = [];
for (let i = 0; i < runs; i += 1) {
  await page.goto(`${base}?src=corpus/set1-bear.rip&run=${i}`);
  await page.waitForFunction(() => document.body.dataset.state === 'done');
  loads.push(await page.evaluate(() => performance.now()));
}
console.log(`page load to first picture: median ${median(loads).toFixed(1)} ms`);

// The renderer's own time in the page: the module loaded afresh in the page, every picture
// drawn many times over through the same entry points the page uses, timed as a whole because
// the page's clock ticks in tenths of a millisecond.
const names = readdirSync(corpusDir).filter((n) => /\.rip$/i.test(n)).sort();
const pictures = names.map((name) => [...readFileSync(join(corpusDir, name))]);
for (const set of ['viewer', 'complete']) {
  const perPicture = await page.evaluate(async ({ pictures, complete, runs }) => {
    const { default: createRipshow } = await import('./ripshow.js');
    const wasm = await createRipshow();
    const open = wasm.cwrap('ripshow_web_open', 'number', ['number', 'string']);
    const input = wasm.cwrap('ripshow_web_input', 'number', ['number', 'number']);
    const feed = wasm.cwrap('ripshow_web_feed', null, ['number', 'number', 'number']);
    const finish = wasm.cwrap('ripshow_web_finish', null, ['number']);
    const rgba = wasm.cwrap('ripshow_web_rgba', 'number', ['number']);
    const close = wasm.cwrap('ripshow_web_close', null, ['number']);
    const draw = (bytes, withPixels) => {
      const handle = open(complete, '');
      const buffer = input(handle, bytes.length);
      wasm.HEAPU8.set(bytes, buffer);
      feed(handle, buffer, bytes.length);
      finish(handle);
      if (withPixels) {
        rgba(handle);
      }
      close(handle);
    };
    const arrays = pictures.map((p) => new Uint8Array(p));
    const result = {};
    for (const withPixels of [false, true]) {
      arrays.forEach((bytes) => draw(bytes, withPixels));
      const times = [];
      for (let r = 0; r < runs; r += 1) {
        const t0 = performance.now();
        for (let i = 0; i < 20; i += 1) {
          arrays.forEach((bytes) => draw(bytes, withPixels));
        }
        times.push((performance.now() - t0) / 20 / arrays.length);
      }
      times.sort((a, b) => a - b);
      result[withPixels ? 'rgba' : 'render'] = times[Math.floor(times.length / 2)];
    }
    return result;
  }, { pictures, complete: set === 'complete' ? 1 : 0, runs });
  console.log(`${set}: ${perPicture.render.toFixed(3)} ms a picture to draw, `
    + `${perPicture.rgba.toFixed(3)} ms with its RGBA pixels for the canvas (${names.length} pictures)`);
}
await browser.close();
site.server.close();
