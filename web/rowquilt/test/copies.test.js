// Published copies in headless Chromium: sizes known before the pictures arrive, the copy the
// browser chooses from a srcset (given by the page, or by norewind to what Load More appends),
// the sharp copy where it could not choose, links to the large copy, pictures in a picture
// element, and no movement when pictures show.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { png, startServer } from './server.js';
import { launch, outputDir } from './browser.js';
import { checkRows } from './check.js';

// Grid copies of several shapes; the sharp copy has twice their pixels, the large one four
// times, each in a colour of its own so that a screenshot tells them apart. The AVIF copies
// beside them are all one small orange picture (the geometry comes from the sizes).
const GRID = [[300, 200], [200, 300], [400, 200], [250, 250], [300, 225], [160, 240], [320, 180], [240, 240], [120, 80]];
const AVIF = Buffer.from('AAAAHGZ0eXBhdmlmAAAAAGF2aWZtaWYxbWlhZgAAAOptZXRhAAAAAAAAACFoZGxyAAAAAAAAAABwaWN0AAAAAAAAAAAAAAAAAAAAAA5waXRtAAAAAAABAAAAImlsb2MAAAAAREAAAQABAAAAAAEOAAEAAAAAAAAAGQAAACNpaW5mAAAAAAABAAAAFWluZmUCAAAAAAEAAGF2MDEAAAAAamlwcnAAAABLaXBjbwAAABNjb2xybmNseAACAAIABoAAAAAMYXYxQ4EADAAAAAAUaXNwZQAAAAAAAAAEAAAABAAAABBwaXhpAAAAAAMICAgAAAAXaXBtYQAAAAAAAAABAAEEgYIDhAAAACFtZGF0EgAKCBgEf5IEBA0IMgsbAAAAQAAAkJm3jg==', 'base64');
const delays = { grid: 0, sharp: 0 };
const routes = {};
GRID.forEach(([w, h], i) => {
  const copy = (scale, rgb, key) => () => ({ type: 'image/png', body: png(w * scale, h * scale, rgb), delay: delays[key] });
  routes[`/c/p${i}.png`] = copy(1, [0x44, 0x88, 0xcc], 'grid');
  routes[`/c/2x/p${i}.png`] = copy(2, [0xcc, 0x88, 0x44], 'sharp');
  routes[`/c/large/p${i}.png`] = copy(4, [0x44, 0xaa, 0x66], 'large');
  routes[`/c/p${i}.png.avif`] = routes[`/c/2x/p${i}.png.avif`] = () => ({ type: 'image/avif', body: AVIF });
});
// The copies line for the gallery #g of the pictures in list, in its order; those marked plain
// have no AVIF copies where others have them.
const copiesOf = (list, more = {}) => ({ sharp: '2x/', large: 'large/', ...more, sizes: { g: list.flatMap(({ i, plain }) => [plain ? -GRID[i][0] : GRID[i][0], GRID[i][1]]) } });

let server, browser;
before(async () => {
  server = await startServer(routes);
  browser = await launch(server.origin);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// A page of the test gallery at the given device pixel ratio, with a record of every
// picture asked for and of every change of an image's src or srcset (and whether the new
// picture was already there to show when it changed).
async function openAt(dpr) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  const asked = [];
  page.on('request', (r) => {
    const p = new URL(r.url()).pathname;
    if (p.startsWith('/c/')) asked.push(p);
  });
  const cdp = await page.context().newCDPSession(page);
  // Chromium looks at its media queries again when the view changes; an emulated density
  // alone does not tell it, so the window's width changes with it (the gallery's does not).
  const density = (d) => cdp.send('Emulation.setDeviceMetricsOverride', { width: 1200 + d, height: 900, deviceScaleFactor: d, mobile: false });
  await density(dpr);
  await page.goto(`${server.origin}/test/gallery.html`);
  await page.evaluate(() => {
    window.swaps = [];
    new MutationObserver((list) => {
      for (const m of list)
        if (m.target.nodeName == 'IMG') swaps.push({ src: m.target.getAttribute('src'), ready: m.target.complete && m.target.naturalWidth > 0 });
    }).observe(document.body, { subtree: true, attributes: true, attributeFilter: ['src', 'srcset'] });
  });
  return { page, asked, errors, density };
}

// Markup of entries for pictures i (a link to its own picture unless href is given). host
// writes the image as the host's page does: srcset, the grid copy's size, and with avif the
// AVIF copies in a picture element.
const entries = (list) => list.map(({ i, href, attrs, host, avif }) => {
  const [w, h] = GRID[i];
  let img = `<img src="/c/p${i}.png"${attrs ? ` width="${attrs[0]}" height="${attrs[1]}"` : ''} alt="p${i}">`;
  if (host) img = `<img src="/c/p${i}.png" srcset="/c/p${i}.png 1x, /c/2x/p${i}.png 2x" width="${w}" height="${h}" decoding="async"${host === 'lazy' ? ' loading="lazy"' : ''} alt="p${i}">`;
  if (avif) img = `<picture><source type="image/avif" srcset="/c/p${i}.png.avif 1x, /c/2x/p${i}.png.avif 2x">${img}</picture>`;
  return `<a href="${href ?? `/c/p${i}.png`}" data-id="e${i}" data-w="${w}" data-h="${h}">${img}</a>`;
}).join('');

// What Load More appends for pictures i, as the module's handler writes it.
const loadMore = (list) => list.map((i) => `<a href="/c/p${i}.png" data-id="e${i}" data-w="${GRID[i][0]}" data-h="${GRID[i][1]}">` +
  `<img src="/c/p${i}.png" alt="p${i}" title="p${i}"/><div class="caption"><div class="title">p${i}</div></div></a>`).join('');

// Lays the entries out with the copies in the defaults; gives the state right after the call.
function start(page, list, options = {}, copies = copiesOf(list)) {
  return page.evaluate(async ([html, options, copies]) => {
    rq.setup(html, 1000);
    $.fn.rowquilt.defaults.copies = copies;
    const done = rq.next(10000);
    $('#g').rowquilt(options);
    const right = rq.snapshot();
    right.loaded = [...document.querySelectorAll('#g img')].filter((i) => i.complete).length;
    right.hrefs = [...document.querySelectorAll('#g > a')].map((a) => a.getAttribute('href'));
    await done;
    return right;
  }, [entries(list), options, copies]);
}

// Appends what Load More writes for pictures more and lays it out, in one task as the button's
// handler does; gives the images' attributes right after the call.
function appendMore(page, more) {
  return page.evaluate(async (html) => {
    const done = rq.next(10000);
    $('#g').append(html).rowquilt('norewind');
    const snap = rq.snapshot();
    const imgs = [...document.querySelectorAll('#g img')].slice(-snap.entries.length).map((img) => ({
      attrs: Object.fromEntries(['srcset', 'width', 'height', 'decoding', 'loading'].map((k) => [k, img.getAttribute(k)])),
      source: img.parentNode.nodeName == 'PICTURE' ? img.previousElementSibling.outerHTML : null
    }));
    await done;
    return { snap, imgs };
  }, loadMore(more));
}

const boxes = (snap) => snap.entries.filter((e) => e.shown).map((e) => ({ ...e.box, ratio: e.w / e.h, id: e.id }));
const state = (page) => page.evaluate(() => ({
  snap: rq.snapshot(),
  srcs: [...document.querySelectorAll('#g img')].map((i) => i.getAttribute('src')),
  shows: [...document.querySelectorAll('#g img')].map((i) => i.currentSrc && new URL(i.currentSrc).pathname),
  hrefs: [...document.querySelectorAll('#g > a')].map((a) => a.getAttribute('href'))
}));
const allShown = (page) => page.waitForFunction(() => [...document.querySelectorAll('#g > a')].every((a) => a.classList.contains('rq-entry-visible')));
// Each picture's requests, by its number.
const requests = (asked, count) => Array.from({ length: count }, (_, i) => asked.filter((p) => new RegExp(`/p${i}\\.png`).test(p)));

describe('copies', () => {
  it('lays rows out before any picture arrives and points links at the large copy; nothing moves when pictures and sharp copies arrive', async () => {
    for (const dpr of [1, 3]) {
      const { page, asked, errors } = await openAt(dpr);
      delays.grid = 800;
      const list = GRID.slice(0, 8).map((_, i) => ({ i }));
      list[3].href = '/elsewhere.html'; // a link that leads elsewhere is the page's
      const first = await start(page, list, { rowHeight: 120, margins: 4 });
      delays.grid = 0;
      assert.equal(first.loaded, 0, 'no picture has arrived yet');
      assert.equal(first.entries.filter((e) => e.shown).length, list.length, 'every entry stands at once');
      checkRows(boxes(first), 1000, { rowHeight: 120, margins: 4 });
      assert.deepEqual(first.hrefs, list.map(({ i, href }) => href ?? `/c/large/p${i}.png`));

      await allShown(page);
      // A page without srcset: the sharp copy comes on a 3× screen; at 1× every box here needs
      // fewer pixels than the grid copy has.
      const sharp = list.map(({ i }) => `/c/${dpr > 1.5 ? '2x/' : ''}p${i}.png`);
      await page.waitForFunction((want) => [...document.querySelectorAll('#g img')].every((img, k) =>
        img.getAttribute('src') === want[k] && img.complete), sharp);
      const later = await state(page);
      assert.deepEqual(boxes(later.snap), boxes(first), `dpr ${dpr}: no box moved`);
      assert.equal(asked.filter((p) => p.includes('/2x/')).length, dpr > 1.5 ? list.length : 0);
      assert.ok(!asked.some((p) => p.includes('/large/')), 'the large copies wait for the lightbox');
      const swaps = await page.evaluate(() => swaps);
      assert.ok(swaps.every((s) => s.ready), 'the sharp copy is there to show when it replaces the grid copy');
      if (dpr > 1.5) await page.screenshot({ path: outputDir() + '/copies-dpr3.png' });

      await page.evaluate(() => $('#g').rowquilt('destroy'));
      const gone = await state(page);
      assert.deepEqual(gone.srcs, list.map(({ i }) => `/c/p${i}.png`), 'destroy gives the old src back');
      assert.deepEqual(gone.hrefs, list.map(({ i, href }) => href ?? `/c/p${i}.png`), 'destroy gives the old href back');
      assert.deepEqual(errors, []);
      await page.close();
    }
  });

  it('fetches one copy of each picture once, for the first page and for Load More, in JPEG or AVIF, at 3× and 1×', async () => {
    const first = [0, 1, 2, 3], more = [4, 5, 6, 7];
    // mixed: the even pictures have AVIF copies, the odd ones not (the line marks them), on the
    // first page and among Load More's.
    for (const [dpr, avif, mixed] of [[3, false], [3, true], [1, false], [1, true], [3, false, true], [1, false, true]]) {
      const { page, asked, errors } = await openAt(dpr);
      const twins = (i) => avif || (mixed && i % 2 == 0);
      const list = first.map((i) => ({ i, host: true, avif: twins(i) }));
      const copies = copiesOf([...first, ...more].map((i) => ({ i, plain: !twins(i) })), avif || mixed ? { avif: '.avif' } : {});
      await start(page, list, { rowHeight: 120, margins: 4 }, copies);
      const added = await appendMore(page, more);
      // The appended images have what the host's page gives its own, in the task that made them.
      for (const [k, i] of more.entries()) {
        assert.deepEqual(added.imgs[first.length + k].attrs, {
          srcset: `/c/p${i}.png 1x, /c/2x/p${i}.png 2x`, width: String(GRID[i][0]), height: String(GRID[i][1]), decoding: 'async', loading: 'lazy'
        });
        assert.equal(added.imgs[first.length + k].source, twins(i) ? `<source type="image/avif" srcset="/c/p${i}.png.avif 1x, /c/2x/p${i}.png.avif 2x">` : null);
      }
      assert.equal(added.snap.entries.filter((e) => e.shown).length, 8, 'appended entries stand at once');
      await allShown(page);
      await page.waitForTimeout(400); // time for a swap, were one to come
      const want = (i) => `/c/${dpr > 1.5 ? '2x/' : ''}p${i}.png${twins(i) ? '.avif' : ''}`;
      const seen = requests(asked, 8);
      assert.deepEqual(seen, seen.map((_, i) => [want(i)]), `dpr ${dpr}${avif ? ', AVIF' : mixed ? ', AVIF for some' : ''}: one request per picture`);
      const now = await state(page);
      assert.deepEqual(now.shows, seen.map((_, i) => want(i)));
      checkRows(boxes(now.snap), 1000, { rowHeight: 120, margins: 4 });

      // destroy leaves what Load More appended as it wrote it.
      const markup = await page.evaluate(() => {
        $('#g').rowquilt('destroy');
        return [...document.querySelectorAll('#g > a')].map((a) => a.outerHTML);
      });
      const wrote = (html) => page.evaluate((html) => {
        const d = document.createElement('div');
        d.innerHTML = html;
        return [...d.children].map((a) => a.outerHTML);
      }, html);
      assert.deepEqual(markup, [...(await wrote(entries(list))), ...(await wrote(loadMore(more)))]);
      assert.deepEqual(errors, []);
      await page.close();
    }
  });

  it('swaps the sharp copy in at 1× where a box needs more pixels than the grid copy, also after a new layout, with and without srcset', async () => {
    for (const host of [false, true]) {
      const { page, asked } = await openAt(1);
      // p8's grid copy is smaller than its box at row height 120; p0's is not, until the rows
      // grow to 210.
      await start(page, [{ i: 0, host }, { i: 8, host }], { rowHeight: 120 });
      await allShown(page);
      await page.waitForFunction(() => /2x/.test(document.querySelectorAll('#g img')[1].currentSrc));
      await page.waitForTimeout(200);
      let s = await state(page);
      assert.deepEqual([s.srcs, s.shows], [['/c/p0.png', '/c/2x/p8.png'], ['/c/p0.png', '/c/2x/p8.png']]);
      await page.evaluate(() => $('#g').rowquilt({ rowHeight: 210 }));
      await page.waitForFunction(() => /2x/.test(document.querySelectorAll('#g img')[0].currentSrc));
      assert.deepEqual(requests(asked, 9).filter((r) => r.length), [['/c/p0.png', '/c/2x/p0.png'], ['/c/p8.png', '/c/2x/p8.png']]);
      assert.ok((await page.evaluate(() => swaps)).every((w) => w.ready), 'the sharp copy is there when it goes in');
      // destroy gives the srcset the page wrote back.
      s = await page.evaluate(() => {
        $('#g').rowquilt('destroy');
        return [...document.querySelectorAll('#g img')].map((i) => [i.getAttribute('src'), i.getAttribute('srcset')]);
      });
      assert.deepEqual(s, [0, 8].map((i) => [`/c/p${i}.png`, host ? `/c/p${i}.png 1x, /c/2x/p${i}.png 2x` : null]));
      await page.close();
    }
  });

  it('looks at the copies again when the screen gets denser after load', async () => {
    for (const avif of [false, true]) {
      const { page, asked, density } = await openAt(1);
      const list = [0, 1, 2, 3].map((i) => ({ i, host: true, avif }));
      await start(page, list, { rowHeight: 120, margins: 4 }, copiesOf(list, avif ? { avif: '.avif' } : {}));
      await allShown(page);
      await page.waitForTimeout(200);
      const ext = avif ? '.avif' : '';
      assert.deepEqual(requests(asked, 4), list.map(({ i }) => [`/c/p${i}.png${ext}`]));
      await density(2);
      await page.waitForFunction((ext) => [...document.querySelectorAll('#g img')].every((img) => img.currentSrc.endsWith('.png' + ext) && /\/2x\//.test(img.currentSrc)), ext);
      await page.waitForTimeout(200);
      assert.deepEqual(requests(asked, 4), list.map(({ i }) => [`/c/p${i}.png${ext}`, `/c/2x/p${i}.png${ext}`]), 'each sharp copy once');
      assert.ok((await page.evaluate(() => swaps)).every((w) => w.ready));
      // Back to 1× asks for nothing more.
      await density(1);
      await page.waitForTimeout(200);
      assert.equal(asked.length, 8);
      await page.close();
    }
  });

  it('a sharp copy that arrives after destroy is not put in', async () => {
    const { page } = await openAt(3);
    delays.sharp = 600;
    await start(page, [{ i: 0 }, { i: 1 }]);
    await allShown(page);
    await page.evaluate(() => $('#g').rowquilt('destroy'));
    await page.waitForTimeout(900);
    delays.sharp = 0;
    assert.deepEqual((await state(page)).srcs, ['/c/p0.png', '/c/p1.png']);
    await page.close();
  });

  it('entries appended for norewind are sized at once and link to the large copy; sizes go by the order before a shuffle', async () => {
    for (const randomize of [false, true]) {
      const { page } = await openAt(1);
      const all = [0, 1, 2, 3, 4, 5, 6, 7].map((i) => ({ i }));
      await start(page, all.slice(0, 4), { randomize }, copiesOf(all));
      delays.grid = 800;
      const right = await appendMore(page, [4, 5, 6, 7]);
      delays.grid = 0;
      assert.equal(right.snap.entries.filter((e) => e.shown).length, 8, 'appended entries stand before their pictures arrive');
      // Each entry has the shape of its own picture (the size the line gives its place).
      for (const e of right.snap.entries) assert.ok(Math.abs((e.box.right - e.box.left) / (e.box.bottom - e.box.top) - e.w / e.h) < 0.02, `${e.id}`);
      assert.deepEqual((await state(page)).hrefs.sort(), all.map(({ i }) => `/c/large/p${i}.png`));
      await page.close();
    }
  });

  it('a value of the wrong kind counts as no copies, with a console message; a size that means nothing is not used', async () => {
    const { page, errors } = await openAt(1);
    const two = [{ i: 0 }, { i: 1 }], sizes = copiesOf(two).sizes;
    for (const bad of [5, 'copies', [], { sharp: '2x/', large: 'large/' }, { sharp: 2, large: 'large/', sizes },
      { sharp: '2x/', sizes }, { sharp: '2x/', large: 'large/', sizes: null }, { sharp: '2x/', large: 'large/', avif: true, sizes }]) {
      for (const where of ['option', 'default']) {
        const out = await page.evaluate(async ([html, bad, where]) => {
          rq.setup(html, 1000);
          rq.warnings = [];
          $.fn.rowquilt.defaults.copies = where === 'default' ? bad : null;
          await rq.start(where === 'option' ? { copies: bad } : {});
          return { warnings: rq.warnings, hrefs: [...document.querySelectorAll('#g > a')].map((a) => a.getAttribute('href')) };
        }, [entries(two), bad, where]);
        assert.deepEqual(out.hrefs, ['/c/p0.png', '/c/p1.png'], `${JSON.stringify(bad)} as ${where}`);
        assert.ok(out.warnings.length === 1 && /^rowquilt: bad .*copies/.test(out.warnings[0]), `${JSON.stringify(bad)} as ${where}: ${out.warnings}`);
      }
    }
    // Sizes that say nothing leave their entries to be laid out as without copies: from their
    // attributes, else once the picture's size is known. The line may name other galleries,
    // or give this one no list, or a shorter one, or pairs in another form.
    delays.grid = 500;
    const list = [{ i: 0 }, { i: 1 }, { i: 2 }, { i: 3, attrs: [250, 250] }, { i: 4 }, { i: 5 }, { i: 6 }];
    const odd = { sharp: '2x/', large: 'large/', sizes: { g: [0, 0, 300, 'x', '300', '200', [300, 200], 0, 300, -225, 300, 225, 300], other: [1, 1] } };
    const first = await start(page, list, {}, odd);
    delays.grid = 0;
    assert.deepEqual(first.hrefs, ['/c/p0.png', '/c/p1.png', '/c/p2.png', '/c/p3.png', '/c/p4.png', '/c/large/p5.png', '/c/p6.png']);
    assert.equal(first.entries.filter((e) => e.shown).length, 0, 'the first entry has no size yet and holds back the rest');
    const last = await state(page);
    checkRows(boxes(last.snap), 1000, {});
    assert.equal(boxes(last.snap).length, 7);
    for (const none of [{ other: [300, 200] }, { g: 'none' }, { g: {} }, { g: [[300, 200]] }]) {
      const out = await start(page, [{ i: 0 }], {}, { sharp: '2x/', large: 'large/', sizes: none });
      assert.deepEqual(out.hrefs, ['/c/p0.png'], JSON.stringify(none));
    }
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('takes entries whose link holds a picture element like any other: rows, fill, captions, filters, the image for a lightbox, destroy', async () => {
    const { page, errors } = await openAt(1);
    const list = [0, 1, 2, 3, 4, 5].map((i) => ({ i, host: true, avif: true }));
    await start(page, list, { rowHeight: 120, margins: 4, captions: true }, copiesOf(list, { avif: '.avif' }));
    await allShown(page);
    const seen = await page.evaluate(async () => {
      const entries = [...document.querySelectorAll('#g > a')];
      const fills = entries.every((a) => {
        const r = a.getBoundingClientRect(), i = a.querySelector('img').getBoundingClientRect();
        return r.width > 0 && i.left === r.left && i.top === r.top && i.right === r.right && i.bottom === r.bottom;
      });
      for (const f of document.getAnimations()) f.finish();
      const shown = entries.map((a) => getComputedStyle(a.querySelector('img')).opacity);
      const captions = entries.map((a) => a.lastElementChild.className + ' ' + a.lastElementChild.textContent);
      // What a lightbox reads from the link: the large copy, and the image's title.
      const lightbox = entries.map((a) => [a.getAttribute('href'), $(a).find('img').attr('alt')]);
      const done = rq.next();
      entries[1].classList.add('rq-filtered');
      $('#g').rowquilt({});
      await done;
      const filtered = rq.snapshot().entries.map((e) => e.display);
      return { fills, shown, captions, lightbox, filtered };
    });
    assert.deepEqual(seen, {
      fills: true,
      shown: list.map(() => '1'),
      captions: list.map(({ i }) => `caption p${i}`),
      lightbox: list.map(({ i }) => [`/c/large/p${i}.png`, `p${i}`]),
      filtered: list.map((_, k) => (k === 1 ? 'none' : 'block'))
    });
    checkRows(boxes((await state(page)).snap), 1000, { rowHeight: 120, margins: 4 });
    await page.screenshot({ path: outputDir() + '/copies-picture.png' });
    const html = await page.evaluate(() => {
      $('#g').rowquilt('destroy');
      document.querySelector('#g > .rq-filtered').removeAttribute('class');
      return document.getElementById('g').innerHTML;
    });
    assert.equal(html, await page.evaluate((h) => {
      const d = document.createElement('div');
      d.innerHTML = h;
      return d.innerHTML;
    }, entries(list)));
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('keeps the lazy pictures wholly below the view waiting until those in it have come, without moving them', async () => {
    const { page, asked, errors } = await openAt(1);
    delays.grid = 600;
    const list = GRID.map((_, i) => ({ i, host: 'lazy' }));
    const first = await start(page, list, { rowHeight: 300, margins: 4 });
    const held = () => page.evaluate(() => [...document.querySelectorAll('#g > a')].map((a) => [a.dataset.id, a.classList.contains('rq-later'),
      a.getBoundingClientRect().top >= innerHeight, a.querySelector('img').getClientRects().length > 0]));
    const right = await held();
    delays.grid = 0;
    assert.ok(right.some((e) => e[1]) && right.some((e) => !e[1]), `some entries wait, some do not: ${JSON.stringify(right)}`);
    for (const [id, waits, below, boxed] of right) {
      assert.equal(waits, below, `${id} waits exactly when it lies wholly below the view`);
      assert.equal(boxed, !waits, `${id}'s picture has a box exactly when it does not wait`);
    }
    const waiting = right.filter((e) => e[1]).map((e) => e[0].slice(1));
    // The grid copies (the boxes here are larger than those, so the sharp ones follow).
    const askedFor = () => GRID.map((_, i) => asked.filter((p) => p === `/c/p${i}.png`).length);
    assert.ok(waiting.every((i) => askedFor()[i] === 0), 'no waiting picture is asked for with the first screen\'s');
    await page.waitForFunction(() => !document.querySelector('#g > .rq-later'), null, { timeout: 5000 });
    await allShown(page);
    assert.deepEqual(askedFor(), GRID.map(() => 1), 'then each grid copy is asked for once');
    assert.deepEqual(boxes((await state(page)).snap), boxes(first), 'no box moved');

    // A new layout that brings a waiting entry into the view lets it go; destroy lets all go.
    delays.grid = 600;
    const again = await page.evaluate(async (html) => {
      rq.setup(html, 1000);
      $('#g').rowquilt({ rowHeight: 300, margins: 4 });
      const later = () => [...document.querySelectorAll('#g > .rq-later')];
      const was = later().map((a) => a.dataset.id);
      for (const a of [...document.querySelectorAll('#g > a')].slice(0, 4)) a.classList.add('rq-filtered');
      $('#g').rowquilt({});
      const moved = later().map((a) => a.dataset.id);
      $('#g').rowquilt('destroy');
      return { was, moved, destroyed: later().length };
    }, entries(list).replace(/\.png/g, '.png?again'));
    delays.grid = 0;
    assert.ok(again.moved.length < again.was.length, `entries that came into the view go: ${JSON.stringify(again)}`);
    assert.equal(again.destroyed, 0, 'destroy lets every waiting entry go');
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('without copies nothing changes: links and images keep their addresses', async () => {
    const { page, asked } = await openAt(3);
    await start(page, [0, 1, 8].map((i) => ({ i })), {}, null);
    await allShown(page);
    await page.waitForTimeout(200);
    const s = await state(page);
    assert.deepEqual(s.srcs, ['/c/p0.png', '/c/p1.png', '/c/p8.png']);
    assert.deepEqual(s.hrefs, s.srcs);
    assert.ok(!asked.some((p) => /2x|large/.test(p)));
    await page.close();
  });
});

describe('layout shift', () => {
  // Pictures that the page already showed in its own flow (at their attributes' size, or their
  // own) move to their rows when the plugin starts; none may be seen moving.
  it('stays under 0.01 when the plugin starts after the pictures showed, with and without attributes', async () => {
    const page = await browser.context.newPage();
    await page.goto(`${server.origin}/test/gallery.html`);
    for (const attrs of [true, false]) {
      const shift = await page.evaluate(async ([html]) => {
        rq.setup(html, 1000);
        const total = await rq.shiftOfStart({ rowHeight: 120, margins: 4 });
        $('#g').rowquilt('destroy');
        return total;
      }, [entries(GRID.slice(0, 8).map((s, i) => ({ i, attrs: attrs && [s[0] * 3, s[1] * 3] })))]);
      assert.ok(shift < 0.01, `layout shift ${shift.toFixed(4)} ${attrs ? 'with' : 'without'} attributes`);
    }
    await page.close();
  });
});
