// Published copies in headless Chromium: sizes known before the pictures arrive, the sharp
// copy on dense screens, links to the large copy, and no movement when pictures show.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { png, startServer } from './server.js';
import { launch, outputDir } from './browser.js';
import { checkRows } from './check.js';

// Grid copies of several shapes; the sharp copy has twice their pixels, the large one four
// times, each in a colour of its own so that a screenshot tells them apart.
const GRID = [[300, 200], [200, 300], [400, 200], [250, 250], [300, 225], [160, 240], [320, 180], [240, 240], [120, 80]];
const delays = { grid: 0, sharp: 0 };
const routes = {};
GRID.forEach(([w, h], i) => {
  const copy = (scale, rgb, key) => () => ({ type: 'image/png', body: png(w * scale, h * scale, rgb), delay: delays[key] });
  routes[`/c/p${i}.png`] = copy(1, [0x44, 0x88, 0xcc], 'grid');
  routes[`/c/2x/p${i}.png`] = copy(2, [0xcc, 0x88, 0x44], 'sharp');
  routes[`/c/large/p${i}.png`] = copy(4, [0x44, 0xaa, 0x66], 'large');
});
const SIZES = Object.fromEntries(GRID.map((s, i) => [`/c/p${i}.png`, s]));
const COPIES = { sharp: '2x/', large: 'large/', sizes: SIZES };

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
// picture asked for and of every change of an image's src (and whether the new picture was
// already there to show when it changed).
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
  await cdp.send('Emulation.setDeviceMetricsOverride', { width: 1200, height: 900, deviceScaleFactor: dpr, mobile: false });
  await page.goto(`${server.origin}/test/gallery.html`);
  await page.evaluate(() => {
    window.swaps = [];
    new MutationObserver((list) => {
      for (const m of list)
        if (m.attributeName === 'src') swaps.push({ src: m.target.getAttribute('src'), ready: m.target.complete && m.target.naturalWidth > 0 });
    }).observe(document.body, { subtree: true, attributes: true, attributeFilter: ['src'] });
  });
  return { page, asked, errors };
}

// Markup of entries for pictures i (a link to its own picture unless href is given).
const entries = (list) => list.map(({ i, href, attrs }) =>
  `<a href="${href ?? `/c/p${i}.png`}" data-id="e${i}" data-w="${GRID[i][0]}" data-h="${GRID[i][1]}">` +
  `<img src="/c/p${i}.png"${attrs ? ` width="${attrs[0]}" height="${attrs[1]}"` : ''} alt="p${i}"></a>`).join('');

// Lays the markup out with the copies in the defaults; gives the state right after the call.
function start(page, html, options = {}, copies = COPIES) {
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
  }, [html, options, copies]);
}

const boxes = (snap) => snap.entries.filter((e) => e.shown).map((e) => ({ ...e.box, ratio: e.w / e.h, id: e.id }));
const state = (page) => page.evaluate(() => ({
  snap: rq.snapshot(),
  srcs: [...document.querySelectorAll('#g img')].map((i) => i.getAttribute('src')),
  hrefs: [...document.querySelectorAll('#g > a')].map((a) => a.getAttribute('href'))
}));
const allShown = (page) => page.waitForFunction(() => [...document.querySelectorAll('#g > a')].every((a) => a.classList.contains('rq-entry-visible')));

describe('copies', () => {
  it('lays rows out before any picture arrives and points links at the large copy; nothing moves when pictures and sharp copies arrive', async () => {
    for (const dpr of [1, 3]) {
      const { page, asked, errors } = await openAt(dpr);
      delays.grid = 800;
      const list = GRID.slice(0, 8).map((_, i) => ({ i }));
      list[3].href = '/elsewhere.html'; // a link that leads elsewhere is the page's
      const first = await start(page, entries(list), { rowHeight: 120, margins: 4 });
      delays.grid = 0;
      assert.equal(first.loaded, 0, 'no picture has arrived yet');
      assert.equal(first.entries.filter((e) => e.shown).length, list.length, 'every entry stands at once');
      checkRows(boxes(first), 1000, { rowHeight: 120, margins: 4 });
      assert.deepEqual(first.hrefs, list.map(({ i, href }) => href ?? `/c/large/p${i}.png`));

      await allShown(page);
      // The sharp copy comes on a 3× screen; at 1× every box here needs fewer pixels than the
      // grid copy has.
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

  it('swaps the sharp copy in at 1× where a box needs more pixels than the grid copy, also after a new layout', async () => {
    const { page } = await openAt(1);
    // p8's grid copy is smaller than its box at row height 120; p0's is not, until the rows
    // grow to 210.
    await start(page, entries([{ i: 0 }, { i: 8 }]), { rowHeight: 120 });
    await allShown(page);
    await page.waitForFunction(() => /2x/.test(document.querySelectorAll('#g img')[1].getAttribute('src')));
    await page.waitForTimeout(200);
    assert.deepEqual((await state(page)).srcs, ['/c/p0.png', '/c/2x/p8.png']);
    await page.evaluate(() => $('#g').rowquilt({ rowHeight: 210 }));
    await page.waitForFunction(() => /2x/.test(document.querySelectorAll('#g img')[0].getAttribute('src')));
    await page.close();
  });

  it('a sharp copy that arrives after destroy is not put in', async () => {
    const { page } = await openAt(3);
    delays.sharp = 600;
    await start(page, entries([{ i: 0 }, { i: 1 }]));
    await allShown(page);
    await page.evaluate(() => $('#g').rowquilt('destroy'));
    await page.waitForTimeout(900);
    delays.sharp = 0;
    assert.deepEqual((await state(page)).srcs, ['/c/p0.png', '/c/p1.png']);
    await page.close();
  });

  it('entries appended for norewind are sized at once and link to the large copy', async () => {
    const { page } = await openAt(1);
    await start(page, entries([0, 1, 2, 3].map((i) => ({ i }))));
    delays.grid = 800;
    const right = await page.evaluate((more) => {
      const done = rq.next(10000);
      $('#g').append(more).rowquilt('norewind');
      const s = rq.snapshot();
      return done.then(() => ({ shown: s.entries.filter((e) => e.shown).length, hrefs: [...document.querySelectorAll('#g > a')].map((a) => a.getAttribute('href')) }));
    }, entries([4, 5, 6, 7].map((i) => ({ i }))));
    delays.grid = 0;
    assert.equal(right.shown, 8, 'appended entries stand before their pictures arrive');
    assert.deepEqual(right.hrefs, [0, 1, 2, 3, 4, 5, 6, 7].map((i) => `/c/large/p${i}.png`));
    await page.close();
  });

  it('a value of the wrong kind counts as no copies, with a console message; a size that means nothing is not used', async () => {
    const { page, errors } = await openAt(1);
    for (const bad of [5, 'copies', [], { sharp: '2x/', large: 'large/' }, { sharp: 2, large: 'large/', sizes: SIZES },
      { sharp: '2x/', sizes: SIZES }, { sharp: '2x/', large: 'large/', sizes: null }]) {
      for (const where of ['option', 'default']) {
        const out = await page.evaluate(async ([html, bad, where]) => {
          rq.setup(html, 1000);
          rq.warnings = [];
          $.fn.rowquilt.defaults.copies = where === 'default' ? bad : null;
          await rq.start(where === 'option' ? { copies: bad } : {});
          return { warnings: rq.warnings, hrefs: [...document.querySelectorAll('#g > a')].map((a) => a.getAttribute('href')) };
        }, [entries([{ i: 0 }, { i: 1 }]), bad, where]);
        assert.deepEqual(out.hrefs, ['/c/p0.png', '/c/p1.png'], `${JSON.stringify(bad)} as ${where}`);
        assert.ok(out.warnings.length === 1 && /^rowquilt: bad .*copies/.test(out.warnings[0]), `${JSON.stringify(bad)} as ${where}: ${out.warnings}`);
      }
    }
    // Sizes that say nothing leave their entries to be laid out as without copies: from their
    // attributes, else once the picture's size is known.
    delays.grid = 500;
    const sizes = { '/c/p0.png': [0, 0], '/c/p1.png': [300, 'x'], '/c/p2.png': [300], '/c/p3.png': 'wide', '/c/p4.png': [300, 225] };
    const first = await start(page, entries([{ i: 0 }, { i: 1 }, { i: 2 }, { i: 3, attrs: [250, 250] }, { i: 4 }]), {}, { ...COPIES, sizes });
    delays.grid = 0;
    assert.deepEqual(first.hrefs, ['/c/p0.png', '/c/p1.png', '/c/p2.png', '/c/p3.png', '/c/large/p4.png']);
    assert.equal(first.entries.filter((e) => e.shown).length, 0, 'the first entry has no size yet and holds back the rest');
    const last = await state(page);
    checkRows(boxes(last.snap), 1000, {});
    assert.equal(boxes(last.snap).length, 5);
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('without copies nothing changes: links and images keep their addresses', async () => {
    const { page, asked } = await openAt(3);
    await start(page, entries([0, 1, 8].map((i) => ({ i }))), {}, null);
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
        await Promise.all([...document.querySelectorAll('#g img')].map((i) => i.decode()));
        await rq.frames(3);
        let total = 0;
        const ob = new PerformanceObserver((l) => l.getEntries().forEach((e) => { total += e.value; }));
        ob.observe({ type: 'layout-shift' });
        await rq.start({ rowHeight: 120, margins: 4 });
        await rq.frames(10);
        await new Promise((r) => setTimeout(r, 700));
        ob.takeRecords().forEach((e) => { total += e.value; });
        ob.disconnect();
        $('#g').rowquilt('destroy');
        return total;
      }, [entries(GRID.slice(0, 8).map((s, i) => ({ i, attrs: attrs && [s[0] * 3, s[1] * 3] })))]);
      assert.ok(shift < 0.01, `layout shift ${shift.toFixed(4)} ${attrs ? 'with' : 'without'} attributes`);
    }
    await page.close();
  });
});
