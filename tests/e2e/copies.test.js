// The copies a published gallery gets, as a visitor's browser uses them: each lightbox opens
// the large copy, also from a picture element; a 3× screen fetches each picture once, as its
// sharp copy, on the first page and through Load More; and nothing on the page moves.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { cleanUp, galleryReady, geometry, launch, openPage, outputDir, publishSite, startServer, tmpRoot } from './support.js';

let server, context;
before(async () => {
  server = await startServer(tmpRoot);
  context = await launch(server.origin);
});
after(async () => {
  await context?.close();
  await server?.close();
  cleanUp();
});

// The line the publisher writes into the page after the head includes, read back as data: JSON
// text in a script string.
function copiesOf(url) {
  const html = fs.readFileSync(path.join(tmpRoot, url), 'utf8');
  const m = /<script>\$\.fn\.rowquilt\.defaults\.copies = JSON\.parse\('(.*)'\);<\/script>/.exec(html);
  return m && JSON.parse(m[1].replace(/\\(.)/g, '$1'));
}
const inFolder = (src, folder) => src.replace(/[^/]*$/, (name) => folder + name);

// The picture a lightbox shows, by its address as the page wrote it.
const OPENED = {
  magnificpopup: (page, src) => page.waitForFunction((src) => document.querySelector('.mfp-img')?.getAttribute('src') === src, src, { timeout: 8000 }),
  stripjs: (page, src) => page.waitForFunction((src) => [...document.querySelectorAll('.strp-window img')].some((i) =>
    i.getAttribute('src') === src && i.complete && i.naturalWidth > 0), src, { timeout: 8000 }),
  glightbox: (page, src) => page.waitForFunction((src) => [...document.querySelectorAll('.glightbox-container .gslide.current img')].some((i) =>
    decodeURIComponent(new URL(i.src).pathname).endsWith('/' + src) && i.complete && i.naturalWidth > 0), src, { timeout: 8000 })
};
const NEXT = { magnificpopup: '.mfp-arrow-right', stripjs: '.strp-nav-next', glightbox: '.glightbox-container .gnext' };

describe('copies with each lightbox', () => {
  for (const lightbox of Object.keys(OPENED)) {
    test(`${lightbox} opens the large copy, also of a picture Load More added; the grid copies have the sizes the page gives`, async () => {
      const url = publishSite(`copies-${lightbox}`, [`m_strLightbox=${lightbox}`, 'm_nImagesPerPage=6'], { count: 10 });
      const copies = copiesOf(url);
      assert.ok(copies, 'the published page sets $.fn.rowquilt.defaults.copies');
      const { page, faults } = await openPage(context, server.origin + url);
      await galleryReady(page, 6);
      await page.click('#gallery1-loadmore button');
      await galleryReady(page, 10);
      const seen = await page.$$eval('#gallery1 > a', (as) => as.map((a) => {
        const img = a.querySelector('img');
        return { href: a.getAttribute('href'), src: img.getAttribute('src'), w: +img.getAttribute('width'), h: +img.getAttribute('height'),
          picture: img.parentElement.tagName === 'PICTURE' };
      }));
      const sizes = copies.sizes.gallery1;
      seen.forEach((e, k) => {
        assert.deepEqual([e.w, e.h], [Math.abs(sizes[2 * k]), sizes[2 * k + 1]], `${e.src} has the size the page gives`);
        assert.equal(e.href, inFolder(e.src, copies.large), `the link of ${e.src} leads to its large copy`);
      });
      // The sample photos are JPEGs larger than their sharp box: in the markup they come with
      // their AVIF twins, and the lightboxes open them from a > picture > img.
      const jpegs = seen.slice(0, 6).filter((e) => /\.jpg$/.test(e.src));
      assert.ok(jpegs.length >= 3 && jpegs.every((e) => e.picture), 'the markup\'s JPEGs are in picture elements');
      await page.click('#gallery1 > a:nth-child(2)');
      await OPENED[lightbox](page, seen[1].href);
      await page.click(NEXT[lightbox]);
      await OPENED[lightbox](page, seen[2].href);
      await page.keyboard.press('Escape');
      await page.waitForTimeout(500);
      await page.click('#gallery1 > a:nth-child(8)');
      await OPENED[lightbox](page, seen[7].href);
      assert.deepEqual(faults, []);
      await page.close();
    });
  }
});

// Each picture of the gallery that the server was asked for, with how often.
function requestsByPicture(log, site) {
  const counts = new Map();
  for (const r of log) {
    if (!r.url.startsWith(site + 'images/')) continue;
    const picture = decodeURIComponent(r.url.slice(site.length)).replace(/\/(2x|large)\/([^/]*)$/, '/$2').replace(/\.avif$/, '');
    counts.set(picture, (counts.get(picture) || 0) + 1);
  }
  return counts;
}

describe('copies on a phone of 3× pixels', () => {
  test('each picture is fetched once, as its sharp copy, AVIF where it has twins, on the first page and through Load More; no entry moves', async () => {
    const url = publishSite('copies-phone', ['m_strLightbox=glightbox', 'm_nImagesPerPage=15', 'm_nRowHeight=200', 'm_strMaxRowHeight=250'], { count: 30 });
    const site = url.replace(/index\.html$/, '');
    const copies = copiesOf(url);
    assert.ok(copies, 'the published page sets $.fn.rowquilt.defaults.copies');
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setDeviceMetricsOverride', { width: 375, height: 812, deviceScaleFactor: 3, mobile: true });
    const faults = [];
    page.on('pageerror', (e) => faults.push('page error: ' + e.message));
    page.on('response', (r) => { if (r.status() >= 400) faults.push(r.status() + ': ' + r.url()); });
    server.log.length = 0;
    await page.goto(server.origin + url);
    assert.deepEqual(await page.evaluate(() => [innerWidth, devicePixelRatio]), [375, 3], 'a phone screen');
    // Pictures beyond the first screen load as they come near it: the page is read to its end.
    const readToTheEnd = async (count) => {
      await page.waitForFunction((n) => document.querySelectorAll('#gallery1 > .rq-entry-visible').length > 0 &&
        document.querySelectorAll('#gallery1 > a').length === n, count);
      for (let y = 0; y < 40; y++) {
        const done = await page.evaluate(() => {
          scrollBy(0, innerHeight / 2);
          return [...document.querySelectorAll('#gallery1 img')].every((i) => i.complete && i.naturalWidth > 0);
        });
        if (done) break;
        await page.waitForTimeout(150);
      }
      await galleryReady(page, count);
    };
    await readToTheEnd(15);
    const first = await geometry(page);
    // Each entry by its grid copy's address (the plugin may have put the sharp one in its src).
    const shown = () => page.$$eval('#gallery1 > a img', (imgs, sharp) => imgs.map((i) => ({
      src: i.getAttribute('src').replace('/' + sharp, '/'), chosen: i.currentSrc, w: i.naturalWidth })), copies.sharp);
    // The samples mix JPEGs, which get AVIF twins, with PNGs, which do not: each shows the
    // twin where it has one.
    const check = (entries, from) => {
      const counts = requestsByPicture(server.log, site);
      const kinds = new Set();
      entries.slice(from).forEach((e) => {
        const sharp = inFolder(e.src, copies.sharp), twin = fs.existsSync(path.join(tmpRoot, site, sharp + '.avif'));
        kinds.add(twin);
        assert.equal(counts.get(e.src), 1, `${e.src} is fetched once`);
        assert.equal(decodeURIComponent(new URL(e.chosen).pathname), site + sharp + (twin ? '.avif' : ''), `${e.src} shows its sharp copy`);
        assert.ok(e.w > 0, `${e.src} is shown`);
      });
      assert.equal(kinds.size, 2, 'pictures with AVIF twins and without');
    };
    check(await shown(), 0);
    await page.waitForTimeout(600);
    assert.deepEqual((await geometry(page)).entries, first.entries, 'no entry moved');
    await page.click('#gallery1-loadmore button');
    await readToTheEnd(30);
    check(await shown(), 15);
    // Through the same session: a screenshot by playwright would set its own screen first.
    await page.evaluate(() => scrollTo(0, 0));
    await page.waitForTimeout(600);
    const shot = await cdp.send('Page.captureScreenshot', { format: 'png' });
    fs.writeFileSync(path.join(outputDir(), 'copies-phone-3x.png'), Buffer.from(shot.data, 'base64'));
    assert.deepEqual(faults, []);
    await page.close();
  });
});

describe('the largest box of a wide first screen', () => {
  test('is asked for before the plugin places it where the screen is as wide as the gallery, lazily on a phone, and once', async () => {
    const url = publishSite('copies-wide', ['m_nImagesPerPage=15', 'm_nRowHeight=200', 'm_strMaxRowHeight=250'], { count: 30 });
    const site = url.replace(/index\.html$/, '');
    const html = fs.readFileSync(path.join(tmpRoot, url), 'utf8');
    const wide = [...html.matchAll(/<img src="([^"]*)"[^>]* data-wide /g)].map((m) => m[1]);
    assert.equal(wide.length, 1, 'one picture is marked as the largest of a wide screen');
    const SCREENS = [['a desktop (1440 × 900)', 1440, 900, 1, false, 'eager'], ['a phone (375 × 812, 3×)', 375, 812, 3, true, 'lazy']];
    for (const [name, width, height, dpr, mobile, loading] of SCREENS) {
      const page = await context.newPage();
      const cdp = await context.newCDPSession(page);
      await cdp.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: dpr, mobile });
      // How the picture is asked for once the page's scripts run, before the plugin's call.
      await page.addInitScript((src) => document.addEventListener('DOMContentLoaded', () => {
        window.wideLoading = document.querySelector(`#gallery1 img[src="${src}"]`).loading;
      }, { once: true, capture: true }), wide[0]);
      server.log.length = 0;
      await page.goto(server.origin + url);
      await page.waitForFunction(() => document.querySelectorAll('#gallery1 > .rq-entry-visible').length >= 3);
      await page.waitForFunction(() => [...document.querySelectorAll('#gallery1 > a')].filter((a) => a.getBoundingClientRect().top < innerHeight)
        .every((a) => a.querySelector('img').complete));
      assert.equal(await page.evaluate(() => window.wideLoading), loading, `${wide[0]} loads ${loading === 'eager' ? 'at once' : 'lazily'} on ${name}`);
      if (loading === 'eager') {
        const largest = await page.evaluate(() => {
          const boxes = [...document.querySelectorAll('#gallery1 > a')].map((a) => {
            const r = a.getBoundingClientRect();
            return { src: a.querySelector('img').getAttribute('src'), area: r.width * Math.max(0, Math.min(r.bottom, innerHeight) - Math.max(r.top, 0)) };
          });
          return boxes.reduce((a, b) => (b.area > a.area ? b : a)).src;
        });
        assert.equal(largest, wide[0], `the plugin gives ${wide[0]} the largest box of the first screen`);
      }
      await page.waitForTimeout(500);
      for (const [picture, n] of requestsByPicture(server.log, site)) assert.equal(n, 1, `${picture} is fetched once on ${name}`);
      await page.close();
    }
  });
});

describe('no layout shift', () => {
  const CAPTIONS = { never: 0, always: 1, hover: 2 };
  const SCREENS = { 'a phone (375 × 812, 3×)': [375, 812, 3, true], 'a desktop (1440 × 900)': [1440, 900, 1, false] };
  for (const [captions, mode] of Object.entries(CAPTIONS)) {
    test(`captions ${captions}: nothing painted moves, on a phone and a desktop`, async () => {
      const url = publishSite(`shift-${captions}`, [`m_nCaptionDisplay=${mode}`, 'm_nImagesPerPage=15', 'm_nRowHeight=200', 'm_strMaxRowHeight=250'], { count: 30 });
      for (const [name, [width, height, dpr, mobile]] of Object.entries(SCREENS)) {
        const page = await context.newPage();
        const cdp = await context.newCDPSession(page);
        await cdp.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: dpr, mobile });
        await page.addInitScript(() => {
          window.shifts = [];
          new PerformanceObserver((l) => l.getEntries().forEach((e) => shifts.push(e.value))).observe({ type: 'layout-shift', buffered: true });
        });
        await page.goto(server.origin + url);
        await page.waitForFunction(() => document.querySelectorAll('#gallery1 > .rq-entry-visible').length >= 3);
        await page.waitForTimeout(1500);
        assert.deepEqual(await page.evaluate(() => shifts), [], `no layout shift on ${name}`);
        await page.close();
      }
    });
  }
});

describe('a page that paints before its scripts', () => {
  test('the heading paints while the scripts load; the entries show only placed, lazy pictures wait for the rows', async () => {
    const url = publishSite('early-paint', ['m_nCaptionDisplay=1', 'm_nImagesPerPage=15', 'm_nRowHeight=200', 'm_strMaxRowHeight=250'], { count: 30 });
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setDeviceMetricsOverride', { width: 375, height: 812, deviceScaleFactor: 3, mobile: true });
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    await page.route(/\.js$/, async (route) => { await held; await route.continue(); });
    await page.addInitScript(() => {
      window.shifts = [];
      new PerformanceObserver((l) => l.getEntries().forEach((e) => shifts.push(e.value))).observe({ type: 'layout-shift', buffered: true });
    });
    const from = server.log.length;
    await page.goto(server.origin + url, { waitUntil: 'commit' });
    await page.waitForFunction(() => performance.getEntriesByName('first-contentful-paint').length > 0);
    // Time for the browser to lay the page out again and ask for what it counts as near the view.
    await page.waitForTimeout(500);
    const before = await page.evaluate(() => ({
      boxes: [...document.querySelectorAll('#gallery1 > a')].filter((a) => a.getClientRects().length > 0).length,
      lazy: [...document.querySelectorAll('#gallery1 img[loading="lazy"]')].map((i) => i.getAttribute('src').replace(/^.*\//, '')),
      plugin: typeof window.jQuery
    }));
    assert.equal(before.plugin, 'undefined', 'the scripts are still held');
    assert.equal(before.boxes, 0, 'no entry has a box before the plugin placed it');
    assert.ok(before.lazy.length > 0, 'the page has lazy pictures');
    const asked = () => server.log.slice(from).map((r) => decodeURIComponent(r.url));
    const early = asked().filter((u) => before.lazy.some((name) => u.endsWith('/' + name) || u.endsWith('/' + name + '.avif')));
    assert.deepEqual(early, [], 'no lazy picture is fetched before the rows stand');
    release();
    await page.waitForFunction(() => document.querySelectorAll('#gallery1 > .rq-entry-visible').length >= 3);
    await page.waitForTimeout(1500);
    assert.deepEqual(await page.evaluate(() => shifts), [], 'nothing painted moved');
    assert.ok(asked().some((u) => before.lazy.some((name) => u.endsWith('/' + name) || u.endsWith('/' + name + '.avif'))),
      'lazy pictures near the view are fetched once the rows stand');
    await page.close();
  });
});

describe('pictures below the first screen', () => {
  // On a phone, the lazy pictures of the entries wholly below the view, by file name, and those
  // of the first screen; each picture's requests as [time asked, time finished].
  async function phonePage(url, hold) {
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setDeviceMetricsOverride', { width: 375, height: 812, deviceScaleFactor: 3, mobile: true });
    const times = new Map();
    const name = (u) => decodeURIComponent(new URL(u).pathname).split('/').pop().replace(/\.avif$/, '');
    page.on('request', (r) => { if (r.resourceType() === 'image') times.set(name(r.url()), [Date.now(), Infinity]); });
    page.on('requestfinished', (r) => { const t = times.get(name(r.url())); if (t) t[1] = Date.now(); });
    await page.route(/\/images\//, hold);
    await page.goto(server.origin + url, { waitUntil: 'commit' });
    await page.waitForFunction(() => document.querySelector('#gallery1[style]'));
    const split = await page.evaluate(() => {
      const side = { first: [], below: [] };
      for (const a of document.querySelectorAll('#gallery1 > a')) {
        const img = a.querySelector('img'), top = a.getBoundingClientRect().top;
        if (top < innerHeight) side.first.push(img.getAttribute('src').split('/').pop());
        else if (img.loading === 'lazy') side.below.push(img.getAttribute('src').split('/').pop());
      }
      return side;
    });
    return { page, times, split: { first: split.first.map(decodeURIComponent), below: split.below.map(decodeURIComponent) } };
  }
  const near = (times, below) => below.filter((n) => times.has(n));

  test('wait until the first screen\'s pictures have come, without a shift; each is fetched once', async () => {
    const url = publishSite('below-first', ['m_nCaptionDisplay=1', 'm_nImagesPerPage=15', 'm_nRowHeight=200', 'm_strMaxRowHeight=250'], { count: 30 });
    const { page, times, split } = await phonePage(url, async (route) => {
      await new Promise((resolve) => setTimeout(resolve, 300));
      await route.continue();
    });
    await page.evaluate(() => {
      window.shifts = [];
      new PerformanceObserver((l) => l.getEntries().forEach((e) => shifts.push(e.value))).observe({ type: 'layout-shift', buffered: true });
    });
    assert.ok(split.first.length >= 3 && split.below.length >= 3, `entries above and below the view: ${JSON.stringify(split)}`);
    await page.waitForFunction((first) => [...document.querySelectorAll('#gallery1 img')]
      .filter((i) => first.includes(decodeURIComponent(i.getAttribute('src').split('/').pop()))).every((i) => i.complete), split.first);
    await page.waitForTimeout(1500);
    const last = Math.max(...split.first.map((n) => times.get(n)[1]));
    const asked = near(times, split.below);
    assert.ok(asked.length > 0, 'the pictures near the view are fetched without scrolling');
    for (const n of asked) assert.ok(times.get(n)[0] >= last, `${n} is asked for after the first screen's pictures have come`);
    assert.deepEqual(await page.evaluate(() => shifts), [], 'nothing painted moved');
    await page.close();
  });

  test('come after a short time when the first screen\'s pictures do not, or at once on a scroll', async () => {
    const url = publishSite('below-stalled', ['m_nImagesPerPage=15', 'm_nRowHeight=200', 'm_strMaxRowHeight=250'], { count: 30 });
    for (const scroll of [false, true]) {
      // No picture comes while the test watches.
      const { page, times, split } = await phonePage(url, (route) => new Promise((resolve) => setTimeout(resolve, 20000)).then(() => route.abort()).catch(() => {}));
      if (scroll) {
        const left = await page.evaluate(async () => {
          const before = document.querySelectorAll('#gallery1 > .rq-later').length;
          scrollBy(0, 1);
          await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
          return [before, document.querySelectorAll('#gallery1 > .rq-later').length];
        });
        assert.ok(left[0] > 0 && left[1] === 0, `a scroll lets the waiting entries go at once (${left})`);
      }
      await page.waitForFunction(() => !document.querySelector('#gallery1 > .rq-later'), null, { timeout: 5000 });
      await page.waitForTimeout(300);
      assert.ok(near(times, split.below).length > 0, 'the pictures near the view are asked for');
      await page.close();
    }
  });
});
