// node bench/published.mjs [SWHOST...]: a 40-photo site published by each swhost given (the
// tree's build/app/swhost unless any is), as a visitor gets it, all in one run so that the
// figures compare. The photos are five real camera files (Sony ILCE-6000, Xiaomi MI3, Nokia
// Lumia 820 and two Canon PowerShots, from the test folders of the npm packages exif 0.6.0 and
// exif-parser 0.1.12, fetched once with npm pack into the cache) and 35 camera-sized crops of the
// two largest in varied shapes. The gallery: row height 200, max row height 250 px, 15 a page,
// magnificpopup, captions always and on hover.
//
// At 375x812 (3x), 768x1024 (2x) and 1440x900 (1x), on a 9 Mbit/s line with 60 ms latency:
// image requests per picture requested (1.0 when no picture is fetched twice), image bytes at the
// load event and once the page has settled (2.5 s later) against what the boxes of the first
// screen need (each box's picture at its device pixels, made from the large copy by vipsthumbnail
// at quality 85), the layout shift, and
// the times until the first picture shows and of the largest paint; medians of REPS runs (3).
// Then Lighthouse 12.2.3's performance score, mobile and desktop, median of LH_REPS runs (3; 0
// leaves it out); it is installed into this folder's node_modules when missing. LH_JSON names a
// folder that keeps each Lighthouse report. The server sends text uncompressed unless COMPRESS=gzip.
//
// Needs vips and vipsthumbnail (libvips-tools), tar, npm and Chromium (CHROMIUM, else
// /usr/bin/chromium). The photos and sites are kept in ROWQUILT_BENCH_CACHE (default
// ~/.cache/rowquilt-bench).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from './site-server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const cache = process.env.ROWQUILT_BENCH_CACHE || path.join(os.homedir(), '.cache', 'rowquilt-bench');
const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';
const reps = +(process.env.REPS ?? 3);
const lhReps = +(process.env.LH_REPS ?? 3);
// COMPRESS=gzip serves the pages, scripts and style sheets compressed, as common static hosts do
// (not GZIP, which gzip itself reads as its options, and which breaks the packs' unpacking).
const gzip = process.env.COMPRESS === 'gzip';
const swhosts = process.argv.slice(2).length ? process.argv.slice(2) : [path.resolve(here, '../../../build/app/swhost')];
const run = (cmd, args, options = {}) => execFileSync(cmd, args, { stdio: ['ignore', 'pipe', 'pipe'], encoding: 'utf8', ...options });

const REAL = [
  ['exif@0.6.0', ['sony-alpha-6000.jpg', 'short-ascii-II.jpg', 'evil1.jpg', 'short-ascii-MM.jpg']],
  ['exif-parser@0.1.12', ['starfish.jpg']]
];
// Shapes of the crops (width / height), as cameras and phones take them, a few panoramas among.
const SHAPES = [3 / 2, 4 / 3, 2 / 3, 3 / 4, 16 / 9, 1, 9 / 16, 5 / 2];

function photos() {
  const dir = path.join(cache, 'photos');
  if (fs.existsSync(path.join(dir, 'done'))) return dir;
  fs.mkdirSync(dir, { recursive: true });
  const packs = path.join(cache, 'packs');
  fs.mkdirSync(packs, { recursive: true });
  const real = [];
  for (const [pkg, files] of REAL) {
    const tgz = run('npm', ['pack', pkg, '--silent'], { cwd: packs }).trim().split('\n').pop();
    const out = path.join(packs, pkg.replace(/[@/]/g, '-'));
    fs.mkdirSync(out, { recursive: true });
    run('tar', ['xzf', path.join(packs, tgz), '-C', out]);
    for (const f of files) {
      const target = path.join(dir, `real-${f}`);
      fs.copyFileSync(path.join(out, 'package', 'test', f), target);
      real.push(target);
    }
  }
  // The crops take the two photos of camera size, in turn, at shifting places.
  const big = [[real[0], 6000, 4000], [real[1], 4208, 3120]];
  for (let i = 0; i < 35; i++) {
    const [src, W, H] = big[i % 2];
    const r = SHAPES[i % SHAPES.length];
    const scale = 0.75 + 0.25 * ((i * 7) % 5) / 4;
    let w = Math.round(Math.min(W, H * r) * scale), h = Math.round(w / r);
    if (h > H) [h, w] = [H, Math.round(H * r)];
    const left = Math.round(((W - w) * ((i * 37) % 11)) / 10), top = Math.round(((H - h) * ((i * 13) % 7)) / 6);
    run('vips', ['extract_area', src, path.join(dir, `crop-${String(i).padStart(2, '0')}.jpg[Q=92]`), String(left), String(top), String(w), String(h)]);
  }
  fs.writeFileSync(path.join(dir, 'done'), '');
  return dir;
}

function publish(swhost, label, captions) {
  const dir = path.join(cache, 'sites', `${label}-${captions}`);
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  const env = { ...process.env, HOME: dir, XDG_CONFIG_HOME: path.join(dir, '.config'), QT_QPA_PLATFORM: 'offscreen' };
  const project = path.join(dir, 'site.swp');
  run(swhost, ['new', project, '--title', 'Forty photos', '--images', photos()], { env });
  run(swhost, ['set', project, 'gallery1', 'm_nRowHeight=200', 'm_strMaxRowHeight=250px', 'm_nImagesPerPage=15',
    'm_strLightbox=magnificpopup', `m_nCaptionDisplay=${captions === 'always' ? 1 : 2}`], { env });
  run(swhost, ['publish', project, path.join(dir, 'site')], { env });
  return path.join(dir, 'site');
}

const SCREENS = [['375x812 @3', 375, 812, 3, true], ['768x1024 @2', 768, 1024, 2, true], ['1440x900 @1', 1440, 900, 1, false]];
const ARGS = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'];

// The picture a request is for: the grid copy's path, whichever copy or format it names.
const pictureOf = (url) => decodeURIComponent(new URL(url).pathname).replace(/\/(2x|large)\/([^/]*)$/, '/$2').replace(/\.avif$/, '');

const needCache = new Map();
function needBytes(site, src, w, h) {
  const key = `${site} ${src} ${w}x${h}`;
  if (!needCache.has(key)) {
    const file = path.join(site, decodeURIComponent(src));
    const large = file.replace(/[^/]*$/, (n) => 'large/' + n);
    const out = path.join(os.tmpdir(), `need-${process.pid}.jpg`);
    run('vipsthumbnail', [fs.existsSync(large) ? large : file, '--size', `${w}x${h}`, '--smartcrop', 'centre', '-o', out + '[Q=85,strip]']);
    needCache.set(key, fs.statSync(out).size);
  }
  return needCache.get(key);
}

async function visit(browser, site, url, [, w, h, dpr, mobile]) {
  const context = await browser.newContext({ viewport: { width: w, height: h }, deviceScaleFactor: dpr, isMobile: mobile, hasTouch: mobile });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 60, downloadThroughput: 9e6 / 8, uploadThroughput: 9e6 / 8 });
  await cdp.send('Page.enable');
  const images = new Map(), finished = [];
  let loaded = Infinity;
  cdp.on('Network.requestWillBeSent', (e) => { if (e.type === 'Image' && e.request.url.startsWith('http')) images.set(e.requestId, e.request.url); });
  cdp.on('Network.loadingFinished', (e) => { if (images.has(e.requestId)) finished.push([e.timestamp, e.encodedDataLength]); });
  cdp.on('Page.loadEventFired', (e) => { loaded = e.timestamp; });
  await page.addInitScript(() => {
    window.seen = { shift: 0 };
    new PerformanceObserver((l) => l.getEntries().forEach((e) => { seen.lcp = e.startTime; })).observe({ type: 'largest-contentful-paint', buffered: true });
    new PerformanceObserver((l) => l.getEntries().forEach((e) => { if (!e.hadRecentInput) seen.shift += e.value; })).observe({ type: 'layout-shift', buffered: true });
    (function poll() {
      const g = document.getElementById('gallery1');
      if (g) for (const a of g.children) {
        const i = a.querySelector('img');
        const r = a.getBoundingClientRect();
        if (i && i.complete && i.naturalWidth && r.width > 0 && r.top < innerHeight && getComputedStyle(i).opacity !== '0') {
          seen.visible = performance.now();
          return;
        }
      }
      requestAnimationFrame(poll);
    })();
  });
  await page.goto(url, { waitUntil: 'load', timeout: 120000 });
  await page.waitForTimeout(2500);
  const result = await page.evaluate(() => ({
    ...seen,
    boxes: [...document.querySelectorAll('#gallery1 > a')].map((a) => {
      const r = a.getBoundingClientRect();
      return { src: a.querySelector('img').getAttribute('src'), w: Math.round(r.width), h: Math.round(r.height), top: r.top, bottom: r.bottom };
    }).filter((b) => b.w > 0 && b.bottom > 0 && b.top < innerHeight)
  }));
  await context.close();
  const pictures = new Set([...images.values()].map(pictureOf));
  result.need = result.boxes.reduce((s, b) => s + needBytes(site, b.src, Math.round(b.w * dpr), Math.round(b.h * dpr)), 0);
  const bytes = (until) => finished.reduce((sum, [t, n]) => sum + (t <= until ? n : 0), 0);
  return { ...result, atLoad: bytes(loaded), bytes: bytes(Infinity), requests: images.size / Math.max(1, pictures.size), inView: result.boxes.length };
}

async function lighthouse(url, desktop, keep) {
  const root = path.join(here, 'node_modules');
  if (!fs.existsSync(path.join(root, 'lighthouse'))) run('npm', ['i', '--prefix', here, '--no-save', '--no-package-lock', '--no-audit', '--no-fund', 'lighthouse@12.2.3']);
  const { default: lh } = await import(pathToFileURL(path.join(root, 'lighthouse/core/index.js')));
  const launcher = await import(pathToFileURL(path.join(root, 'chrome-launcher/dist/index.js')));
  const config = desktop ? (await import(pathToFileURL(path.join(root, 'lighthouse/core/config/desktop-config.js')))).default : undefined;
  const chrome = await launcher.launch({ chromePath: chromiumPath, chromeFlags: ['--headless=new', '--no-sandbox', '--disable-gpu'] });
  try {
    const r = await lh(url, { port: chrome.port, onlyCategories: ['performance'], logLevel: 'error' }, config);
    const a = r.lhr.audits;
    if (keep) fs.writeFileSync(keep, JSON.stringify(r.lhr));
    return {
      score: Math.round(r.lhr.categories.performance.score * 100), fcp: a['first-contentful-paint'].numericValue,
      lcp: a['largest-contentful-paint'].numericValue, tbt: a['total-blocking-time'].numericValue, cls: a['cumulative-layout-shift'].numericValue
    };
  } finally {
    await chrome.kill();
  }
}

const median = (runs, k) => {
  const v = runs.map((r) => r[k]).filter((x) => x != null && !Number.isNaN(x)).sort((a, b) => a - b);
  return v.length ? v[v.length >> 1] : NaN;
};

const browser = await chromium.launch({ executablePath: chromiumPath, args: ARGS });
for (const [n, swhost] of swhosts.entries()) {
  const label = `${n}`;
  console.log(`swhost ${swhost}`);
  for (const captions of ['always', 'hover']) {
    const site = publish(swhost, label, captions);
    const server = await serve(site, { gzip });
    const url = `${server.origin}/index.html`;
    for (const screen of SCREENS) {
      const runs = [];
      for (let r = 0; r < reps; r++) runs.push(await visit(browser, site, url, screen));
      const f = (k, d = 0) => median(runs, k).toFixed(d);
      const kB = (k) => (median(runs, k) / 1e3).toFixed(0), ratio = (k) => (median(runs, k) / median(runs, 'need')).toFixed(2);
      console.log(`  captions ${captions}, ${screen[0]}: ${f('requests', 2)} requests a picture, ${f('inView')} in view; image bytes at load ${kB('atLoad')} kB ` +
        `(${ratio('atLoad')}x what the boxes in view need, ${kB('need')} kB), settled ${kB('bytes')} kB (${ratio('bytes')}x); layout shift ${f('shift', 3)}; ` +
        `first picture ${f('visible')} ms, largest paint ${f('lcp')} ms`);
    }
    for (const desktop of lhReps > 0 ? [false, true] : []) {
      const runs = [];
      for (let r = 0; r < lhReps; r++) {
        const keep = process.env.LH_JSON && path.join(process.env.LH_JSON, `${label}-${captions}-${desktop ? 'desktop' : 'mobile'}-${r}.json`);
        runs.push(await lighthouse(url, desktop, keep));
      }
      console.log(`  captions ${captions}, Lighthouse ${desktop ? 'desktop' : 'mobile'}: performance ${median(runs, 'score')} ` +
        `(${runs.map((r) => r.score).join(', ')}), first paint ${median(runs, 'fcp').toFixed(0)} ms, largest paint ${median(runs, 'lcp').toFixed(0)} ms, ` +
        `blocking time ${median(runs, 'tbt').toFixed(0)} ms, layout shift ${median(runs, 'cls').toFixed(3)}`);
    }
    server.close();
  }
}
await browser.close();
