// The copies a published gallery gets, as a visitor's browser uses them: each lightbox opens
// the large copy, a 3× screen shows the sharp copy, and nothing moves when it arrives.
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

// The line the publisher writes into the page after the head includes, read back as data.
function copiesOf(url) {
  const html = fs.readFileSync(path.join(tmpRoot, url), 'utf8');
  const m = /<script>\$\.fn\.rowquilt\.defaults\.copies = (\{.*\});<\/script>/.exec(html);
  return m && JSON.parse(m[1]);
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
        return { href: a.getAttribute('href'), src: img.getAttribute('src'), w: img.naturalWidth, h: img.naturalHeight };
      }));
      for (const e of seen) {
        assert.deepEqual([e.w, e.h], copies.sizes[e.src], `the grid copy ${e.src} has the size the page gives`);
        assert.equal(e.href, inFolder(e.src, copies.large), `the link of ${e.src} leads to its large copy`);
      }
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

describe('copies on a phone of 3× pixels', () => {
  test('shows the sharp copies once the grid copies show, and no entry moves', async () => {
    const url = publishSite('copies-phone', ['m_strLightbox=glightbox', 'm_nImagesPerPage=15', 'm_nRowHeight=200', 'm_strMaxRowHeight=250'], { count: 30 });
    const copies = copiesOf(url);
    assert.ok(copies, 'the published page sets $.fn.rowquilt.defaults.copies');
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setDeviceMetricsOverride', { width: 375, height: 812, deviceScaleFactor: 3, mobile: true });
    const faults = [];
    page.on('pageerror', (e) => faults.push('page error: ' + e.message));
    page.on('response', (r) => { if (r.status() >= 400) faults.push(r.status() + ': ' + r.url()); });
    await page.goto(server.origin + url);
    await galleryReady(page, 15);
    assert.deepEqual(await page.evaluate(() => [innerWidth, devicePixelRatio]), [375, 3], 'a phone screen');
    const first = await geometry(page);
    // The first page's pictures, in the order of the markup.
    const html = fs.readFileSync(path.join(tmpRoot, url), 'utf8');
    const grid = [...html.slice(html.indexOf('id="gallery1"')).matchAll(/<img src="([^"]+)"/g)].slice(0, 15).map((m) => m[1]);
    const want = grid.map((src) => inFolder(src, copies.sharp));
    const shown = await page.waitForFunction((want) => {
      const imgs = [...document.querySelectorAll('#gallery1 > a > img')];
      return imgs.every((i, k) => i.getAttribute('src') === want[k] && i.complete && i.naturalWidth > 0) && imgs.map((i) => i.naturalWidth);
    }, want, { timeout: 20000 }).then((h) => h.jsonValue());
    grid.forEach((src, k) => assert.ok(shown[k] > copies.sizes[src][0], `${want[k]} has more pixels than its grid copy`));
    assert.deepEqual((await geometry(page)).entries, first.entries, 'no entry moved');
    // Through the same session: a screenshot by playwright would set its own screen first.
    await page.waitForTimeout(600);
    const shot = await cdp.send('Page.captureScreenshot', { format: 'png' });
    fs.writeFileSync(path.join(outputDir(), 'copies-phone-3x.png'), Buffer.from(shot.data, 'base64'));
    assert.deepEqual(faults, []);
    await page.close();
  });
});
