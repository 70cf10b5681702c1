import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildRows, rowCost, LOWEST } from '../src/rows.js';
import { checkRows, resolve } from './check.js';

function run(ratios, width, o = {}, final = true) {
  const { rowHeight, margins, border, cap, lastRow } = resolve(o);
  const out = { left: [], top: [], width: [], height: [] };
  const res = buildRows(ratios, ratios.length, {
    width: width - 2 * border, rowHeight, margins, x: border, y: border, lastRow, final,
    maxRowHeight: cap === Infinity ? 0 : cap
  }, out);
  const boxes = [];
  for (let i = 0; i < res.placed; i++)
    boxes.push({ left: out.left[i], top: out.top[i], right: out.left[i] + out.width[i], bottom: out.top[i] + out.height[i], ratio: ratios[i] });
  return { res, boxes };
}

// A fixed pseudo-random sequence, so that a failure can be repeated.
function ratios(n, seed) {
  const r = [];
  for (let i = 0; i < n; i++) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    r.push(0.3 + (seed / 2147483648) * 3);
  }
  return r;
}

test('rows fill the width exactly and keep their rules over many widths and options', () => {
  const cases = [
    {},
    { rowHeight: 200, margins: 0, border: 0 },
    { rowHeight: 90, margins: 7, border: 13 },
    { rowHeight: 150, margins: 3, maxRowHeight: 160 },
    { rowHeight: 100, margins: 2, maxRowHeight: '150%', lastRow: 'justify' },
    { rowHeight: 80, margins: 1.5, lastRow: 'center' },
    { rowHeight: 130, margins: 4, lastRow: 'right' }
  ];
  for (const o of cases)
    for (const width of [173, 640, 999, 1000, 1601]) {
      const r = ratios(257, width);
      const { boxes } = run(r, width, o);
      assert.equal(boxes.length, r.length, 'every entry placed');
      if (Number.isInteger(o.margins ?? 1)) checkRows(boxes, width, o);
    }
});

test('an entry wider than the row stands alone, scaled down; a row above the cap spans the width at the cap', () => {
  const { boxes } = run([1, 20, 1, 1], 500, { rowHeight: 100, maxRowHeight: 100, margins: 5, border: 0 });
  assert.deepEqual(boxes.map((b) => [b.left, b.top, b.right, b.bottom]), [[0, 0, 500, 100], [0, 105, 500, 130], [0, 135, 100, 235], [105, 135, 205, 235]]);
  // Two squares have no other row to join, and at 410 px they would stand 200 high.
  const capped = run([1, 1, 20], 410, { rowHeight: 100, maxRowHeight: 150, margins: 10, border: 0 }).boxes;
  assert.deepEqual(capped.slice(0, 2).map((b) => [b.left, b.right, b.bottom - b.top]), [[0, 200, 150], [210, 410, 150]]);
});

test('last-row modes', () => {
  // Two full rows of two, then one entry that does not fill 600 px at 100 px.
  const r = [3, 3, 3, 3, 1];
  const o = { rowHeight: 100, margins: 10, border: 0 };
  const last = (lastRow, extra = {}) => run(r, 600, { ...o, lastRow, ...extra }).boxes.slice(4);
  for (const [lastRow, box] of [['nojustify', [0, 100, 100]], ['right', [500, 600, 100]], ['center', [250, 350, 100]]])
    assert.deepEqual(last(lastRow).map((b) => [b.left, b.right, b.bottom - b.top]), [box], lastRow);
  // Justified, a lone last entry would stand 600 high: it joins the row before instead.
  const justified = run(r, 600, { ...o, lastRow: 'justify' }).boxes;
  assert.deepEqual(justified.slice(2).map((b) => [b.top, b.right, b.bottom - b.top]), [[108, 249, 83], [108, 507, 83], [108, 600, 83]]);
  // Alone, a justified last row above the cap stands at the cap across the width.
  assert.deepEqual(run([1], 600, { ...o, lastRow: 'justify', maxRowHeight: 150 }).boxes.map((b) => [b.left, b.right, b.bottom]), [[0, 600, 150]]);
  const hidden = run(r, 600, { ...o, lastRow: 'hide' });
  assert.equal(hidden.boxes.length, 4);
  assert.equal(hidden.res.end - 10, hidden.boxes[3].bottom, 'hidden entries take no height');
  // A last row that already fills the width is a full row, whatever the mode.
  const full = run([1, 1, 1], 320, { rowHeight: 100, margins: 10, border: 0, lastRow: 'hide' });
  assert.deepEqual(full.boxes.map((b) => b.right), [100, 210, 320]);
});

// Lays the entries out as the plugin does: each call starts at the first open entry, below
// the rows closed so far, with the entries known by then; gives every call's boxes.
function progressive(r, width, known, o = {}) {
  const { rowHeight, margins, lastRow, cap } = resolve(o);
  const boxes = [], calls = [];
  let open = 0, y = margins, rows = 0;
  for (const [n, final] of known) {
    const out = { left: [], top: [], width: [], height: [] };
    const res = buildRows(r.slice(open, n), n - open, { width: width - 2 * margins, rowHeight, margins, x: margins, y, rows, lastRow, final, maxRowHeight: cap === Infinity ? 0 : cap }, out);
    for (let i = 0; i < res.placed; i++) boxes[open + i] = [out.left[i], out.top[i], out.width[i], out.height[i]];
    boxes.length = open + res.placed;
    open += res.closed;
    y = res.y;
    rows = res.rows;
    calls.push({ closed: open, y, boxes: boxes.slice() });
  }
  return calls;
}

test('closed rows keep their boxes while sizes arrive in any order and when entries are appended', () => {
  const r = ratios(400, 3);
  for (const width of [360, 800, 1200]) {
    // Sizes arrive in random order; the known entries are those before the first missing one.
    let seed = width, missing = r.map((_, i) => i), arrived = new Set(), known = [];
    while (missing.length) {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      arrived.add(missing.splice(seed % missing.length, 1)[0]);
      let n = 0;
      while (arrived.has(n)) n++;
      if (!known.length || known[known.length - 1][0] !== n) known.push([n, false]);
    }
    known.push([400, true]);
    const calls = progressive(r, width, known), last = calls[calls.length - 1];
    for (const c of calls) assert.deepEqual(c.boxes.slice(0, c.closed), last.boxes.slice(0, c.closed), `${width} px, ${c.closed} closed`);
    assert.ok(calls[calls.length - 2].closed > 300, 'rows close while sizes arrive');
    checkRows(last.boxes.map(([left, top, w, h], i) => ({ left, top, right: left + w, bottom: top + h, ratio: r[i] })), width, {});
    // Appending after a final layout moves nothing above its last row.
    for (const k of [1, 10, 100]) {
      const [first, then] = progressive(r, width, [[300, true], [300 + k, true]]);
      assert.deepEqual(then.boxes.slice(0, first.closed), first.boxes.slice(0, first.closed), `${width} px, ${k} appended`);
      assert.ok(then.closed >= first.closed);
    }
  }
});

test('with later sizes missing a row closes once the four rows after it are known, and stays', () => {
  // Squares, ten to a row at the wanted height: the open row is the last one begun, or the
  // last full one when none is begun, and the four rows before it stay open too.
  const squares = (known) => buildRows(new Array(known).fill(1), known, { width: 1000, rowHeight: 100, maxRowHeight: 0, margins: 0, x: 0, y: 0, lastRow: 'nojustify', final: false },
    { left: [], top: [], width: [], height: [] });
  for (const [known, rows] of [[10, 0], [50, 0], [51, 1], [59, 1], [60, 1], [61, 2], [161, 12], [520, 47]]) {
    const res = squares(known);
    assert.deepEqual([res.closed, res.placed, res.rows, res.y], [rows * 10, rows * 10, rows, rows * 100], `${known} known`);
  }
  // Sizes arriving in order, five at a time: rows of the final layout whose sizes are all known
  // but that do not show yet are at most the four left open, the open row and the rows begun
  // since the last call.
  const r = ratios(400, 9);
  for (const width of [360, 800, 1200]) {
    const known = [];
    for (let n = 5; n < 400; n += 5) known.push([n, false]);
    known.push([400, true]);
    const calls = progressive(r, width, known), final = calls[calls.length - 1].boxes;
    const starts = final.map((b) => b[1]).flatMap((top, i, tops) => (i && top === tops[i - 1] ? [] : [i]));
    let worst = 0;
    calls.forEach((c, k) => {
      worst = Math.max(worst, starts.filter((s, i) => s >= c.closed && (starts[i + 1] ?? 400) <= known[k][0]).length);
    });
    assert.ok(worst <= 6, `${width} px: ${worst} known rows hidden`);
    assert.ok(calls.findIndex((c) => c.closed > 0) < 16, `${width} px: the first row shows early`);
  }
});

test('rows closed while sizes are missing are those of the next calls', () => {
  const r = ratios(100, 7);
  const [partial, whole] = progressive(r, 800, [[60, false], [100, true]]);
  assert.ok(partial.closed > 0 && partial.closed < 60);
  assert.equal(partial.boxes.length, partial.closed, 'the open rows are not placed');
  assert.deepEqual(partial.boxes, whole.boxes.slice(0, partial.closed));
  assert.equal(whole.boxes[partial.closed][1], partial.y, 'the open row starts where it said');
});

// Over every choice of breaks, each tried: the least sum of rowCost (a last row that stands
// higher than wanted costs nothing unless it is justified, and no row of several entries is
// lower than LOWEST of the wanted height), and the least share of a picture's height that some
// capped row must cut off.
function brute(r, { width, rowHeight: h0, margins: m, maxRowHeight: cap, lastRow }) {
  const n = r.length, best = [0], least = [0];
  for (let j = 1; j <= n; j++) {
    best[j] = least[j] = Infinity;
    for (let i = 0, S = 0; i < j; i++, S = 0) {
      for (let k = i; k < j; k++) S += r[k];
      const h = (width - m * (j - i - 1)) / S, free = j === n && lastRow !== 'justify' && h > h0;
      if (h < h0 * LOWEST && j - i > 1) continue;
      best[j] = Math.min(best[j], best[i] + (free ? 0 : rowCost(h, h0, cap)));
      least[j] = Math.min(least[j], Math.max(least[i], free || h <= cap ? 0 : 1 - cap / h));
    }
  }
  return { cost: best[n], least: least[n] };
}
const bruteCost = (r, o) => brute(r, o).cost;

// The same over the rows that buildRows made, read back from their tops: the sum, the largest
// share of a picture's height that a capped row cuts off, and the largest share of a picture's
// height or width that its box cuts off, rounding included.
function layoutCost(r, o) {
  const out = { left: [], top: [], width: [], height: [] };
  buildRows(r, r.length, { ...o, x: 0, y: 0, final: true }, out);
  let cost = 0, cut = 0, crop = 0;
  for (let a = 0, b; a < r.length; a = b) {
    let S = r[a];
    for (b = a + 1; b < r.length && out.top[b] === out.top[a]; b++) S += r[b];
    const h = (o.width - o.margins * (b - a - 1)) / S, free = b === r.length && o.lastRow !== 'justify' && h > o.rowHeight;
    cost += free ? 0 : rowCost(h, o.rowHeight, o.maxRowHeight);
    if (!free && h > o.maxRowHeight) cut = Math.max(cut, 1 - o.maxRowHeight / h);
    for (let i = a; i < b; i++) {
      const box = out.width[i] / out.height[i];
      crop = Math.max(crop, 1 - box / r[i], 1 - r[i] / box);
    }
  }
  return { cost, cut, crop };
}

const SHAPES = [0.5, 0.75, 1, 1.5, 2, 3];
const PHONES = [320, 360, 400].flatMap((width) => [1.25, 1.5].map((cap) => ({ width, rowHeight: 200, maxRowHeight: 200 * cap, margins: 6 })));

test('the rows are the cheapest breaks there are, and crop more than a quarter only where every choice does', () => {
  for (const o of PHONES)
    for (const lastRow of ['nojustify', 'justify']) {
      // With no look-ahead limit the whole sequence is one search.
      const opt = { ...o, lastRow, lookAhead: Infinity };
      for (let len = 1, count = 6; len <= 6; len++, count *= 6)
        for (let code = 0; code < count; code++) {
          const r = [];
          for (let c = code, k = 0; k < len; k++, c = Math.floor(c / 6)) r.push(SHAPES[c % 6]);
          const got = layoutCost(r, opt), want = brute(r, opt);
          if (got.cost > want.cost + 1e-9 || got.cut > Math.max(0.25, want.least))
            assert.fail(`${o.width} px, cap ${o.maxRowHeight}, ${lastRow}, [${r}]: cost ${got.cost} against ${want.cost}, cut ${got.cut} against ${want.least}`);
        }
    }
  // Longer ones, drawn at random, laid out with the look-ahead of every day.
  let seed = 5;
  const u = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  for (let k = 0; k < 3000; k++) {
    const o = { ...PHONES[k % PHONES.length], lastRow: k % 2 ? 'justify' : 'nojustify' };
    const r = Array.from({ length: 7 + Math.floor(u() * 6) }, () => (u() < 0.2 ? 2 + 3 * u() : 0.4 + 1.6 * u()));
    assert.ok(layoutCost(r, o).cost <= bruteCost(r, o) + 1e-9, `${o.width} px, [${r}]`);
  }
});

test('an entry that opens a search shares its row with a panorama after it instead of being cropped', () => {
  for (const first of [0.75, 1, 1.5])
    for (const o of PHONES) {
      const opt = { ...o, lastRow: 'nojustify' }, r = [first, 3, 1, 0.75, 1.5];
      // At the start of a gallery: alone, the first entry would lose 40 % or more.
      const { cost, crop } = layoutCost(r, opt);
      const want = bruteCost(r, opt);
      assert.ok(cost <= want + 1e-9 && crop <= 0.25, `[${r}] at ${o.width} px: cost ${cost} against ${want}, crop ${crop}`);
      // After Load More: the first entry was the open last row of the page before, and the
      // panorama comes with the next page; the new search lays them out as a fresh gallery.
      const page = { rowHeight: 200, margins: 6, maxRowHeight: o.maxRowHeight };
      const [before, after] = progressive([1, 1, ...r], o.width + 12, [[3, true], [7, true]], page);
      const [fresh] = progressive(r, o.width + 12, [[5, true]], page);
      assert.equal(before.closed, 2);
      assert.deepEqual(after.boxes.slice(0, 2), before.boxes.slice(0, 2), 'closed rows stay');
      const dy = after.boxes[2][1] - fresh.boxes[0][1];
      assert.deepEqual(after.boxes.slice(2), fresh.boxes.map(([x, y, w, h]) => [x, y + dy, w, h]), `[${r}] after Load More at ${o.width} px`);
    }
});

test('no entries and tiny widths give sane results', () => {
  const empty = run([], 500);
  assert.deepEqual([empty.res.placed, empty.res.end], [0, 1]);
  const narrow = run([1, 1, 1], 3, { margins: 0, border: 0 });
  assert.deepEqual(narrow.boxes.map((b) => [b.left, b.right]), [[0, 3], [0, 3], [0, 3]]);
});

test('a cap below the wanted height counts as the wanted height', () => {
  const r = ratios(200, 4), o = { width: 700, rowHeight: 100, margins: 4, x: 0, y: 0, lastRow: 'justify', final: true };
  const boxes = (maxRowHeight) => {
    const out = { left: [], top: [], width: [], height: [] };
    buildRows(r, r.length, { ...o, maxRowHeight }, out);
    return out;
  };
  assert.deepEqual(boxes(40), boxes(100));
});
