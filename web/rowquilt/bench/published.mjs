// node bench/published.mjs SITE_FOLDER [SITE_FOLDER...]: a published gallery (swhost publish) as
// a visitor gets it on a 9 Mbit/s line with 60 ms latency, at 375×812 with 3× pixels and at
// 1440×900 with 1×: the image bytes of the first view against the bytes its boxes need (each
// box's picture made from the large copy by vipsthumbnail --smartcrop centre at its device
// pixels, quality 85), and the time until the rows stand, the first picture shows and is fully
// faded in. Medians of REPS runs (3). Needs vipsthumbnail (libvips-tools) and Chromium.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { chromium } from 'playwright-core';

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.jpg': 'image/jpeg', '.png': 'image/png', '.gif': 'image/gif', '.svg': 'image/svg+xml' };
function serve(root) {
  const server = http.createServer((req, res) => {
    const full = path.resolve(root, '.' + decodeURIComponent(new URL(req.url, 'http://localhost').pathname));
    if (!full.startsWith(root + path.sep) || !fs.existsSync(full) || !fs.statSync(full).isFile()) {
      res.writeHead(404);
      return res.end();
    }
    res.writeHead(200, { 'content-type': TYPES[path.extname(full).toLowerCase()] || 'application/octet-stream', 'cache-control': 'no-store' });
    fs.createReadStream(full).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ origin: `http://127.0.0.1:${server.address().port}`, close: () => { server.closeAllConnections(); server.close(); } })));
}

const reps = +process.env.REPS || 3;
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'] });
for (const folder of process.argv.slice(2)) {
  const site = path.resolve(folder);
  const server = await serve(site);
  const url = `${server.origin}/index.html`;
  console.log(site);
  const screens = [['phone 375x812 @3', 375, 812, 3, true], ['desktop 1440x900 @1', 1440, 900, 1, false]];
  // The large copy where the publisher wrote one, else the picture itself.
  const line = /\$\.fn\.rowquilt\.defaults\.copies = (\{.*\});/.exec(fs.readFileSync(path.join(site, 'index.html'), 'utf8'));
  const largeFolder = line ? JSON.parse(line[1]).large : '';
  const large = (src) => path.join(site, src.replace(/[^/]*$/, (n) => largeFolder + n));
  const needCache = new Map();
  function needBytes(src, w, h) {
    const key = `${src} ${w}x${h}`;
    if (!needCache.has(key)) {
      const inp = fs.existsSync(large(src)) ? large(src) : path.join(site, src);
      const out = path.join(os.tmpdir(), `need-${process.pid}.jpg`);
      execFileSync('vipsthumbnail', [inp, '--size', `${w}x${h}`, '--smartcrop', 'centre', '-o', out + '[Q=85]']);
      needCache.set(key, fs.statSync(out).size);
    }
    return needCache.get(key);
  }
  for (const [name, w, h, dpr, mobile] of screens) {
    const runs = [];
    for (let r = 0; r < reps; r++) {
      const context = await browser.newContext({ viewport: { width: w, height: h }, deviceScaleFactor: dpr, isMobile: mobile });
      const page = await context.newPage();
      const cdp = await context.newCDPSession(page);
      await cdp.send('Network.enable');
      await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
      await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 60, downloadThroughput: 9e6 / 8, uploadThroughput: 9e6 / 8 });
      const types = new Map(); let imgBytes = 0;
      cdp.on('Network.responseReceived', (e) => types.set(e.requestId, e.type));
      cdp.on('Network.loadingFinished', (e) => { if (types.get(e.requestId) === 'Image') imgBytes += e.encodedDataLength; });
      await page.addInitScript(() => {
        window.firstPic = {};
        new PerformanceObserver((l) => l.getEntries().forEach((e) => { firstPic.lcp = e.startTime; })).observe({ type: 'largest-contentful-paint', buffered: true });
        (function poll() {
          const g = document.getElementById('gallery1');
          if (g) for (const a of g.children) {
            const i = a.querySelector('img');
            if (!i) continue;
            if (!firstPic.visible && a.classList.contains('rq-entry-visible') && i.complete && i.naturalWidth) firstPic.visible = performance.now();
            if (!firstPic.opaque && a.classList.contains('rq-entry-visible') && i.complete && i.naturalWidth && getComputedStyle(i).opacity === '1') firstPic.opaque = performance.now();
            if (!firstPic.rows && a.style.top) firstPic.rows = performance.now();
          }
          if (!firstPic.opaque) requestAnimationFrame(poll);
        })();
      });
      await page.goto(url, { waitUntil: 'load', timeout: 120000 });
      await page.waitForTimeout(2500);
      const fp = await page.evaluate(() => firstPic);
      // Each box with the address of its grid copy (a sharp copy shown stands for it).
      const boxes = await page.evaluate(() => {
        const sharp = (jQuery.fn.rowquilt.defaults.copies || {}).sharp;
        return [...document.querySelectorAll('#gallery1 > a')].map((a) => {
          const r = a.getBoundingClientRect(), src = a.querySelector('img').getAttribute('src');
          return { src: sharp ? src.replace('/' + sharp, '/') : src, w: Math.round(r.width), h: Math.round(r.height) };
        });
      });
      const need = boxes.reduce((s, b) => s + needBytes(b.src, Math.round(b.w * dpr), Math.round(b.h * dpr)), 0);
      runs.push({ imgBytes, need, ...fp });
      await context.close();
    }
    const med = (k) => { const v = runs.map((r) => r[k]).filter((x) => x != null).sort((a, b) => a - b); return v.length ? v[v.length >> 1] : NaN; };
    console.log(`  ${name}: image bytes ${(med('imgBytes') / 1e6).toFixed(3)} MB, boxes need ${(med('need') / 1e6).toFixed(3)} MB (${(med('imgBytes') / med('need')).toFixed(2)}x); rows ${med('rows').toFixed(0)} ms, first picture shown ${med('visible').toFixed(0)} ms, fully opaque ${med('opaque').toFixed(0)} ms, LCP ${med('lcp').toFixed(0)} ms`);
  }
  server.close();
}
await browser.close();
