// A site of three pages, two of them with two galleries, made with swhost's site commands alone:
// every gallery loads its own pictures to the end, whichever goes first, with each lightbox;
// axe-core finds nothing on any page before or after; the keyboard's focus and a screen reader's
// news follow Load More; and the settings given by their words reach the plugin.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { axeViolations, galleryReady, launch, openPage, sampleImages, siteBrowser, swhost, tmpRoot } from './support.js';

const env = siteBrowser();

const stem = (file) => path.basename(file).replace(/\.[^.]*$/, '');

// Each gallery: its page, pictures (by sample number), lightbox and settings.
const GALLERIES = {
  gallery1: { page: 'index.html', pictures: [0, 12], lightbox: 'magnificpopup', set: ['m_nImagesPerPage=5', 'm_nCaptionDisplay=hover'] },
  gallery2: { page: 'index.html', pictures: [12, 21], lightbox: 'stripjs', set: ['m_nImagesPerPage=4'] },
  north: { page: 'trips.html', pictures: [21, 30], lightbox: 'glightbox', set: ['m_nImagesPerPage=3', 'm_nFilter=grayscale'] },
  south: { page: 'trips.html', pictures: [0, 7], lightbox: '(none)', set: ['m_nImagesPerPage=3', 'm_nCaptionDisplay=always'] },
  story: { page: 'about.html', pictures: [7, 17], lightbox: 'magnificpopup', set: ['m_nImagesPerPage=4', 'm_nCaptionDisplay=always', 'm_nMargins=0', 'm_nFilter=blur'] }
};
// The story's titles: empty ones, whose links are named after their files, and markup.
const STORY_TITLES = ['', '<b>bold</b> &amp; <i>it</i>', 'Plain', '', 'Sea &amp; Sky', '<i>Dunes</i>', '', 'Last', '<b>x</b>', ''];
const text = (markup) => markup.replace(/<[^>]*>/g, '').replace(/&amp;/g, '&');

let site;
function buildSite() {
  if (site) return site;
  const dir = path.join(tmpRoot, 'three-pages');
  fs.mkdirSync(dir, { recursive: true });
  const project = path.join(dir, 'site.swp');
  const files = (g) => sampleImages().slice(...GALLERIES[g].pictures);
  swhost('new', project, '--title', 'Three pages', ...files('gallery1'));
  swhost('add-page', project, 'trips.html', '--title', 'Trips');
  swhost('add-page', project, 'about.html', '--title', 'About');
  for (const id of Object.keys(GALLERIES).slice(1)) swhost('add-gallery', project, GALLERIES[id].page, '--id', id, ...files(id));
  for (const [id, g] of Object.entries(GALLERIES)) swhost('set', project, id, `m_strLightbox=${g.lightbox}`, ...g.set);
  const entries = files('story').map((f, i) => `${f}|${STORY_TITLES[i]}|${i % 3 ? '' : 'A <em>walk</em>'}||`);
  swhost('set', project, 'story', `m_arrImages=${entries.join('\n')}`);
  swhost('publish', project, path.join(dir, 'site'));
  site = (page) => `${env.server.origin}/three-pages/site/${page}`;
  return site;
}

// The file names of a gallery's pictures, as its images show them.
const shownFiles = (page, id) => page.$$eval(`#${id} > a img`, (imgs) =>
  imgs.map((i) => decodeURIComponent(i.getAttribute('src').replace(/^.*\//, '')).replace(/\.[^.]*$/, '')));

// Presses Load More from the keyboard until it is gone; after each press the focus stands on
// the first picture added and the live region says how many came.
async function loadAll(page, id) {
  const g = GALLERIES[id], total = g.pictures[1] - g.pictures[0], perPage = +g.set[0].split('=')[1];
  for (let shown = perPage; shown < total;) {
    await page.focus(`#${id}-loadmore button`);
    await page.keyboard.press('Enter');
    const added = Math.min(perPage, total - shown);
    shown += added;
    await galleryReady(page, shown, id);
    await page.waitForFunction(([id, n]) => document.activeElement === document.querySelector(`#${id} > a:nth-child(${n})`),
      [id, shown - added + 1], { timeout: 5000 });
    assert.equal(await page.$eval(`#${id}-loadmore + [role=status]`, (l) => l.textContent),
      `${added} ${added > 1 ? 'pictures' : 'picture'} added, ${shown} shown`);
  }
  assert.equal(await page.$eval(`#${id}-loadmore`, (d) => getComputedStyle(d).display), 'none');
  assert.deepEqual(await shownFiles(page, id), sampleImages().slice(...g.pictures).map(stem));
}

// The lightbox of a gallery opens on the last picture Load More added, with its title where it
// has one.
const LIGHTBOX = {
  magnificpopup: { open: '.mfp-img', title: '.mfp-title' },
  stripjs: { open: '.strp-window', title: '.strp-window .strp-caption' },
  glightbox: { open: '.glightbox-container .gslide.current img', title: '.glightbox-container .gslide.current .gslide-title' }
};
async function openLast(page, id) {
  const lightbox = LIGHTBOX[GALLERIES[id].lightbox];
  if (!lightbox) return;
  const last = `#${id} > a:last-of-type`;
  const title = await page.$eval(`${last} img`, (i) => i.title);
  await page.click(last);
  await page.waitForFunction(([s, t]) => [...document.querySelectorAll(t ? s.title : s.open)]
    .some((e) => (!t || e.textContent === t) && e.getBoundingClientRect().width > 0), [lightbox, title], { timeout: 8000 });
  await page.keyboard.press('Escape');
  await page.waitForTimeout(600);
}

describe('a site of three pages built with the site commands', () => {
  const pages = { 'index.html': ['gallery1', 'gallery2'], 'trips.html': ['north', 'south'], 'about.html': ['story'] };
  for (const [file, ids] of Object.entries(pages))
    for (const order of ids.length > 1 ? [ids, [...ids].reverse()] : [ids])
      test(`${file}: Load More in ${order.join(' then ')} to the end, axe before and after`, async () => {
        const { page, faults } = await openPage(env.context, buildSite()(file));
        for (const id of ids) await galleryReady(page, +GALLERIES[id].set[0].split('=')[1], id);
        assert.deepEqual(await axeViolations(page), [], 'before Load More');
        for (const id of order) {
          await loadAll(page, id);
          await openLast(page, id);
        }
        assert.deepEqual(await axeViolations(page), [], 'after Load More');
        // The heading stands over the galleries, as they are centred.
        const [h1, box] = await page.$$eval('h1, .swobject', (es) => es.slice(0, 2).map((e) => Math.round(e.getBoundingClientRect().left)));
        assert.equal(h1, box);
        assert.deepEqual(faults, []);
        await page.close();
      });

  test('about.html: titles are read as text once, untitled links are named after their files, the ring shows at margins 0', async () => {
    const { page, faults } = await openPage(env.context, buildSite()('about.html'));
    await galleryReady(page, 4, 'story');
    await loadAll(page, 'story');
    const seen = await page.$$eval('#story > a', (as) => as.map((a) => [a.querySelector('img').alt,
      a.querySelector('.caption .title')?.getAttribute('aria-hidden') ?? null]));
    const files = sampleImages().slice(...GALLERIES.story.pictures);
    assert.deepEqual(seen, STORY_TITLES.map((t, i) => t ? [text(t), 'true'] : [stem(files[i]), null]));
    // Load More left the keyboard's focus on the first picture it added: the blur is lifted and
    // the ring is drawn inside the picture, above its neighbours.
    const ring = await page.evaluate(() => {
      const a = document.activeElement, cs = getComputedStyle(a), before = getComputedStyle(a, '::before');
      return [a.parentNode.id, cs.filter, cs.zIndex, before.boxShadow];
    });
    assert.deepEqual(ring, ['story', 'none', '1', 'rgb(0, 0, 0) 0px 0px 0px 2px inset, rgb(255, 255, 255) 0px 0px 0px 4px inset']);
    assert.deepEqual(faults, []);
    await page.close();
  });

  test('a touch screen lifts the filter where the captions show', async () => {
    const phone = await launch(env.server.origin, { hasTouch: true, isMobile: true, viewport: { width: 375, height: 700 } });
    try {
      const { page, faults } = await openPage(phone, buildSite()('trips.html'));
      await galleryReady(page, 3, 'north');
      assert.equal(await page.$eval('#north > a', (a) => getComputedStyle(a).filter), 'none');
      assert.deepEqual(faults, []);
    } finally {
      await phone.close();
    }
  });
});

// What `swhost set` takes, by the words the Options page shows, against what the plugin reads.
test('settings given by their words reach the plugin as its options', async () => {
  const dir = path.join(tmpRoot, 'words');
  const project = path.join(dir, 'site.swp');
  fs.mkdirSync(dir, { recursive: true });
  swhost('new', project, ...sampleImages().slice(0, 3));
  const cases = [
    [['m_nLastRow=justify'], { lastRow: 'justify' }],
    [['m_nLastRow=left'], { lastRow: 'nojustify' }],
    [['m_nLastRow=Center', 'm_bRandomize=1'], { lastRow: 'center', randomize: true }],
    [['m_nLastRow=right', 'm_strMaxRowHeight=300'], { lastRow: 'right', maxRowHeight: '300' }],
    [['m_nLastRow=hide', 'm_strMaxRowHeight=150%'], { lastRow: 'hide', maxRowHeight: '150%' }],
    [['m_nLastRow=2', 'm_strMaxRowHeight=false', 'm_bRandomize=0'], { lastRow: 'center', maxRowHeight: false, randomize: false }]
  ];
  for (const [assignments, expected] of cases) {
    swhost('set', project, 'gallery1', ...assignments);
    const out = path.join(dir, 'site');
    swhost('publish', project, out, '--original-images');
    const { page, faults } = await openPage(env.context, `${env.server.origin}/words/site/index.html`);
    // A last row that hides shows no picture here: the plugin's start is what counts.
    await page.waitForFunction(() => window.jQuery && jQuery.data(document.getElementById('gallery1'), 'rowquilt'));
    const read = await page.evaluate((keys) => {
      const o = jQuery.data(document.getElementById('gallery1'), 'rowquilt').o;
      return Object.fromEntries(keys.map((k) => [k, o[k]]));
    }, Object.keys(expected));
    assert.deepEqual(read, expected, assignments.join(' '));
    assert.deepEqual(faults, [], assignments.join(' '));
    await page.close();
  }
});
