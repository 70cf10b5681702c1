// The published gallery for keyboards, screen readers and touch screens, with the jQuery the host
// provides and with jQuery 3: axe-core finds nothing to report on the page before and after
// Load More, Tab reaches each picture's caption and the button's ring, a touch screen shows the
// captions that wait for a hover, and each lightbox shows the picture's title.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { axeViolations, cleanUp, galleryReady, launch, openPage, sampleImages, startServer, swhost, tmpRoot } from './support.js';

const require = createRequire(import.meta.url);
const JQUERY3 = require.resolve('jquery3/dist/jquery.min.js');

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

// The images' titles, some of which a careless page would cut short; six are in the markup, the
// rest come with Load More.
const TITLES = ['The "Blue" Door', 'Tom & Jerry', "it's", '<b>Bold</b> move', 'Plain', '"',
  '"Red" & <b>bold</b>', 'Jack\'s <b>"door"</b>', 'Sea & Sky', 'Dunes'];
// What the page shows of such a title: its text, without the tags (none holds a reference).
const asShown = (t) => t.replace(/<[^>]*>/g, '');

// A site of ten samples with the given titles and settings; jq 3 swaps jQuery 3 in for the
// host's 1.12.4 under the same name.
function publish(name, settings, { jq = '1', titles = TITLES } = {}) {
  const dir = path.join(tmpRoot, name);
  fs.mkdirSync(dir, { recursive: true });
  const project = path.join(dir, 'site.swp');
  const images = sampleImages().slice(0, titles.length);
  swhost('new', project, '--title', name, ...images);
  // Every third has no description, so that its caption holds the title alone.
  const entries = images.map((f, i) => `${f}|${titles[i]}|${i % 3 ? `A description of ${i + 1}` : ''}||`).join('\n');
  swhost('set', project, 'gallery1', `m_arrImages=${entries}`, 'm_nImagesPerPage=6', ...settings);
  swhost('publish', project, path.join(dir, 'site'));
  if (jq === '3') fs.copyFileSync(JQUERY3, path.join(dir, 'site', 'js', 'jquery-1.12.4.min.js'));
  return `/${name}/site/index.html`;
}

// A caption's title says what the image's alt says; the plugin hides that title from screen
// readers, so axe-core reports not even a redundant alt.

const entries = (page) => page.$$eval('#gallery1 > a', (as) => as.length);
const opacity = (page, selector) => page.$eval(selector, (e) => getComputedStyle(e).opacity);
const waitOpacity = (page, selector, value) =>
  page.waitForFunction(([s, v]) => getComputedStyle(document.querySelector(s)).opacity === v, [selector, value], { timeout: 5000 });

async function loadMore(page) {
  await page.click('#gallery1-loadmore button');
  await galleryReady(page, TITLES.length);
}

for (const jq of ['1', '3']) {
  describe(`jQuery ${jq === '1' ? '1.12.4' : '3.7.1'}`, () => {
    for (const lightbox of ['magnificpopup', 'stripjs', 'glightbox', '(none)'])
      for (const captions of [0, 2]) {
        test(`axe-core finds nothing with ${lightbox}, captions ${captions ? 'on hover' : 'off'}, before and after Load More`, async () => {
          const name = `axe-${jq}-${lightbox.replace(/\W/g, '')}-${captions}`;
          const url = publish(name, [`m_strLightbox=${lightbox}`, `m_nCaptionDisplay=${captions}`], { jq });
          const { page, faults } = await openPage(context, server.origin + url);
          await galleryReady(page, 6);
          assert.deepEqual(await axeViolations(page), [], 'before Load More');
          await loadMore(page);
          assert.deepEqual(await axeViolations(page), [], 'after Load More');
          assert.deepEqual(faults, []);
          await page.close();
        });
      }

    test('Tab shows a picture\'s caption and lifts its filter; the button shows a ring, Enter loads, a click beside it does not', async () => {
      const url = publish(`keys-${jq}`, ['m_nCaptionDisplay=2', 'm_nFilter=2'], { jq });
      const { page, faults } = await openPage(context, server.origin + url);
      await galleryReady(page, 6);
      const second = '#gallery1 > a:nth-child(2)';
      await page.keyboard.press('Tab');
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate((s) => document.activeElement === document.querySelector(s), second), true);
      await waitOpacity(page, second + ' .caption', '1');
      assert.equal(await page.$eval(second, (a) => getComputedStyle(a).filter), 'none');
      assert.equal(await opacity(page, '#gallery1 > a:nth-child(3) .caption'), '0');
      assert.equal(await page.$eval('#gallery1 > a:nth-child(3)', (a) => getComputedStyle(a).filter), 'grayscale(1)');

      // A click on the row beside the button loads nothing.
      const row = await page.$eval('#gallery1-loadmore', (d) => { const r = d.getBoundingClientRect(); return { x: r.left + 4, y: r.top + r.height / 2 }; });
      await page.mouse.click(row.x, row.y);
      await page.waitForTimeout(300);
      assert.equal(await entries(page), 6);

      const ring = () => page.$eval('#gallery1-loadmore button', (b) => {
        const cs = getComputedStyle(b);
        return { focused: document.activeElement === b, outline: `${cs.outlineStyle} ${cs.outlineWidth} ${cs.outlineColor}`, shadow: cs.boxShadow };
      });
      // From the click's place, the next Tab reaches the button.
      await page.keyboard.press('Tab');
      assert.deepEqual(await ring(), { focused: true, outline: 'solid 2px rgb(0, 0, 0)', shadow: 'rgb(255, 255, 255) 0px 0px 0px 2px' });
      await page.keyboard.press('Enter');
      await galleryReady(page, TITLES.length);
      assert.equal(await loadMoreVisible(page), false);
      // The pictures Load More added take the focus like the others.
      await page.focus('#gallery1 > a:nth-child(9)');
      await page.keyboard.press('Shift+Tab');
      await page.keyboard.press('Tab');
      await waitOpacity(page, '#gallery1 > a:nth-child(9) .caption', '1');
      assert.deepEqual(faults, []);
      await page.close();
    });

    test('a touch screen shows the captions that wait for a hover', async () => {
      const url = publish(`touch-${jq}`, ['m_nCaptionDisplay=2'], { jq });
      const phone = await launch(server.origin, { hasTouch: true, isMobile: true, viewport: { width: 375, height: 700 }, deviceScaleFactor: 2 });
      try {
        const { page, faults } = await openPage(phone, server.origin + url);
        await galleryReady(page, 6);
        assert.equal(await page.evaluate(() => matchMedia('(hover: none)').matches), true);
        for (const n of [1, 4]) await waitOpacity(page, `#gallery1 > a:nth-child(${n}) .caption`, '1');
        await page.tap('#gallery1-loadmore button');
        await galleryReady(page, TITLES.length);
        await waitOpacity(page, '#gallery1 > a:nth-child(10) .caption', '1');
        assert.deepEqual(faults, []);
      } finally {
        await phone.close();
      }
    });

    test('titles with quotes, ampersands, apostrophes and markup reach every attribute whole', async () => {
      const url = publish(`titles-${jq}`, ['m_strLightbox=stripjs', 'm_nCaptionDisplay=1'], { jq });
      const { page, faults } = await openPage(context, server.origin + url);
      await galleryReady(page, 6);
      await loadMore(page);
      const seen = await page.$$eval('#gallery1 > a', (as) => as.map((a) => {
        const img = a.querySelector('img');
        const names = [...a.attributes, ...img.attributes].map((n) => n.name)
          .filter((n) => !['href', 'data-strip-group', 'data-strip-caption', 'data-strip-group-options', 'class', 'style', 'src', 'alt', 'title',
            // What the host's page and the plugin give an img about its copies.
            'srcset', 'width', 'height', 'decoding', 'loading', 'fetchpriority'].includes(n));
        return [img.getAttribute('alt'), img.getAttribute('title'), a.getAttribute('data-strip-caption'),
          a.querySelector('.caption .title').innerHTML, names];
      }));
      // No piece of a title became an attribute of its own. The picture's alt and title are the
      // text the title's markup shows, so that a screen reader reads it once and without tags.
      assert.deepEqual(seen, TITLES.map((t) => [asShown(t), asShown(t), t, t.replace(/&/g, '&amp;'), []]));
      assert.deepEqual(faults, []);
      await page.close();
    });

    describe('each lightbox shows the picture\'s title, also for the pictures Load More added', () => {
      // Magnific Popup and GLightbox show the picture's title, the text its markup shows; Strip
      // shows the link's caption, the markup.
      const asMarkup = (t) => t.replace(/&/g, '&amp;');
      const asText = (t) => asShown(t).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
      const cases = [
        { lightbox: 'magnificpopup', title: '.mfp-title', shown: asText },
        { lightbox: 'glightbox', title: '.glightbox-container .gslide.current .gslide-title', shown: asText },
        { lightbox: 'stripjs', title: '.strp-window .strp-caption', shown: asMarkup }
      ];
      for (const c of cases) {
        test(c.lightbox, async () => {
          const url = publish(`lightbox-${jq}-${c.lightbox}`, [`m_strLightbox=${c.lightbox}`], { jq });
          const { page, faults } = await openPage(context, server.origin + url);
          await galleryReady(page, 6);
          await loadMore(page);
          for (const n of [1, 4, 8]) {
            await page.click(`#gallery1 > a:nth-child(${n})`);
            await page.waitForFunction(([s, t]) => [...document.querySelectorAll(s)].some((e) => e.innerHTML === t &&
              e.getBoundingClientRect().width > 0), [c.title, c.shown(TITLES[n - 1])], { timeout: 8000 });
            await page.keyboard.press('Escape');
            await page.waitForTimeout(600);
          }
          assert.deepEqual(faults, []);
          await page.close();
        });
      }
    });
  });
}

async function loadMoreVisible(page) {
  return page.evaluate(() => getComputedStyle(document.querySelector('#gallery1-loadmore')).display !== 'none');
}
