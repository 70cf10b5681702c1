// node bench/pageline.mjs [SWHOST...]: what the copies line costs a published page, at 1,000,
// 10,000 and 100,000 pictures (PAGELINE_SIZES, comma-separated), for each swhost given (the
// tree's build/app/swhost unless any is), in one run so that the figures compare.
//
// One gallery of small pictures in four shapes (240 x 180, 180 x 240, 320 x 180, 200 x 200, a
// few KB each, named as a camera names them), published with its copies at swhost's defaults
// (20 a page, the rest in the load-more list). Its page is measured against the same page with
// the line taken out: the bytes (and gzip's), and Chromium's DOMContentLoaded, from the
// navigation's start to the end of the event's handlers (the page's ready script runs in them)
// and to the event's start, the median of REPS (7) runs of per-run ratios, the pages visited in
// an order that turns from one run to the next, each in a fresh context from a local server.
//
// It fails (exit status 1) when a page is not what it measures: every picture an entry of the
// page, each entry a size in the line, no line in the other page, and in the browser the plugin
// given the line's sizes (or none) without a page error. The goals are printed, not enforced.
//
// Needs vips (libvips-tools) and Chromium (CHROMIUM, else /usr/bin/chromium). Pictures and
// sites are kept in ROWQUILT_BENCH_CACHE (default ~/.cache/rowquilt-bench); publishing again
// over a kept site only writes the page.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from './site-server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const cache = path.join(process.env.ROWQUILT_BENCH_CACHE || path.join(os.homedir(), '.cache', 'rowquilt-bench'), 'pageline');
const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';
const reps = Math.max(1, +(process.env.REPS ?? 7));
const sizes = (process.env.PAGELINE_SIZES || '1000,10000,100000').split(',').map(Number).filter((n) => n > 0);
const swhosts = process.argv.slice(2).length ? process.argv.slice(2) : [path.resolve(here, '../../../build/app/swhost')];
const run = (cmd, args, options = {}) => execFileSync(cmd, args, { stdio: ['ignore', 'pipe', 'pipe'], encoding: 'utf8', maxBuffer: 1 << 26, ...options });
const LINE = /<script>\$\.fn\.rowquilt\.defaults\.copies = (?:JSON\.parse\('(.*?)'\)|(\{.*?\}));<\/script>\r?\n/;
// The line's data: JSON text in a script string, or a script's literal as an earlier swhost wrote.
const copiesIn = (m) => JSON.parse(m[1] === undefined ? m[2] : m[1].replace(/\\(.)/g, '$1'));
const SHAPES = [[240, 180], [180, 240], [320, 180], [200, 200]];
const GOALS = { share: 0.12, dcl: 1.15 };

let failed = false;
function wrong(what) {
  console.error('WRONG: ' + what);
  failed = true;
}

// n pictures, each its own file; a gradient compresses to a few KB, so encoding stays short.
function pictures(n) {
  const dir = path.join(cache, `pictures-${n}`);
  if (fs.existsSync(path.join(dir, 'done'))) return dir;
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  const bases = SHAPES.map(([w, h], k) => {
    const base = path.join(cache, `shape-${w}x${h}.jpg`);
    if (!fs.existsSync(base)) {
      const v = path.join(os.tmpdir(), `pageline-${process.pid}-${k}.v`);
      run('vips', ['xyz', v, String(w), String(h)]);
      run('vips', ['bandjoin_const', v, base + '[Q=85,strip]', String(40 * k + 60)]);
      fs.rmSync(v);
    }
    return fs.readFileSync(base);
  });
  for (let i = 0; i < n; i++) fs.writeFileSync(path.join(dir, `DSC_${String(i + 1).padStart(5, '0')}.jpg`), bases[(i * 7) % 4]);
  fs.writeFileSync(path.join(dir, 'done'), '');
  return dir;
}

// The site of n pictures that swhost publishes (again, over what it published before), with
// the page beside it as without the line.
function publish(swhost, label, n) {
  const dir = path.join(cache, `${label}-${n}`);
  fs.mkdirSync(dir, { recursive: true });
  const env = { ...process.env, HOME: dir, XDG_CONFIG_HOME: path.join(dir, '.config'), QT_QPA_PLATFORM: 'offscreen' };
  const project = path.join(dir, 'site.swp');
  const site = path.join(dir, 'site');
  if (!fs.existsSync(project)) run(swhost, ['new', project, '--title', `${n} pictures`, '--images', pictures(n)], { env });
  run(swhost, ['publish', project, site], { env, timeout: 3600000 });
  const page = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
  fs.writeFileSync(path.join(site, 'without.html'), page.replace(LINE, ''));
  return { site, page };
}

// The entries the line gives sizes for: two numbers each, or a pair each in the earlier form.
const sized = (list) => (Array.isArray(list) && list.every((v) => typeof v === 'number') ? list.length / 2 : list.length);

function check(page, n) {
  const m = LINE.exec(page);
  const entries = page.split('<img src="images/').length - 1 + page.split('{ "src" : "images/').length - 1;
  if (entries !== n) wrong(`the page holds ${entries} entries, not ${n}`);
  if (!m) return wrong('the page has no copies line'), null;
  const copies = copiesIn(m);
  if (sized(copies.sizes.gallery1) !== n) wrong(`the line gives ${sized(copies.sizes.gallery1)} sizes, not ${n}`);
  if (LINE.test(page.replace(LINE, ''))) wrong('the page has two copies lines');
  return m[0];
}

// One visit: the navigation's DOMContentLoaded times, and what the plugin was given.
async function visit(browser, url) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(url, { waitUntil: 'domcontentloaded', timeout: 300000 });
  const seen = await page.evaluate(() => {
    const t = performance.getEntriesByType('navigation')[0], c = $.fn.rowquilt.defaults.copies;
    return { end: t.domContentLoadedEventEnd, start: t.domContentLoadedEventStart, sized: c && c.sizes.gallery1.length, placed: !!document.querySelector('#gallery1.rowquilt') };
  });
  await context.close();
  return { ...seen, errors };
}

const median = (v) => v.slice().sort((a, b) => a - b)[v.length >> 1];
const kb = (b) => (b / 1024).toFixed(1) + ' KB';
const pct = (v) => (100 * v).toFixed(1) + ' %';

const browser = await chromium.launch({ executablePath: chromiumPath, args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'] });
const table = [];
try {
  for (const n of sizes) {
    const sites = swhosts.map((swhost, k) => {
      const started = Date.now();
      const s = publish(swhost, String(k), n);
      console.error(`${n} pictures, swhost ${k}: published in ${((Date.now() - started) / 1000).toFixed(1)} s`);
      return { ...s, k, line: check(s.page, n) };
    });
    const servers = await Promise.all(sites.map((s) => serve(s.site)));
    const ratios = sites.map(() => ({ end: [], start: [], withEnd: [], withoutEnd: [] }));
    const visits = sites.flatMap((s) => [[s.k, 'index.html'], [s.k, 'without.html']]);
    for (let r = 0; r < reps; r++) {
      const got = {};
      for (let v = 0; v < visits.length; v++) {
        const [k, file] = visits[(v + r) % visits.length];
        const seen = await visit(browser, `${servers[k].origin}/${file}`);
        const expected = file === 'index.html' ? copiesIn(LINE.exec(sites[k].page)).sizes.gallery1.length : null;
        if (seen.errors.length) wrong(`${file} of swhost ${k}: ${seen.errors.join('; ')}`);
        if (seen.sized !== expected) wrong(`${file} of swhost ${k} gave the plugin ${seen.sized} sizes, not ${expected}`);
        if (!seen.placed) wrong(`${file} of swhost ${k} has no gallery container`);
        got[`${k} ${file}`] = seen;
      }
      for (const { k } of sites) {
        const a = got[`${k} index.html`], b = got[`${k} without.html`];
        ratios[k].end.push(a.end / b.end);
        ratios[k].start.push(a.start / b.start);
        ratios[k].withEnd.push(a.end);
        ratios[k].withoutEnd.push(b.end);
      }
    }
    servers.forEach((s) => s.close());
    for (const s of sites) {
      const bytes = Buffer.byteLength(s.page), line = Buffer.byteLength(s.line || '');
      const gz = zlib.gzipSync(s.page).length, gzWithout = zlib.gzipSync(s.page.replace(LINE, '')).length;
      const q = ratios[s.k];
      table.push({ n, k: s.k, bytes, line, share: line / bytes, gz, gzShare: (gz - gzWithout) / gz, with: median(q.withEnd), without: median(q.withoutEnd), dcl: median(q.end), dclStart: median(q.start) });
    }
  }
} finally {
  await browser.close();
}

console.log(`\nThe copies line against the same page without it; DOMContentLoaded medians of ${reps} runs (ratios per run)\n`);
console.log('| pictures | swhost | page | line | line share | gzip: page, line share | DCL with / without | DCL ratio (end) | ratio (event start) |');
console.log('|---|---|---|---|---|---|---|---|---|');
for (const t of table)
  console.log(`| ${t.n.toLocaleString('en')} | ${t.k} | ${kb(t.bytes)} | ${kb(t.line)} | ${pct(t.share)} | ${kb(t.gz)}, ${pct(t.gzShare)} | ${t.with.toFixed(0)} / ${t.without.toFixed(0)} ms | ${t.dcl.toFixed(3)}× | ${t.dclStart.toFixed(3)}× |`);
const missed = table.filter((t) => t.share > GOALS.share || t.dcl > GOALS.dcl);
console.log(`\nGoals: line ≤ ${pct(GOALS.share)} of the page, DOMContentLoaded ≤ ${GOALS.dcl}× without it: ` +
  (missed.length ? 'missed at ' + missed.map((t) => `${t.n} (swhost ${t.k})`).join(', ') : 'met everywhere'));
if (failed) process.exit(1);
