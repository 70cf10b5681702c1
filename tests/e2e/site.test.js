// The published page as a visitor sees it: sites made and published by swhost, served from
// localhost and opened in headless Chromium.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import {
  cleanUp, galleryReady, geometry, launch, openPage, outputDir, publishSite, rows, startServer, swhost, tmpRoot
} from './support.js';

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

const near = (a, b, what) => assert.ok(Math.abs(a - b) <= 1, `${what}: ${a} is not ${b}`);

function assertRowsFill(geo, spacing, what) {
  const all = rows(geo.entries);
  assert.ok(all.length >= 2, `${what}: only ${all.length} row(s)`);
  // Every row but the last (left aligned by default) spans the gallery from border to border.
  for (const row of all.slice(0, -1)) {
    near(row[0].left, spacing, `${what}: left edge of the row at ${row[0].top}`);
    near(row[row.length - 1].right, geo.width - spacing, `${what}: right edge of the row at ${row[0].top}`);
    for (let i = 1; i < row.length; i++) near(row[i].left - row[i - 1].right, spacing, `${what}: gap in the row at ${row[0].top}`);
  }
}

async function loadMoreVisible(page) {
  return page.evaluate(() => {
    const b = document.querySelector('#gallery1-loadmore');
    return !!b && getComputedStyle(b).display !== 'none' && b.getBoundingClientRect().height > 0;
  });
}

describe('the demo page: captions on hover, 12 images per page, magnificpopup', () => {
  let url;
  before(() => {
    url = publishSite('demo', ['m_nCaptionDisplay=2', 'm_nImagesPerPage=12', 'm_strLightbox=magnificpopup']);
  });

  test('loads without a failed request or a console error, rows fill the width, Load More pages through', async () => {
    server.log.length = 0;
    const { page, faults } = await openPage(context, server.origin + url);
    await galleryReady(page, 12);
    const first = await geometry(page);
    assertRowsFill(first, 6, 'first page');
    assert.ok(await loadMoreVisible(page), 'the Load More button is shown');
    assert.equal(await page.textContent('#gallery1-loadmore button'), 'Load More...');

    await page.click('#gallery1-loadmore button');
    await galleryReady(page, 24);
    const second = await geometry(page);
    assertRowsFill(second, 6, 'after one click');
    // Rows that were complete before the click stay where they were.
    const earlier = rows(first.entries).slice(0, -1).flat();
    for (const e of earlier) {
      const now = second.entries.find((n) => n.href === e.href);
      near(now.top, e.top, `top of ${e.href}`);
      near(now.left, e.left, `left of ${e.href}`);
      near(now.right, e.right, `right of ${e.href}`);
    }
    assert.ok(await loadMoreVisible(page), 'the button stays while images are left');

    await page.click('#gallery1-loadmore button');
    await galleryReady(page, 30);
    assert.equal(await loadMoreVisible(page), false, 'the button is gone after the last page');
    assert.deepEqual(faults, []);
    assert.deepEqual(server.log.filter((r) => r.status !== 200), []);
    await page.close();
  });

  test('captions show only while the pointer is over an image', async () => {
    const { page, faults } = await openPage(context, server.origin + url);
    await galleryReady(page, 12);
    const caption = '#gallery1 > a:nth-child(3) .caption';
    const opacity = () => page.$eval(caption, (c) => +getComputedStyle(c).opacity);
    assert.equal(await opacity(), 0);
    await page.hover('#gallery1 > a:nth-child(3)');
    await page.waitForFunction((s) => getComputedStyle(document.querySelector(s)).opacity === '1', caption, { timeout: 5000 });
    const style = await page.$eval(caption + ' .title', (t) => {
      const cs = getComputedStyle(t);
      return { color: cs.color, fontSize: cs.fontSize, text: t.textContent };
    });
    assert.deepEqual(style, { color: 'rgb(255, 255, 255)', fontSize: '16px', text: 'Birch Island' });
    await page.mouse.move(1, 1);
    await page.waitForFunction((s) => getComputedStyle(document.querySelector(s)).opacity === '0', caption, { timeout: 5000 });
    assert.deepEqual(faults, []);
    await page.close();
  });

  test('a click opens magnificpopup with that image, the next arrow shows the next one', async () => {
    const { page, faults } = await openPage(context, server.origin + url);
    await galleryReady(page, 12);
    const hrefs = (await geometry(page)).entries.map((e) => e.href);
    await page.click('#gallery1 > a:nth-child(2)');
    const shown = () => page.waitForSelector('.mfp-img', { state: 'visible', timeout: 5000 }).then((i) => i.getAttribute('src'));
    assert.equal(await shown(), hrefs[1]);
    await page.click('.mfp-arrow-right');
    await page.waitForFunction((src) => document.querySelector('.mfp-img')?.getAttribute('src') === src, hrefs[2], { timeout: 5000 });
    await page.keyboard.press('Escape');
    assert.deepEqual(faults, []);
    await page.close();
  });

  test('a screenshot of the demo page', async () => {
    const { page } = await openPage(context, server.origin + url);
    await galleryReady(page, 12);
    await page.waitForTimeout(600);
    await page.screenshot({ path: path.join(outputDir(), 'demo-page.png'), fullPage: true });
    await page.close();
  });
});

describe('captions always, in chosen colours and size, with the stripjs lightbox', () => {
  let url;
  before(() => {
    url = publishSite('strip', ['m_strLightbox=stripjs', 'm_nCaptionDisplay=1', 'm_clrCaptionText=#FFEE00',
      'm_clrCaptionBackground=#102030', 'm_nCaptionAlpha=255', 'm_nTitleFontSize=16', 'm_nImagesPerPage=0'], { count: 8 });
  });

  test('captions are shown without hovering', async () => {
    const { page, faults } = await openPage(context, server.origin + url);
    await galleryReady(page, 8);
    const style = await page.$eval('#gallery1 > a:nth-child(1) .caption', (c) => {
      const cs = getComputedStyle(c), ts = getComputedStyle(c.querySelector('.title'));
      return { opacity: cs.opacity, background: cs.backgroundColor, color: ts.color, fontSize: ts.fontSize };
    });
    assert.deepEqual(style, { opacity: '1', background: 'rgb(16, 32, 48)', color: 'rgb(255, 238, 0)', fontSize: '21px' });
    assert.equal(await loadMoreVisible(page), false);
    assert.deepEqual(faults, []);
    await page.close();
  });

  test('a click opens strip with that image, the next button shows the next one', async () => {
    const { page, faults } = await openPage(context, server.origin + url);
    await galleryReady(page, 8);
    const hrefs = (await geometry(page)).entries.map((e) => e.href);
    const current = (src) => page.waitForFunction((src) =>
      [...document.querySelectorAll('.strp-window img')].some((i) => i.getAttribute('src') === src &&
        i.getBoundingClientRect().width > 0 && getComputedStyle(i.closest('.strp-page')).display !== 'none' &&
        +getComputedStyle(i.closest('.strp-page')).opacity > 0.5), src, { timeout: 8000 });
    await page.click('#gallery1 > a:nth-child(3)');
    await current(hrefs[2]);
    await page.click('.strp-nav-next');
    await current(hrefs[3]);
    assert.deepEqual(faults, []);
    await page.close();
  });
});

describe('no lightbox', () => {
  let url;
  before(() => {
    url = publishSite('plain', ['m_strLightbox=(none)', 'm_nImagesPerPage=0'], { count: 3 });
  });

  test('"(none)" leaves plain links with the entries\' address and target', async () => {
    // The entries get links of their own through the same settings route as every other value.
    const dir = path.join(tmpRoot, 'plain');
    const images = ['Amber Dunes.jpg', 'Autumn Rain.jpg', 'Birch Island.png'].map((f) => path.join(tmpRoot, 'samples', f));
    const list = [
      `${images[0]}|Amber||second.html|_blank`,
      `${images[1]}|Autumn||https://example.invalid/autumn|_self`,
      `${images[2]}|Birch|||`
    ].join('\n');
    swhost('set', path.join(dir, 'site.swp'), 'gallery1', 'm_arrImages=' + list);
    swhost('publish', path.join(dir, 'site.swp'), path.join(dir, 'site'));
    server.log.length = 0;
    const { page, faults } = await openPage(context, server.origin + url);
    await galleryReady(page, 3);
    const links = await page.$$eval('#gallery1 > a', (as) => as.map((a) => [a.getAttribute('href'), a.getAttribute('target')]));
    assert.deepEqual(links, [['second.html', '_blank'], ['https://example.invalid/autumn', '_self'], ['', '']]);
    assert.equal(await page.$$eval('#gallery1 a[data-rel], #gallery1 a.strip', (as) => as.length), 0);
    assert.ok(!server.log.some((r) => /magnific|strip|glightbox/.test(r.url)), 'no lightbox file is asked for');
    assert.deepEqual(faults, []);
    await page.close();
  });
});

describe('image filters', () => {
  const cases = [
    { filter: 1, style: 'saturate(0.4) sepia(0.3) hue-rotate(5deg)' },
    { filter: 2, style: 'grayscale(1)' },
    { filter: 3, style: 'blur(4px)' },
    { filter: 4, style: 'opacity(0.5)' }
  ];
  for (const c of cases) {
    test(`filter ${c.filter} gives ${c.style}, and none under the pointer`, async () => {
      const url = publishSite(`filter${c.filter}`, [`m_nFilter=${c.filter}`, 'm_nImagesPerPage=0'], { count: 4 });
      const { page, faults } = await openPage(context, server.origin + url);
      await galleryReady(page, 4);
      const filterOf = (n) => page.$eval(`#gallery1 > a:nth-child(${n})`, (a) => getComputedStyle(a).filter);
      assert.equal(await filterOf(1), c.style);
      await page.hover('#gallery1 > a:nth-child(1)');
      assert.equal(await filterOf(1), 'none');
      assert.equal(await filterOf(2), c.style);
      assert.deepEqual(faults, []);
      await page.close();
    });
  }

  test('filter 5 darkens each image with a layer that fades out under the pointer', async () => {
    const url = publishSite('filter5', ['m_nFilter=5', 'm_nImagesPerPage=0'], { count: 4 });
    const { page, faults } = await openPage(context, server.origin + url);
    await galleryReady(page, 4);
    const layer = (n) => page.$eval(`#gallery1 > a:nth-child(${n})`, (a) => {
      const cs = getComputedStyle(a, '::after');
      return { opacity: cs.opacity, background: cs.backgroundColor, content: cs.content };
    });
    assert.deepEqual(await layer(1), { opacity: '0.5', background: 'rgb(0, 0, 0)', content: '""' });
    assert.equal(await page.$eval('#gallery1 > a:nth-child(1)', (a) => getComputedStyle(a).filter), 'none');
    await page.hover('#gallery1 > a:nth-child(1)');
    await page.waitForFunction(() => getComputedStyle(document.querySelector('#gallery1 > a:nth-child(1)'), '::after').opacity === '0', null, { timeout: 3000 });
    assert.equal((await layer(2)).opacity, '0.5');
    assert.deepEqual(faults, []);
    await page.close();
  });
});

describe('the glightbox package', () => {
  test('opens the clicked image, also among the images Load More added', async () => {
    const url = publishSite('glightbox', ['m_strLightbox=glightbox', 'm_nImagesPerPage=6'], { count: 10 });
    const { page, faults } = await openPage(context, server.origin + url);
    await galleryReady(page, 6);
    await page.click('#gallery1-loadmore button');
    await galleryReady(page, 10);
    const hrefs = (await geometry(page)).entries.map((e) => e.href);
    await page.click('#gallery1 > a:nth-child(8)');
    const current = (src) => page.waitForFunction((src) =>
      [...document.querySelectorAll('.glightbox-container .gslide.current img')].some((i) =>
        decodeURIComponent(new URL(i.src).pathname).endsWith('/' + src)), src, { timeout: 8000 });
    await current(hrefs[7]);
    await page.click('.glightbox-container .gnext');
    await current(hrefs[8]);
    assert.equal(await page.$$eval('.glightbox-container', (c) => c.length), 1, 'one lightbox opened');
    assert.deepEqual(faults, []);
    await page.close();
  });
});
