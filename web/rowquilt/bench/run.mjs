// npm run bench: the plugin against its baselines in one headless Chromium run: the best breaks
// over the whole gallery for the quality, the greedy rows for the geometry, Flickr's
// justified-layout plus a plain loop for the page.
// Figures are medians; the ratios are what the goals are about.
import fs from 'node:fs';
import zlib from 'node:zlib';
import { build } from 'esbuild';
import { startServer } from '../test/server.js';
import { launch } from '../test/browser.js';

const bundle = await build({
  entryPoints: [new URL('./entry.js', import.meta.url).pathname],
  bundle: true,
  format: 'iife',
  write: false,
  logLevel: 'warning'
});
// n generated pictures arriving in 0–100 ms; with attrs their width and height attributes
// (at 5× the pictures' size, as a page gives its photos') are in the markup, with copies the
// page hands the plugin their sizes (the copies line), with host the container has the
// plugin's class as on the host's page.
const clsPage = (n, { attrs, copies, host } = {}) => () => {
  let seed = 11, links = '';
  const sizes = [];
  for (let i = 0; i < n; i++) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    const w = 80 + (seed % 320), h = 80 + (Math.floor(seed / 1000) % 220), delay = seed % 100;
    const size = attrs ? ` width="${w * 5}" height="${h * 5}"` : '';
    links += `<a href="#${i}"><img src="/img/${w}/${h}.png?delay=${delay}&c=${['4488cc', 'cc8844', '44aa66'][i % 3]}"${size} alt=""></a>`;
    sizes.push(w, h);
  }
  let body = fs.readFileSync(new URL('./cls.html', import.meta.url), 'utf8').replace('GALLERY', links);
  body = body.replace('COPIES', copies ? JSON.stringify({ sharp: '2x/', large: 'large/', sizes: { G1: sizes } }) : 'null');
  if (host) body = body.replace('<div id="G1">', '<div id="G1" class="rowquilt">');
  return { type: 'text/html', body };
};
const server = await startServer({
  '/bench.js': () => ({ type: 'text/javascript', body: bundle.outputFiles[0].text }),
  '/bench/cls-1000.html': clsPage(1000),
  '/bench/cls-1000-sized.html': clsPage(1000, { attrs: true }),
  '/bench/cls-1000-copies.html': clsPage(1000, { copies: true }),
  '/bench/cls-1000-host.html': clsPage(1000, { copies: true, attrs: true, host: true }),
  '/bench/cls-100.html': clsPage(100),
  '/bench/cls-100-sized.html': clsPage(100, { attrs: true })
});
const browser = await launch(server.origin);
const rows = [];
const quality = [];
let crops = [], arrivals = [];
const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];
const ms = (v) => (v < 1 ? v.toFixed(3) : v < 100 ? v.toFixed(2) : v.toFixed(0)) + ' ms';
const add = (what, ours, base, goal) => rows.push([what, ours, base, goal]);

try {
  const page = await browser.context.newPage();
  page.setDefaultTimeout(120000);
  await page.goto(`${server.origin}/bench/bench.html`);

  const cells = await page.evaluate(() => bench.qualityCells());
  quality.push(...cells);
  crops = await page.evaluate(() => bench.cropCells());
  arrivals = await page.evaluate(() => bench.arrivalCells());

  for (const [n, reps] of [[1000, 21], [10000, 11], [100000, 9]]) {
    const r = await page.evaluate(([n, a]) => measure.geometry(n, a), [n, reps]);
    add(`geometry, ${n} entries (vs. the greedy rows)`, ms(r.ours), ms(r.base), `${(r.ours / r.base).toFixed(2)}×${n === 100000 ? ` (goal ≤ 2×)` : ''}`);
  }

  for (const n of [1000, 10000]) {
    const f = await page.evaluate((n) => measure.firstLayout(n, n > 1000 ? 5 : 9), n);
    add(`first layout, ${n} known sizes: script`, ms(f.ours[0]), ms(f.base[0]), `${(f.ours[0] / f.base[0]).toFixed(2)}×`);
    add(`first layout, ${n}: browser layout after it`, ms(f.ours[1]), ms(f.base[1]), `${(f.ours[1] / f.base[1]).toFixed(2)}×`);
    const fo = f.ours[0] + f.ours[1], fb = f.base[0] + f.base[1];
    add(`first layout, ${n}: total`, ms(fo), ms(fb), `${(fo / fb).toFixed(2)}× (goal ≤ 0.5×)`);
  }

  for (const n of [1000, 10000]) {
    const z = await page.evaluate((n) => measure.resize(n, n > 1000 ? 3 : 7), n);
    add(`re-layout 1200 → 900 px, ${n}: script`, ms(z.ours[0]), ms(z.base[0]), `${(z.ours[0] / z.base[0]).toFixed(2)}×`);
    add(`re-layout, ${n}: browser layout after it`, ms(z.ours[1]), ms(z.base[1]), `${(z.ours[1] / z.base[1]).toFixed(2)}×`);
    const zo = z.ours[0] + z.ours[1], zb = z.base[0] + z.base[1];
    add(`re-layout, ${n}: total`, ms(zo), ms(zb), `${(zo / zb).toFixed(2)}× (goal ≤ 0.4×)`);
  }

  for (const n of [1000, 10000]) {
    const v = await page.evaluate(([n, reps]) => measure.visible(n, reps), [n, n > 1000 ? 5 : 9]);
    add(`pictures visible, ${n} entries whose pictures are there (vs. writing the boxes once)`, ms(v.ours), ms(v.base), `${(v.ours / v.base).toFixed(2)}× (goal ≤ 1.2×)`);
  }

  const nr = await page.evaluate(() => measure.noRewind(1000, 9));
  add('norewind, 10 appended to 1,000 (vs. 10 alone)', ms(nr.ours), ms(nr.alone), `${(nr.ours / nr.alone).toFixed(2)}× (goal ≤ 3×)`);
  await page.close();

  // Each page three times; the median of the plugin's share and of the page's whole.
  for (const [file, what] of [
    ['cls-1000.html', '1,000 images arriving'],
    ['cls-1000-sized.html', '1,000 images with width/height arriving'],
    ['cls-1000-copies.html', '1,000 images arriving, sizes given'],
    ['cls-1000-sized.html?start=load', 'plugin started after 1,000 images with width/height showed'],
    ['cls-1000-copies.html?start=load', 'plugin started after 1,000 images showed, sizes given'],
    ['cls-1000-host.html', "1,000 images arriving on a host's page (class, sizes, width/height)"],
    ['cls-100.html?start=load', 'plugin started after 100 images showed'],
    ['cls-100-sized.html?start=load', 'the same with width/height']
  ]) {
    const runs = [];
    for (let r = 0; r < 3; r++) {
      const cls = await browser.context.newPage();
      await cls.goto(`${server.origin}/bench/${file}`, { waitUntil: 'domcontentloaded' });
      await cls.waitForFunction(() => shift.done, null, { timeout: 60000 });
      await cls.waitForTimeout(1000);
      runs.push(await cls.evaluate(() => shift));
      await cls.close();
    }
    const plugin = median(runs.map((s) => s.plugin)), total = median(runs.map((s) => s.total));
    add(`layout shift from the plugin's call, ${what}`, plugin.toFixed(4), `${total.toFixed(4)} for the page`, plugin < 0.01 ? 'goal < 0.01 met' : 'goal < 0.01 MISSED');
  }
} finally {
  await browser.close();
  await server.close();
}

const file = fs.readFileSync(new URL('../dist/jquery.rowquilt.min.js', import.meta.url));
const gz = zlib.gzipSync(file, { level: 9 }).length;
add('minified size', `${file.length} B`, '', file.length < 8192 ? 'goal < 8 KB met' : 'goal < 8 KB MISSED');
add('gzip size', `${gz} B`, '', gz < 3072 ? 'goal < 3 KB met' : 'goal < 3 KB MISSED');

const head = ['measure', 'rowquilt', 'baseline', 'ratio / goal'];
const width = head.map((h, i) => Math.max(h.length, ...rows.map((r) => String(r[i]).length)));
const line = (r) => '| ' + r.map((c, i) => String(c).padEnd(width[i])).join(' | ') + ' |';
console.log(line(head));
console.log('|' + width.map((w) => '-'.repeat(w + 2)).join('|') + '|');
for (const r of rows) console.log(line(r));

const pct = (v) => (100 * v).toFixed(1) + ' %';
console.log('\nLayout quality, full rows, rowHeight 200, margins 6, 1,000 entries; rowquilt | whole-gallery best breaks');
console.log('| set | width | cap | mean deviation | worst row | above 1.5× | below 0.75× | fill the width | mean ratio | worst ratio |');
console.log('|---|---|---|---|---|---|---|---|---|---|');
for (const c of quality) {
  const q = c.ours, b = c.base;
  console.log(`| ${c.set} | ${c.width} | ${c.cap ? '150 %' : 'none'} | ${pct(q.mean)} / ${pct(b.mean)} | ${q.worst.toFixed(2)}× / ${b.worst.toFixed(2)}× | ` +
    `${pct(q.above)} / ${pct(b.above)} | ${pct(q.below)} / ${pct(b.below)} | ${pct(q.filled)} | ${(q.mean / b.mean).toFixed(3)} | ${(q.worst / b.worst).toFixed(3)} |`);
}
const meanRatio = Math.max(...quality.map((c) => c.ours.mean / c.base.mean));
const worstRatio = Math.max(...quality.map((c) => c.ours.worst / c.base.worst));
const mixed360 = Math.max(...quality.filter((c) => c.set === 'mixed photos' && c.width === 360).map((c) => c.ours.worst));
const capFill = Math.min(...quality.filter((c) => c.cap).map((c) => c.ours.filled));
console.log(`\nmean deviation, worst cell: ${meanRatio.toFixed(3)}× the baseline (goal ≤ 1.05×); worst row, worst cell: ${worstRatio.toFixed(3)}× (goal ≤ 1.05×);` +
  ` full rows filling the width with a cap: ${pct(capFill)} (goal 100 %); mixed photos at 360 px, worst row ${mixed360.toFixed(2)}× (goal ≤ 1.7×)`);

const over = crops.filter((c) => c.crop > 0.25);
console.log(`\nCrops: ${crops.length} galleries of mixed photos (widths ${[...new Set(crops.map((c) => c.width))].join(', ')}; rowHeight / cap ` +
  `${[...new Set(crops.map((c) => c.rowHeight + '/' + c.cap))].join(', ')}; 150 entries grown by norewind 15 at a time): ` +
  `${over.length} with a picture cropped by more than a quarter, worst ${pct(Math.max(...crops.map((c) => c.crop)))} (goal: none above 25 %)`);
for (const c of over) console.log(`  ${c.width} px, rowHeight ${c.rowHeight}, cap ${c.cap}, seed ${c.seed}: ${pct(c.crop)}`);
console.log('\nSizes arriving in order, 5 at a time (mixed photos, rowHeight 200, 1,000 entries): first row shown, most known rows hidden (goal ≤ 8), mean deviation arrived / known at once');
console.log('| width | first row shown after | known rows hidden, at most | mean deviation, arrived | known at once |');
console.log('|---|---|---|---|---|');
for (const a of arrivals) console.log(`| ${a.width} | ${a.first} sizes | ${a.hidden} | ${pct(a.arrived.mean)} | ${pct(a.known.mean)} |`);
