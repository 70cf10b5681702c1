// The plugin's style element for keyboards, touch screens and reduced motion, on jQuery 1.12.4
// and 3.7.1, against page rules as heavy as the module's (they name the gallery by its id).
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer } from './server.js';
import { launch } from './browser.js';

let server, browser;
before(async () => {
  server = await startServer();
  browser = await launch(server.origin);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// What the module's style sheet says of captions on hover, a filter and a dark layer, and the
// Load More button.
const PAGE_RULES = `
  #G .caption { display: block; position: absolute; bottom: 0; left: 0; right: 0; opacity: 0; transition: opacity 0.5s ease-in-out; }
  #G a:hover .caption { opacity: 1; }
  .rowquilt > a { filter: grayscale(1); }
  #G a:hover { filter: none; }
  #G a:after { content: ""; position: absolute; top: 0; left: 0; width: 100%; height: 100%; background-color: black; opacity: 0.5; transition: all 0.2s ease; }
  #G a:hover:after { opacity: 0; }
  #G-loadmore { float: left; width: 100%; text-align: center; }
  #G-loadmore button { outline: none; border-width: 0; background: #000; color: #fff; padding: 6px 10px; }`;

const MARKUP = '<div id="G">' +
  [0, 1, 2, 3].map((i) => `<a href="#e${i}"><img src="/img/${200 + 40 * i}/150.png" width="${200 + 40 * i}" height="150" alt="t${i}"><div class="caption"><div class="title">t${i}</div></div></a>`).join('') +
  '</div>\r\n<div id="G-loadmore"><button>Load More...</button></div>';

// The styles that the keyboard, the pointer and the media settings change, read at once, with
// transitions cut short so that a value is read as it ends.
function styles(page) {
  return page.evaluate(() => {
    for (const a of document.getAnimations()) a.finish();
    const entry = (n) => {
      const a = document.querySelector(`#G > a:nth-child(${n})`);
      return {
        caption: getComputedStyle(a.querySelector('.caption')).opacity,
        filter: getComputedStyle(a).filter,
        layer: getComputedStyle(a, '::after').opacity
      };
    };
    const b = getComputedStyle(document.querySelector('#G-loadmore button'));
    return { first: entry(1), second: entry(2), ring: `${b.outlineStyle} ${b.outlineWidth} ${b.outlineColor} / ${b.boxShadow}` };
  });
}

const HIDDEN = { caption: '0', filter: 'grayscale(1)', layer: '0.5' };
const SHOWN = { caption: '1', filter: 'none', layer: '0' };
const NO_RING = 'none 3px rgb(255, 255, 255) / none';
const RING = 'solid 2px rgb(0, 0, 0) / rgb(255, 255, 255) 0px 0px 0px 2px';

for (const jq of ['1', '3']) {
  describe(`jQuery ${jq === '1' ? '1.12.4' : '3.7.1'}: the style element`, () => {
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

    async function setUp(on = page) {
      await on.mouse.move(1000, 800);
      await on.evaluate(async ([rules, markup]) => {
        document.querySelectorAll('style.page').forEach((s) => s.remove());
        const style = document.createElement('style');
        style.className = 'page';
        style.textContent = rules;
        document.head.appendChild(style);
        document.body.innerHTML = '<div style="width:900px">' + markup + '</div>';
        await new Promise((resolve) => $('#G').one('rowquilt-complete', resolve).rowquilt({ margins: 6 }));
      }, [PAGE_RULES, MARKUP]);
    }

    it('the keyboard gets what the pointer gets; the button rings on keyboard focus only', async () => {
      await setUp();
      assert.deepEqual(await styles(page), { first: HIDDEN, second: HIDDEN, ring: NO_RING });
      await page.keyboard.press('Tab');
      assert.deepEqual(await styles(page), { first: SHOWN, second: HIDDEN, ring: NO_RING });
      await page.hover('#G > a:nth-child(2)');
      assert.deepEqual(await styles(page), { first: SHOWN, second: SHOWN, ring: NO_RING });
      for (let i = 0; i < 4; i++) await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.tagName), 'BUTTON');
      assert.equal((await styles(page)).ring, RING);
      // A click focuses the button too, but the pointer needs no ring.
      await page.click('#G');
      await page.click('#G-loadmore button');
      assert.equal(await page.evaluate(() => document.activeElement.tagName), 'BUTTON');
      assert.equal((await styles(page)).ring, NO_RING);
    });

    it('a screen without hover shows the captions; reduced motion drops the fades', async () => {
      await setUp();
      // A phone: touch, and no hover.
      const phone = await launch(server.origin, { hasTouch: true, isMobile: true, viewport: { width: 375, height: 700 } });
      try {
        const touch = await phone.context.newPage();
        await touch.goto(`${server.origin}/test/gallery.html?jq=${jq}`);
        await setUp(touch);
        assert.equal(await touch.evaluate(() => matchMedia('(hover: none)').matches), true);
        const s = await styles(touch);
        // The filter goes where the captions show: neither would be readable under it.
        assert.deepEqual([s.first.caption, s.second.caption, s.first.filter], ['1', '1', 'none']);
      } finally {
        await phone.close();
      }
      // A picture that arrives after its row stands fades in; one that was there shows at once.
      await page.evaluate(() => new Promise((resolve) => {
        $('#G').append('<a href="#late"><img src="/img/220/150.png?delay=300" width="220" height="150" alt="late"></a>').rowquilt('norewind');
        const wait = () => ($('#G > a').last().hasClass('rq-entry-visible') ? resolve() : setTimeout(wait, 20));
        wait();
      }));
      const fades = () => page.evaluate(() => {
        const a = document.querySelector('#G > a'), late = document.querySelector('#G > a:last-child img');
        return [a.querySelector('img'), late].map((e) => getComputedStyle(e).animationName)
          .concat([a.querySelector('.caption'), a].map((e, i) => getComputedStyle(e, i ? '::after' : null).transitionProperty));
      });
      assert.deepEqual(await fades(), ['none', 'rq-in', 'opacity', 'all']);
      await page.emulateMedia({ reducedMotion: 'reduce' });
      try {
        assert.deepEqual(await fades(), ['none', 'none', 'none', 'none']);
      } finally {
        await page.emulateMedia({ reducedMotion: null });
      }
    });

    it('a caption title that repeats the alt is read once, also after norewind; destroy takes back only its own marks', async () => {
      const marks = await page.evaluate(async () => {
        // alt, the caption's title and description as markup, and the title's aria-hidden as the
        // page writes it; Load More writes an empty description.
        const entry = ([alt, title, hidden, description]) => `<a href="#x"><img src="/img/200/150.png" width="200" height="150" alt="${alt}">` +
          `<div class="caption"><div class="title"${hidden == null ? '' : ` aria-hidden="${hidden}"`}>${title}</div>` +
          (description != null ? `<div class="description">${description}</div>` : '') + '</div></a>';
        const first = [['Sea', 'Sea'], ['Sea &amp; &quot;Sky&quot;', 'Sea &amp; "Sky"', null, 'waves'], ['<b>Bold</b>', '<b>Bold</b>'],
          ['Dunes', 'Dune'], ['', ''], ['Kept', 'Kept', 'false']];
        const later = [['Late', 'Late', null, ''], ['Late', 'Other']];
        document.body.innerHTML = '<div style="width:900px"><div id="G">' + first.map(entry).join('') + '</div></div>';
        const read = () => [...document.querySelectorAll('#G .title')].map((t) => t.getAttribute('aria-hidden'))
          .concat([...document.querySelectorAll('#G .description')].map((d) => d.getAttribute('aria-hidden')));
        const complete = () => new Promise((resolve) => $('#G').one('rowquilt-complete', resolve));
        let done = complete();
        $('#G').rowquilt();
        await done;
        done = complete();
        $('#G').append(later.map(entry).join('')).rowquilt('norewind');
        await done;
        const on = read();
        $('#G').rowquilt('destroy');
        return { on, off: read() };
      });
      // Titles: equal to the alt (markup included: the alt is read as the text the markup shows),
      // different, empty, marked by the page; then two appended. The description is never marked.
      assert.deepEqual(marks.on, ['true', 'true', 'true', null, null, 'false', 'true', null, null, null]);
      assert.deepEqual(marks.off, [null, null, null, null, null, 'false', null, null, null, null]);
    });

    it("the plugin's own caption is read once where it repeats the alt", async () => {
      const marks = await page.evaluate(async () => {
        document.body.innerHTML = '<div style="width:900px"><div id="G"><a href="#a"><img src="/img/200/150.png" alt="Sea"></a>' +
          '<a href="#b"><img src="/img/200/150.png" alt="Sea" title="A sea at dusk"></a></div></div>';
        await new Promise((resolve) => $('#G').one('rowquilt-complete', resolve).rowquilt({ captions: true }));
        return [...document.querySelectorAll('#G .caption')].map((c) => [c.textContent, c.getAttribute('aria-hidden')]);
      });
      assert.deepEqual(marks, [['Sea', 'true'], ['A sea at dusk', null]]);
    });

    it('untitled pictures are named after their files, titles read as text; Load More moves the focus and says so; destroy gives all back', async () => {
      const seen = await page.evaluate(async () => {
        const title = '&lt;b&gt;Sea&lt;/b&gt; &amp;amp; Sky';
        const entry = (n) => `<a href="#${n}"><img src="/img/150/${n}.png" width="150" height="${n}" alt="${n % 2 ? title : ''}"` +
          `${n % 2 ? ` title="${title}"` : ''}><div class="caption"><div class="title"><b>Sea</b> &amp; Sky</div></div></a>`;
        document.body.innerHTML = `<div style="width:900px"><div id="G">${entry(200) + entry(201)}</div>` +
          '<div id="G-loadmore"><button>More</button></div></div>';
        const complete = () => new Promise((resolve) => $('#G').one('rowquilt-complete', resolve));
        const read = () => [...document.querySelectorAll('#G img')].map((i) => [i.alt, i.title,
          i.parentNode.querySelector('.title').getAttribute('aria-hidden')]);
        let done = complete();
        $('#G').rowquilt();
        await done;
        const live = document.querySelector('#G-loadmore + [role=status][aria-live=polite]');
        const before = live && live.textContent;
        // The last page: the button hides itself before the plugin lays the new pictures out.
        document.querySelector('#G-loadmore button').focus();
        done = complete();
        $('#G-loadmore').hide();
        $('#G').append(entry(240) + entry(241)).rowquilt('norewind');
        await done;
        const after = { on: read(), focus: document.activeElement.getAttribute('href'), said: live.textContent };
        $('#G').rowquilt('destroy');
        return { before, after, off: read(), live: !!document.querySelector('[role=status]') };
      });
      const text = ['<b>Sea</b> &amp; Sky', '<b>Sea</b> &amp; Sky', null];
      assert.deepEqual(seen, {
        before: '',
        after: {
          on: [['200', '', null], ['Sea & Sky', 'Sea & Sky', 'true'], ['240', '', null], ['Sea & Sky', 'Sea & Sky', 'true']],
          focus: '#240',
          said: '2 pictures added, 4 shown'
        },
        off: [['', '', null], text, ['', '', null], text],
        live: false
      });
    });

    it('destroy takes the rules out with the style element', async () => {
      await setUp();
      await page.evaluate(() => $('#G').rowquilt('destroy'));
      assert.equal(await page.evaluate(() => [...document.querySelectorAll('style')].some((s) => /focus-visible/.test(s.textContent))), false);
      // The page itself now gives the class the plugin's rules would have needed.
      await page.evaluate(() => { document.getElementById('G').className = 'rowquilt'; });
      await page.keyboard.press('Tab');
      assert.deepEqual((await styles(page)).first, HIDDEN);
    });
  });
}
