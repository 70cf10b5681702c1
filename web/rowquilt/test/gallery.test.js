// The plugin in headless Chromium, on jQuery 1.12.4 and 3.7.1: geometry, not pixels.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { startServer } from './server.js';
import { launch, outputDir } from './browser.js';
import { checkRows } from './check.js';

let server, browser;
const shots = outputDir();

before(async () => {
  server = await startServer();
  browser = await launch(server.origin);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// Sizes from a fixed pseudo-random sequence, so that a failure can be repeated.
function sizes(n, seed = 1) {
  const out = [];
  for (let i = 0; i < n; i++) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    const a = seed % 1000, b = Math.floor(seed / 1000) % 1000;
    out.push([80 + (a % 320), 80 + (b % 220)]);
  }
  return out;
}

// Markup for the sizes; opt(i) gives the per-entry options of rq.entry.
function markup(page, list, opt = () => ({})) {
  return page.evaluate(
    ([list, opts]) => list.map(([w, h], i) => rq.entry('e' + i, w, h, opts[i])).join(''),
    [list, list.map((_, i) => opt(i))]
  );
}

async function lay(page, html, width, options) {
  return page.evaluate(
    async ([html, width, options]) => {
      rq.setup(html, width);
      await rq.start(options);
      return rq.snapshot();
    },
    [html, width, options]
  );
}

const boxes = (snap) => snap.entries.filter((e) => e.shown).map((e) => ({ ...e.box, ratio: e.w / e.h, id: e.id }));
const KINDS = (i) => [{}, { tag: 'div' }, { tag: 'figure' }, { tag: 'div', nested: true }][i % 4];

function checkGallery(snap, options, flags) {
  const rows = checkRows(boxes(snap), snap.width, options, flags);
  const b = options?.border == null || options.border === -1 ? options?.margins ?? 1 : options.border;
  const last = rows.length ? rows[rows.length - 1][0].bottom : null;
  assert.equal(snap.height, last == null ? 0 : last + b, 'the container ends below the last row and the border');
  assert.match(snap.className, /(^|\s)rowquilt(\s|$)/);
  for (const e of snap.entries.filter((e) => e.shown))
    assert.ok(
      e.img.left <= e.box.left && e.img.top <= e.box.top && e.img.right >= e.box.right && e.img.bottom >= e.box.bottom,
      `the image of ${e.id} covers its entry`
    );
  return rows;
}

for (const jq of ['1', '3']) {
  describe(`jQuery ${jq === '1' ? '1.12.4' : '3.7.1'}`, () => {
    let page;
    const errors = [];
    before(async () => {
      page = await browser.context.newPage();
      page.on('pageerror', (e) => errors.push(e));
      await page.goto(`${server.origin}/test/gallery.html?jq=${jq}`);
    });
    after(async () => {
      assert.deepEqual(errors, [], 'no script error on the page');
      await page.close();
    });

    it('lays out known sizes so that every closed row spans the width, for each set of options', async () => {
      const cases = [
        [{}, 1000],
        [{ rowHeight: 150, margins: 4, border: 10 }, 1000],
        [{ rowHeight: 100, margins: 0, border: 0, lastRow: 'justify' }, 777],
        [{ rowHeight: 90, margins: 6, border: -1, maxRowHeight: '110px' }, 531],
        [{ rowHeight: 200, margins: 3, border: 2, lastRow: 'center' }, 1203]
      ];
      const html = await markup(page, sizes(40), KINDS);
      for (const [options, width] of cases) {
        const snap = await lay(page, html, width, options);
        assert.equal(snap.entries.filter((e) => e.shown).length, 40);
        const rows = checkGallery(snap, options);
        assert.ok(rows.length > 2, 'several rows');
        assert.equal(await page.evaluate(() => rq.completes), 1, 'one rowquilt-complete');
      }
      await page.waitForFunction(() => rq.snapshot().entries.every((e) => e.visibleClass));
      await page.waitForTimeout(600); // the fade-in
      await page.screenshot({ path: path.join(shots, `jq${jq}-known-sizes.png`) });
    });

    it('caps rows at maxRowHeight in each of its forms, capped rows spanning the width', async () => {
      // Two squares have no other row to join (the wide entry after them is a row of its own),
      // and at 1000 px they would stand 497 high.
      const html = await markup(page, Array.from({ length: 9 }, (_, i) => (i % 3 === 2 ? [3000, 100] : [100, 100])));
      // The publisher sizes its copies by the same forms: '+150' and '1e3' mean no limit to both.
      for (const [maxRowHeight, cap] of [[150, 150], ['150', 150], ['150px', 150], [' 150 px\t', 150], ['125%', 150], [50, 120], ['false', 0], [false, 0], ['+150', 0], ['1e3', 0], ['150\n', 0]]) {
        const options = { maxRowHeight, margins: 2 };
        const snap = await lay(page, html, 1000, options);
        const rows = checkGallery(snap, cap ? options : { ...options, maxRowHeight: false });
        const heights = rows.filter((r) => r.length === 2).map((r) => r[0].bottom - r[0].top);
        assert.deepEqual(heights, [cap || 497, cap || 497, cap || 497], `heights with ${JSON.stringify(maxRowHeight)}`);
      }
    });

    it('places the last row by each lastRow mode', async () => {
      const html = await markup(page, Array.from({ length: 5 }, () => [300, 100]));
      for (const lastRow of ['justify', 'nojustify', 'center', 'right', 'hide']) {
        const snap = await lay(page, html, 1000, { lastRow, margins: 4 });
        checkGallery(snap, { lastRow, margins: 4 }, { final: lastRow != 'hide' });
        const shown = snap.entries.map((e) => e.shown);
        assert.deepEqual(shown, [true, true, true, lastRow != 'hide', lastRow != 'hide'], `${lastRow}: shown entries`);
      }
      // A hidden last row shows once appended entries complete it.
      const more = await page.evaluate(() => rq.entry('e5', 300, 100) + rq.entry('e6', 300, 100));
      const snap = await page.evaluate(async (more) => {
        const done = rq.next();
        $('#g').append(more).rowquilt('norewind');
        await done;
        return rq.snapshot();
      }, more);
      assert.deepEqual(snap.entries.map((e) => e.shown), [true, true, true, true, true, true, false]);
      checkGallery(snap, { lastRow: 'hide', margins: 4 }, { final: false });
    });

    it('gives entries with rq-filtered no place, and places them when the filter goes', async () => {
      const html = await markup(page, sizes(30, 5), (i) => (i % 3 == 1 ? { cls: 'rq-filtered' } : {}));
      const snap = await lay(page, html, 900, {});
      assert.deepEqual(snap.entries.map((e) => e.shown), snap.entries.map((e) => !e.filtered));
      assert.ok(snap.entries.filter((e) => e.filtered).every((e) => e.display == 'none'));
      checkGallery(snap, {});
      const all = await page.evaluate(async () => {
        $('#g > *').removeClass('rq-filtered');
        await rq.start();
        return rq.snapshot();
      });
      assert.equal(boxes(all).length, 30);
      checkGallery(all, {});
    });

    it('randomize keeps the same set of entries in a new order', async () => {
      const html = await markup(page, sizes(30, 9));
      const snap = await lay(page, html, 1000, { randomize: true });
      const ids = snap.entries.map((e) => e.id);
      assert.deepEqual([...ids].sort(), Array.from({ length: 30 }, (_, i) => 'e' + i).sort());
      assert.notDeepEqual(ids, Array.from({ length: 30 }, (_, i) => 'e' + i), 'the order changed');
      checkGallery(snap, {});
    });

    it('lays out sizes in order as they arrive, with a spinner meanwhile, as if they were known', async () => {
      const list = sizes(24, 3);
      // Later images arrive first, so that a layout out of order would show.
      const late = await markup(page, list, (i) => ({ attrs: false, delay: 60 + (24 - i) * 25 }));
      const known = await markup(page, list);
      const run = await page.evaluate(async (html) => {
        rq.setup(html, 1000);
        const seen = { outOfOrder: 0, spinner: 0, samples: 0 };
        let going = true;
        (function sample() {
          const entries = rq.snapshot().entries;
          const first = entries.findIndex((e) => !e.shown);
          if (first >= 0 && entries.slice(first).some((e) => e.shown)) seen.outOfOrder++;
          if (rq.snapshot().spinner == 3) seen.spinner++;
          seen.samples++;
          if (going) requestAnimationFrame(sample);
        })();
        await rq.start({});
        going = false;
        return { seen, snap: rq.snapshot() };
      }, late);
      assert.equal(run.seen.outOfOrder, 0, 'never an entry placed before an earlier one');
      assert.ok(run.seen.spinner > 0, 'a spinner with three spans while sizes are missing');
      assert.equal(run.snap.spinner, 0, 'the spinner is gone once all sizes are known');
      const reference = await lay(page, known, 1000, {});
      assert.deepEqual(boxes(run.snap), boxes(reference));
    });

    it('leaves out images that fail to load and lays out the rest', async () => {
      const html = await markup(page, sizes(16, 4), (i) =>
        i == 3 ? { src: '/missing-a.png', attrs: false } : i == 9 ? { src: '/missing-b.png' } : { attrs: i % 2 == 0 }
      );
      const snap = await page.evaluate(async (html) => {
        rq.setup(html, 800);
        await rq.start({});
        // The entry with declared size is placed first and dropped when its image fails.
        for (let k = 0; k < 100 && rq.snapshot().entries[9].display != 'none'; k++) await new Promise((r) => setTimeout(r, 50));
        return rq.snapshot();
      }, html);
      assert.deepEqual([snap.entries[3].display, snap.entries[9].display], ['none', 'none']);
      assert.equal(boxes(snap).length, 14);
      checkGallery(snap, {});
      assert.ok(await page.evaluate(() => rq.completes) >= 1);
    });

    it('norewind lays out appended entries after the rows in place, which do not move', async () => {
      const before = await lay(page, await markup(page, sizes(20, 6)), 1000, {});
      const rowsBefore = checkGallery(before, {});
      const more = await markup(page, sizes(29, 6).slice(20), (i) => (i >= 6 ? { attrs: false, delay: 100 } : {}));
      const after = await page.evaluate(async (more) => {
        const done = rq.next();
        $('#g').append(more.replace(/data-id="e(\d+)"/g, (_, n) => `data-id="e${+n + 20}"`)).rowquilt('norewind');
        await done;
        return rq.snapshot();
      }, more);
      assert.equal(boxes(after).length, 29);
      const rowsAfter = checkGallery(after, {});
      const closed = rowsBefore.slice(0, -1).flat();
      assert.deepEqual(rowsAfter.flat().slice(0, closed.length), closed, 'closed rows stay in place');
      assert.ok(rowsAfter.length > rowsBefore.length);
    });

    it('changes no style of an entry whose box stays: closed rows on norewind, all on a repeated call', async () => {
      await lay(page, await markup(page, sizes(30, 14)), 1000, {});
      const more = await markup(page, sizes(36, 14).slice(30));
      const seen = await page.evaluate((more) => {
        const g = document.getElementById('g');
        const top = (e) => e.getBoundingClientRect().top;
        const lastTop = Math.max(...[...g.children].map(top));
        const closed = [...g.children].filter((e) => top(e) < lastTop).map((e) => e.getAttribute('data-id'));
        const ob = new MutationObserver(() => {});
        ob.observe(g, { attributes: true, attributeFilter: ['style'], subtree: true });
        const written = () => ob.takeRecords().map((m) => (m.target == g ? 'container' : m.target.closest('#g > *').getAttribute('data-id')));
        $('#g').append(more.replace(/data-id="e(\d+)"/g, (_, n) => `data-id="e${+n + 30}"`)).rowquilt('norewind');
        const onNoRewind = written();
        // A new call lays every row out anew, over all entries; a second one changes nothing.
        $('#g').rowquilt({});
        written();
        $('#g').rowquilt({});
        const onRepeat = written();
        ob.disconnect();
        return { closed, onNoRewind, onRepeat };
      }, more);
      assert.ok(seen.closed.length >= 20, 'most entries stand in closed rows');
      assert.deepEqual(seen.onNoRewind.filter((id) => seen.closed.includes(id)), [], 'no closed row touched');
      for (let i = 30; i < 36; i++) assert.ok(seen.onNoRewind.includes('e' + i), `appended e${i} placed`);
      assert.deepEqual(seen.onRepeat, [], 'a repeated call with the same result changes nothing');
    });

    it('re-lays out once per frame when the width changes, and not at all when it stays', async () => {
      await lay(page, await markup(page, sizes(30, 8)), 1000, {});
      const snap = await page.evaluate(async () => {
        const wrap = document.getElementById('wrap');
        wrap.style.width = '800px';
        wrap.offsetWidth;
        wrap.style.width = '700px';
        await rq.frames(3);
        const afterWidth = rq.completes;
        const snap = rq.snapshot();
        document.getElementById('g').style.height = '20px';
        await rq.frames(3);
        return { afterWidth, afterHeight: rq.completes, snap };
      });
      assert.deepEqual([snap.afterWidth, snap.afterHeight], [2, 2]);
      assert.equal(snap.snap.width, 700);
      checkGallery(snap.snap, {});
    });

    it('follows the window size where ResizeObserver is missing', async () => {
      const p = await browser.context.newPage();
      try {
        await p.goto(`${server.origin}/test/gallery.html?jq=${jq}&noro=1`);
        const html = await markup(p, sizes(25, 2));
        await p.evaluate(async (html) => {
          rq.setup(html, 0);
          document.getElementById('wrap').style.width = 'auto';
          await rq.start({ margins: 3 });
        }, html);
        const done = p.evaluate(() => rq.next());
        await p.setViewportSize({ width: 640, height: 3000 });
        await done;
        const snap = await p.evaluate(() => rq.snapshot());
        assert.equal(snap.width, 640);
        checkGallery(snap, { margins: 3 });
      } finally {
        await p.close();
      }
    });

    it('destroy leaves the markup as it was, and a new call gives the same boxes as the first', async () => {
      const list = sizes(30, 21);
      // Captions made by the plugin, a spinner (one size still missing), shuffled entries and
      // a style of the page's own on an entry: all of it must go back as it was.
      const html = (await markup(page, list, (i) => (i === 29 ? { attrs: false, delay: 3000 } : {}))).replace('<a ', '<a style="color: red;" ');
      const result = await page.evaluate(async (html) => {
        rq.setup(html, 900);
        const g = document.getElementById('g');
        const before = g.outerHTML;
        $('#g').rowquilt({ captions: true, randomize: true, margins: 4 });
        await rq.frames(2);
        const during = { captions: g.querySelectorAll('.caption').length, spinner: !!g.querySelector('.spinner') };
        $('#g').rowquilt('destroy');
        const after = g.outerHTML;
        const resizeHandlers = ($._data(window, 'events') || {}).resize;
        const first = async () => { await rq.start({ margins: 4 }); return rq.snapshot().entries.map((e) => e.box); };
        g.querySelector('[data-id="e29"]').remove();
        const a = await first();
        $('#g').rowquilt('destroy');
        const b = await first();
        return { before, after, during, a, b, resizeHandlers: resizeHandlers ? resizeHandlers.length : 0, data: $.data(g, 'rowquilt') === undefined };
      }, html);
      assert.deepEqual(result.during, { captions: 30, spinner: true });
      assert.equal(result.after, result.before);
      assert.equal(result.resizeHandlers, 0);
      assert.deepEqual(result.b, result.a);
    });

    it('keeps the shared image style sheet while any gallery lives, and takes it out with the last', async () => {
      const html = await markup(page, sizes(12, 17), KINDS);
      const seen = await page.evaluate(async (html) => {
        // An icon in a caption is no image of the entry: it keeps its own size.
        const icon = '<a href="#i"><img src="/img/300/200.png" width="300" height="200"><div class="caption"><img src="/img/16/16.png" width="16" height="16"></div></a>';
        document.body.innerHTML = '<div style="width:700px"><div id="a">' + html + icon + '</div><div id="b">' + html + '</div></div>';
        const covered = (id) => [...document.querySelectorAll('#' + id + ' > *')].every((e) => {
          const r = e.getBoundingClientRect(), i = e.querySelector('img').getBoundingClientRect();
          return i.left <= r.left && i.top <= r.top && i.right >= r.right && i.bottom >= r.bottom && r.width > 0;
        });
        $('#a').rowquilt({});
        $('#b').rowquilt({}).rowquilt({});
        const sheets = () => [...document.querySelectorAll('style')].filter((s) => /object-fit/.test(s.textContent)).length;
        const both = [sheets(), covered('a'), covered('b'), document.querySelector('#a .caption img').getBoundingClientRect().width];
        $('#a').rowquilt('destroy');
        const one = [sheets(), covered('b')];
        $('#b').rowquilt('destroy').rowquilt('destroy');
        return { both, one, after: sheets() };
      }, html);
      // Galleries of earlier tests were dropped from the document without destroy: they keep
      // nothing alive.
      assert.deepEqual(seen, { both: [1, true, true, 16], one: [1, true], after: 0 });
    });

    it('clips each entry without making it scrollable, and leaves the spinner and rules of the page alone', async () => {
      // e0's caption runs far below its box and ends in a control: focusing it must not
      // scroll the entry's content, which would move its image off the box. e1 is let
      // overflow by a page rule as heavy as the plugin's; e2, appended, has no size yet, so
      // the spinner shows.
      const html = await markup(page, sizes(2, 8));
      const more = await page.evaluate(() => rq.entry('e2', 200, 150, { attrs: false, delay: 3000 }));
      const seen = await page.evaluate(async ([html, more]) => {
        rq.setup(html, 900);
        const style = document.createElement('style');
        style.textContent = '.rowquilt > a.open { overflow: visible }';
        document.head.appendChild(style);
        // The page gave the class itself, so that its rules still apply after destroy.
        const g = document.getElementById('g'), [e0, e1] = g.children;
        g.className = 'rowquilt';
        e0.insertAdjacentHTML('beforeend', '<div class="caption"><div style="height:900px"></div><span tabindex="0">deep</span></div>');
        e1.className = 'open';
        await rq.start({});
        $('#g').append(more).rowquilt('norewind');
        const span = e0.querySelector('span');
        span.focus();
        await rq.frames(1);
        const r = e0.getBoundingClientRect(), i = e0.querySelector('img').getBoundingClientRect();
        const overflow = (el) => getComputedStyle(el).overflow;
        const out = {
          focused: document.activeElement === span, scrolled: e0.scrollTop, covered: i.top <= r.top && i.bottom >= r.bottom,
          overflow: [overflow(e0), overflow(e1), overflow(g.querySelector('.spinner'))]
        };
        $('#g').rowquilt('destroy');
        style.remove();
        out.after = overflow(e0);
        return out;
      }, [html, more]);
      assert.deepEqual(seen, { focused: true, scrolled: 0, covered: true, overflow: ['clip', 'visible', 'visible'], after: 'hidden' });
    });

    it('takes its defaults from $.fn.rowquilt.defaults, falling back for a value of the wrong kind', async () => {
      const html = await markup(page, sizes(12, 5));
      const snap = await page.evaluate(async (html) => {
        const saved = $.extend({}, $.fn.rowquilt.defaults);
        $.fn.rowquilt.defaults.margins = 9;
        $.fn.rowquilt.defaults.rowHeight = 'tall';
        rq.setup(html, 800);
        await rq.start({});
        $.fn.rowquilt.defaults = saved;
        return rq.snapshot();
      }, html);
      checkGallery(snap, { margins: 9 });
    });

    it('an empty gallery completes at once with no height and no spinner', async () => {
      const snap = await lay(page, '', 1000, {});
      assert.deepEqual([snap.height, snap.spinner, snap.entries.length], [0, 0, 0]);
      assert.match(snap.className, /rowquilt/);
    });

    it('takes the default for a value of the wrong kind, with a console message, and never throws', async () => {
      const html = await markup(page, sizes(20, 11));
      const bad = { rowHeight: '150', margins: -2, border: -7, lastRow: 'left', maxRowHeight: true, captions: 'no', randomize: 1, other: 5 };
      const snap = await page.evaluate(async ([html, bad]) => {
        rq.warnings = [];
        rq.setup(html, 900);
        await rq.start(bad);
        $('#g').rowquilt('rewind').rowquilt(42);
        return { warnings: rq.warnings, snap: rq.snapshot() };
      }, [html, bad]);
      assert.equal(snap.warnings.length, 9, snap.warnings.join('\n'));
      assert.ok(snap.warnings.every((w) => w.startsWith('rowquilt: ')));
      assert.deepEqual(snap.snap.entries.map((e) => e.id), Array.from({ length: 20 }, (_, i) => 'e' + i), 'not shuffled');
      checkGallery(snap.snap, {});
    });

    it('calling it again with options re-lays the whole gallery with them', async () => {
      const html = await markup(page, sizes(30, 12));
      await lay(page, html, 1000, { rowHeight: 100, margins: 2 });
      const snap = await page.evaluate(async () => {
        await rq.start({ rowHeight: 180, lastRow: 'right' });
        return rq.snapshot();
      });
      checkGallery(snap, { rowHeight: 180, margins: 2, lastRow: 'right' });
    });

    it('keeps every picture whole on a phone as Load More grows a gallery of mixed photos', async () => {
      // Mixed photos: portraits to landscapes and a few panoramas, 15 to a page.
      const photos = (seed) => Array.from({ length: 90 }, () => {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        const u = seed / 2147483648, ratio = u < 0.05 ? 2.5 + u * 10 : 0.66 + ((u - 0.05) / 0.95) * 0.84;
        return [Math.round(ratio * 300), 300];
      });
      for (const [width, options] of [[343, { rowHeight: 200, maxRowHeight: 250 }], [375, { rowHeight: 200, maxRowHeight: 250 }], [360, { rowHeight: 160, maxRowHeight: '150%' }]])
        for (const seed of [7, 8, 18, 31]) {
          const html = await markup(page, photos(seed));
          const worst = await page.evaluate(async ([html, width, options]) => {
            const entries = document.createElement('div');
            entries.innerHTML = html;
            const all = [...entries.children];
            rq.setup('', width);
            let worst = 0;
            for (let k = 0; k < all.length; k += 15) {
              const done = rq.next();
              $('#g').append(all.slice(k, k + 15));
              if (k) $('#g').rowquilt('norewind');
              else $('#g').rowquilt({ ...options, margins: 6 });
              await done;
              for (const e of rq.snapshot().entries.filter((e) => e.shown)) {
                const box = (e.box.right - e.box.left) / (e.box.bottom - e.box.top), ratio = e.w / e.h;
                worst = Math.max(worst, 1 - box / ratio, 1 - ratio / box);
              }
            }
            return worst;
          }, [html, width, options]);
          assert.ok(worst <= 0.25, `${width} px, seed ${seed}: a picture loses ${(100 * worst).toFixed(1)} %`);
        }
    });

    it('answers the load-more button of the published page', async () => {
      // Markup and document-ready script as the module writes them, with the identifier set.
      const link = (i) =>
        `<a href="page${i}.html" target=""><img src="/img/${200 + i * 20}/150.png" alt="t${i}" title="t${i}">` +
        `<div class="caption"><div class="title">t${i}</div></div></a>`;
      const html =
        '<div id="G1">\r\n' + Array.from({ length: 10 }, (_, i) => link(i)).join('') + '</div>\r\n' +
        '<div id="G1-loadmore"><button>More</button></div>\r\n';
      const list = [10, 11, 12].map((i) => `      { "src" : "/img/${200 + i * 20}/150.png", "href" : "page${i}.html", "title" : "t${i}", "description" : "d${i}"}`);
      const script = [
        '   var current_G1 = 0;',
        '   var justifiedOptions_G1 =',
        '   {',
        '      rowHeight: 120,',
        "      maxRowHeight: '200%',",
        "      lastRow: 'nojustify',",
        '      margins: 6,',
        '      border: -1,',
        '      captions: false,',
        '      randomize: false',
        '   };',
        "   $('#G1').rowquilt(justifiedOptions_G1);",
        '   var arrRowquilt_G1 = [',
        list.join(',\r\n') + '   ];',
        "   $('#G1-loadmore').show().find('button').bind('click', function()",
        '   {',
        "      var newimgs = '';",
        '      var start = current_G1;',
        '      var end = Math.min(current_G1+2, arrRowquilt_G1.length);',
        '      for (var i = start; i < end; i++)',
        '      {',
        `         var title = arrRowquilt_G1[i].title.replace(/"/g, '&quot;');`,
        `         newimgs += '<a href="' + arrRowquilt_G1[i].href + '"><img src="' + arrRowquilt_G1[i].src + '" alt="' + title + '"' + (title ? ' title="' + title + '"' : '') + '/><div class="caption"><div class="title">' + arrRowquilt_G1[i].title + '</div><div class="description">' + arrRowquilt_G1[i].description + '</div></div></a>';`,
        '         current_G1++;',
        '      }',
        '      if (current_G1 >= arrRowquilt_G1.length)',
        '      {',
        "         $('#G1-loadmore').hide();",
        '      }',
        "      $('#G1').append(newimgs).rowquilt('norewind');",
        '   });'
      ].join('\r\n');
      const result = await page.evaluate(async ([html, script]) => {
        document.body.innerHTML = '<div style="width:1000px">' + html + '</div>';
        const g = document.getElementById('G1');
        const rects = () => [...g.children].filter((e) => e.tagName == 'A' && getComputedStyle(e).visibility != 'hidden')
          .map((e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; });
        const complete = () => new Promise((resolve) => $(g).one('rowquilt-complete', resolve));
        let done = complete();
        new Function(script)();
        await done;
        const first = rects();
        for (let k = 0; k < 2; k++) {
          done = complete();
          document.querySelector('#G1-loadmore button').click();
          await done;
        }
        return { first, last: rects(), button: getComputedStyle(document.getElementById('G1-loadmore')).display, height: g.offsetHeight };
      }, [html, script]);
      assert.equal(result.first.length, 10);
      assert.equal(result.last.length, 13);
      assert.equal(result.button, 'none');
      const tops = [...new Set(result.first.map((r) => r[1]))];
      const closed = result.first.filter((r) => r[1] != tops[tops.length - 1]);
      assert.deepEqual(result.last.slice(0, closed.length), closed, 'rows before the click stay');
      await page.waitForTimeout(600); // the fade-in
      await page.screenshot({ path: path.join(shots, `jq${jq}-load-more.png`) });
    });
  });
}

describe('the built file', () => {
  it('adds only the jQuery method rowquilt and stays small', async () => {
    const page = await browser.context.newPage();
    try {
      await page.goto(`${server.origin}/test/rowquilt.css`);
      const added = await page.evaluate(async () => {
        const load = (src) => new Promise((resolve) => {
          const s = document.createElement('script');
          s.src = src;
          s.onload = resolve;
          document.head.appendChild(s);
        });
        await load('/jquery-1.js');
        const globals = new Set(Object.keys(window));
        const methods = new Set(Object.keys(jQuery.fn));
        await load('/rowquilt.js');
        return {
          globals: Object.keys(window).filter((k) => !globals.has(k)),
          methods: Object.keys(jQuery.fn).filter((k) => !methods.has(k))
        };
      });
      assert.deepEqual(added, { globals: [], methods: ['rowquilt'] });
    } finally {
      await page.close();
    }
    const file = fs.readFileSync(new URL('../dist/jquery.rowquilt.min.js', import.meta.url));
    // The budget: 13.75 KB minified and 6.75 KB gzip, the 8 KB / 4 KB of the plugin that only
    // laid out rows plus what keyboards, touch screens, screen readers and the published copies
    // cost (focus and motion rules, the copies, the exact row search, the caption mark: about
    // 1.1 KB minified, 0.7 KB gzip; the titles read as text, the links' names, the focus and
    // the live region after Load More, the inner focus ring: about 1.5 KB, 0.5 KB gzip; the
    // copies' srcset, AVIF and density watch for Load More, pictures in a picture element and
    // the rules that keep painted entries from moving: about 1.7 KB minified, 0.8 KB gzip; the
    // wait of the pictures below the first screen: about 0.8 KB, 0.35 KB gzip). A guard
    // against growth; the figures are in the benchmarks.
    const gz = zlib.gzipSync(file, { level: 9 }).length;
    assert.ok(file.length < 14080, `minified ${file.length} bytes, budget under 13.75 KB`);
    assert.ok(gz < 6912, `gzip ${gz} bytes, budget under 6.75 KB`);
  });
});
