// What the site tests share: swhost to make and publish fixture projects, a localhost-only
// static server for the published folders, and Debian's Chromium through playwright-core.
import { after, before } from 'node:test';
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';

export const tmpRoot = fs.mkdtempSync(path.join(os.tmpdir(), 'rowquilt-e2e-'));
const home = path.join(tmpRoot, 'home');
fs.mkdirSync(home);

export function swhost(...args) {
  const exe = process.env.SWHOST;
  if (!exe) throw new Error('SWHOST names the swhost program to test');
  try {
    return execFileSync(exe, args, {
      encoding: 'utf8',
      stdio: ['ignore', 'pipe', 'pipe'],
      timeout: 60000,
      env: { ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'), XDG_RUNTIME_DIR: home, QT_QPA_PLATFORM: 'offscreen' }
    });
  } catch (e) {
    // What swhost said is what tells a failed run apart; the exception alone names the command.
    throw new Error(`${e.message.split('\n')[0]}: status ${e.status}, signal ${e.signal}\n${e.stderr || ''}`);
  }
}

let samples = null;
// The sample pictures, drawn once for all tests, sorted by name.
export function sampleImages() {
  if (!samples) {
    const dir = path.join(tmpRoot, 'samples');
    swhost('samples', dir, '--count', '30');
    samples = fs.readdirSync(dir).sort().map((f) => path.join(dir, f));
  }
  return samples;
}

// A project of one gallery with the first `count` samples and the given settings, published
// into <tmpRoot>/<name>/site; returns the page's address below the server's root.
export function publishSite(name, settings = [], { count = 30 } = {}) {
  const dir = path.join(tmpRoot, name);
  fs.mkdirSync(dir, { recursive: true });
  const project = path.join(dir, 'site.swp');
  swhost('new', project, '--title', name, ...sampleImages().slice(0, count));
  if (settings.length) swhost('set', project, 'gallery1', ...settings);
  swhost('publish', project, path.join(dir, 'site'));
  return `/${name}/site/index.html`;
}

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.jpg': 'image/jpeg', '.png': 'image/png', '.svg': 'image/svg+xml', '.gif': 'image/gif'
};

// Serves files below root on 127.0.0.1 and a free port; remembers every request's outcome.
export function startServer(root) {
  const log = [];
  const server = http.createServer((req, res) => {
    let file = null;
    try {
      const rel = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
      const full = path.resolve(root, '.' + rel);
      if (full.startsWith(root + path.sep) && fs.statSync(full).isFile()) file = full;
    } catch {}
    log.push({ url: req.url, status: file ? 200 : 404 });
    if (!file) {
      res.writeHead(404, { 'content-type': 'text/plain' });
      return res.end('not found');
    }
    res.writeHead(200, { 'content-type': TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream', 'cache-control': 'no-store' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        origin: `http://127.0.0.1:${server.address().port}`,
        log,
        close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); })
      });
    });
  });
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const p of ['/usr/bin/chromium', '/usr/bin/chromium-browser']) if (fs.existsSync(p)) return p;
  throw new Error('Chromium not found: install it (apt-get install -y chromium) or set CHROMIUM');
}

// A fresh browser profile; requests that are not for our server are refused. options add to or
// replace the context's (a phone's screen and touch, say).
export async function launch(origin, options = {}) {
  const profile = fs.mkdtempSync(path.join(tmpRoot, 'profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    viewport: { width: 1100, height: 900 },
    ...options,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync']
  });
  await context.route((url) => !url.href.startsWith(origin + '/'), (route) => route.abort());
  return context;
}

// Opens a page and collects what a user would call a fault: failed requests and console errors.
export async function openPage(context, url) {
  const page = await context.newPage();
  const faults = [];
  page.on('console', (m) => { if (m.type() === 'error') faults.push('console: ' + m.text()); });
  page.on('pageerror', (e) => faults.push('page error: ' + e.message));
  page.on('requestfailed', (r) => faults.push('failed: ' + r.url()));
  page.on('response', (r) => { if (r.status() >= 400) faults.push(r.status() + ': ' + r.url()); });
  await page.goto(url);
  return { page, faults };
}

// Waits until the gallery shows `count` entries, laid out, with their pictures loaded.
export async function galleryReady(page, count, id = 'gallery1') {
  await page.waitForFunction(({ id, count }) => {
    const g = document.getElementById(id);
    if (!g || !/(^|\s)rowquilt(\s|$)/.test(g.className)) return false;
    const entries = [...g.children].filter((e) => e.tagName === 'A');
    return entries.length === count && entries.every((e) => e.classList.contains('rq-entry-visible')) &&
      [...g.querySelectorAll('img')].every((i) => i.complete && i.naturalWidth > 0);
  }, { id, count }, { timeout: 20000 });
}

// The entries' boxes relative to the gallery.
export function geometry(page, id = 'gallery1') {
  return page.evaluate((id) => {
    const g = document.getElementById(id);
    const gr = g.getBoundingClientRect();
    return {
      width: g.clientWidth,
      entries: [...g.children].filter((e) => e.tagName === 'A').map((e) => {
        const r = e.getBoundingClientRect();
        return { href: e.getAttribute('href'), left: r.left - gr.left, top: r.top - gr.top, right: r.right - gr.left, bottom: r.bottom - gr.top };
      })
    };
  }, id);
}

export function rows(entries) {
  const byTop = new Map();
  for (const e of entries) {
    const key = Math.round(e.top);
    if (!byTop.has(key)) byTop.set(key, []);
    byTop.get(key).push(e);
  }
  return [...byTop.keys()].sort((a, b) => a - b).map((k) => byTop.get(k).sort((a, b) => a.left - b.left));
}

export function outputDir() {
  const dir = process.env.TEST_OUTPUT_DIR || path.join(tmpRoot, 'output');
  fs.mkdirSync(dir, { recursive: true });
  return dir;
}

export function cleanUp() {
  fs.rmSync(tmpRoot, { recursive: true, force: true });
}

const AXE = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

// The violations axe-core reports on the page, by rule id with the first few elements; axe is
// added to the page the first time.
export async function axeViolations(page) {
  if (!(await page.evaluate(() => !!window.axe))) await page.addScriptTag({ path: AXE });
  return page.evaluate(async () => (await axe.run(document, { resultTypes: ['violations'] })).violations
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).slice(0, 3).join(', ')}`));
}

// The server over the temporary folder and a browser, for the tests of one file: started
// before them, ended after them with the folder.
export function siteBrowser() {
  const env = {};
  before(async () => {
    env.server = await startServer(tmpRoot);
    env.context = await launch(env.server.origin);
  });
  after(async () => {
    await env.context?.close();
    await env.server?.close();
    cleanUp();
  });
  return env;
}
