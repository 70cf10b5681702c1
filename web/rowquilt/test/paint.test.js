// What a visitor sees in the first frames, in headless Chromium: no layout shift from captions,
// dark layers or pictures the page painted before the call, in each caption mode, at a phone's
// width and a desktop's; pictures that are there show at once, later ones fade in.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer } from './server.js';
import { launch } from './browser.js';

let server;
before(async () => {
  server = await startServer();
});
after(async () => {
  await server?.close();
});

// The module's rules for the caption modes (the caption centred, as the module's default, or at
// the bottom), its hover captions and its dark layer.
const CAPTION = '#g .caption { display: block; background-color: rgba(0,0,0,0.5); position: absolute; left: 0; right: 0; padding: 10px; }' +
  '#g .caption .title { font-family: Arial; font-size: 16px; color: #fff; font-weight: bold; text-align: center; margin: 0; }';
const MODES = {
  'always, centred': CAPTION + '#g .caption { bottom: 0; top: 0; display: flex; flex-direction: column; justify-content: center; }',
  'always, at the bottom': CAPTION + '#g .caption { bottom: 0; top: auto; }',
  hover: CAPTION + '#g .caption { bottom: 0; top: 0; opacity: 0; transition: opacity 0.5s ease-in-out; } #g a:hover .caption { opacity: 1; }',
  'hover with the dark layer': CAPTION + '#g .caption { bottom: 0; top: auto; opacity: 0; transition: opacity 0.5s ease-in-out; } #g a:hover .caption { opacity: 1; }' +
    '#g a:after { background-color: black; content: ""; height: 100%; left: 0; opacity: 0.5; position: absolute; top: 0; transition: all 0.2s ease; width: 100%; }' +
    '#g a:hover:after { opacity: 0; }',
  never: ''
};
const SHAPES = [[300, 200], [200, 300], [400, 200], [250, 250], [300, 225], [160, 240], [320, 180], [240, 240], [200, 150], [280, 210]];

// The gallery's markup as the module writes it, each picture with its caption (none for "never").
const markup = (captions) => SHAPES.map(([w, h], i) => `<a href="/img/${w}/${h}.png?c=4488cc"><img src="/img/${w}/${h}.png?c=4488cc" alt="Picture ${i}" title="Picture ${i}">` +
  (captions ? `<div class="caption"><div class="title">Picture ${i}</div></div>` : '') + '</a>').join('');

// The layout shift from the call on, for a gallery whose pictures the page painted before the
// call; with class, the container has the plugin's class in the page (as the host's page gives
// it), with copies the page gives the grid sizes. Nothing follows the gallery: what the page
// puts below it moves as the gallery takes its height, which only the page can reserve. Each
// case is a new page, so that the plugin's style element is there as a page loads it.
async function shiftOf(page, { rules, captions, width, withClass, copies }) {
  await page.goto(`${server.origin}/test/gallery.html`);
  return page.evaluate(async ([rules, html, width, withClass, sizes]) => {
    const style = document.createElement('style');
    style.textContent = rules;
    document.head.appendChild(style);
    document.body.innerHTML = `<div id="wrap" style="width:${width}px"><div id="g"${withClass ? ' class="rowquilt"' : ''}>${html}</div></div>`;
    $.fn.rowquilt.defaults.copies = sizes && { sharp: '2x/', large: 'large/', sizes: { g: sizes } };
    return rq.shiftOfStart({ rowHeight: 120, margins: 4 });
  }, [rules, markup(captions), width, withClass, copies ? SHAPES.flat() : null]);
}

describe('layout shift', () => {
  for (const [screen, options, width] of [
    ['a phone', { hasTouch: true, isMobile: true, viewport: { width: 375, height: 700 }, deviceScaleFactor: 3 }, 343],
    ['a desktop', { viewport: { width: 1440, height: 900 } }, 1000]
  ]) {
    it(`is none on ${screen} in every caption mode, with the container's class or without, with sizes or without`, async () => {
      const browser = await launch(server.origin, options);
      try {
        const page = await browser.context.newPage();
        await page.mouse.move(width + 5, 5);
        const seen = [];
        for (const [mode, rules] of Object.entries(MODES))
          for (const withClass of [true, false])
            for (const copies of [true, false]) {
              const shift = await shiftOf(page, { rules, captions: mode !== 'never', width, withClass, copies });
              if (shift > 0.0001) seen.push(`${mode}, ${withClass ? 'class' : 'no class'}, ${copies ? 'sizes' : 'no sizes'}: ${shift.toFixed(4)}`);
            }
        assert.deepEqual(seen, []);
        await page.close();
      } finally {
        await browser.close();
      }
    });
  }
});

describe('first frames', () => {
  let browser, page;
  before(async () => {
    browser = await launch(server.origin);
    page = await browser.context.newPage();
    await page.goto(`${server.origin}/test/gallery.html`);
  });
  after(async () => {
    await browser?.close();
  });

  // For each frame after the call until the last picture is shown and the gallery no longer
  // holds: whether it holds,
  // how many entries show their picture, at once or fading, and how many fades run.
  const frames = (withClass, lateDelay) => page.evaluate(async ([withClass, lateDelay]) => {
    const html = [[300, 200], [200, 300], [400, 200]].map(([w, h], i) => rq.entry('e' + i, w, h)).join('') +
      rq.entry('late', 250, 250, lateDelay ? { delay: lateDelay } : {});
    rq.setup(html, 1000);
    const g = document.getElementById('g');
    if (withClass) g.className = 'rowquilt';
    await Promise.all([...g.querySelectorAll('img')].slice(0, lateDelay ? 3 : 4).map((i) => i.decode()));
    await rq.frames(2);
    const seen = [];
    const look = () => {
      const entries = [...g.children];
      const opaque = entries.filter((e) => getComputedStyle(e).opacity === '1' && getComputedStyle(e.querySelector('img')).opacity === '1');
      return {
        hold: g.classList.contains('rq-hold'),
        atOnce: entries.filter((e) => e.classList.contains('rq-entry-at-once')).length,
        visible: entries.filter((e) => e.classList.contains('rq-entry-visible')).length,
        opaque: opaque.length,
        fades: document.getAnimations().length
      };
    };
    $('#g').rowquilt({ margins: 4 });
    seen.push(look());
    for (let k = 0; k < 40 && (seen[seen.length - 1].visible < 4 || seen[seen.length - 1].hold); k++) {
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      seen.push(look());
    }
    $('#g').rowquilt('destroy');
    return seen;
  }, [withClass, lateDelay]);

  it('shows the pictures that are there in the frame that places them; one that arrives later fades in', async () => {
    const seen = await frames(true, 300);
    // In the call: three pictures shown at once, the fourth's row stands without it.
    assert.deepEqual(seen[0], { hold: false, atOnce: 3, visible: 3, opaque: 3, fades: 0 });
    assert.deepEqual(seen[1], seen[0], 'the first frame shows them, and nothing fades');
    const last = seen[seen.length - 1];
    assert.deepEqual([last.atOnce, last.visible, last.fades > 0], [3, 4, true], 'the late picture fades in');
  });

  it('holds a gallery of the page\'s flow for the frame after the call, then shows its pictures at once', async () => {
    const seen = await frames(false, null);
    assert.deepEqual(seen[0], { hold: true, atOnce: 4, visible: 4, opaque: 0, fades: 0 });
    const shown = seen.findIndex((s) => !s.hold);
    assert.ok(shown >= 1 && shown <= 2, `shown after ${shown} frames`);
    assert.deepEqual(seen[shown], { hold: false, atOnce: 4, visible: 4, opaque: 4, fades: 0 });
  });
});
