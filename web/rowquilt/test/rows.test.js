import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildRows } from '../src/rows.js';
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
  const { rowHeight, margins, lastRow } = resolve(o);
  const boxes = [], calls = [];
  let open = 0, y = margins, rows = 0;
  for (const [n, final] of known) {
    const out = { left: [], top: [], width: [], height: [] };
    const res = buildRows(r.slice(open, n), n - open, { width: width - 2 * margins, rowHeight, margins, x: margins, y, rows, lastRow, final, maxRowHeight: 0 }, out);
    for (let i = 0; i < res.placed; i++) boxes[open + i] = [out.left[i], out.top[i], out.width[i], out.height[i]];
    boxes.length = open + res.placed;
    calls.push({ closed: open + res.closed, boxes: boxes.slice() });
    open += res.next;
    y = res.y;
    rows = res.rows;
  }
  return calls;
}

test('closed rows keep their boxes while sizes arrive in any order and when entries are appended', () => {
  const r = ratios(400, 3);
  for (const width of [360, 800, 1200]) {
    const whole = progressive(r, width, [[400, true]])[0];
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
    const calls = progressive(r, width, known);
    for (const c of calls) assert.deepEqual(c.boxes.slice(0, c.closed), whole.boxes.slice(0, c.closed), `${width} px, ${c.closed} closed`);
    assert.ok(calls[calls.length - 2].closed > 200, 'rows close while sizes arrive');
    assert.deepEqual(calls[calls.length - 1].boxes, whole.boxes, 'the same result as all at once');
    // Appending after a final layout moves nothing above its last row.
    for (const k of [1, 10, 100]) {
      const [first, then] = progressive(r, width, [[300, true], [300 + k, true]]);
      assert.deepEqual(then.boxes.slice(0, first.closed), first.boxes.slice(0, first.closed), `${width} px, ${k} appended`);
      assert.ok(then.closed >= first.closed);
    }
  }
});

test('with later sizes missing the open row stays unplaced and closed rows are final', () => {
  const r = ratios(100, 7);
  const partial = run(r.slice(0, 60), 800, {}, false);
  const whole = run(r, 800);
  assert.ok(partial.res.closed > 0 && partial.res.closed < 60);
  assert.equal(partial.res.placed, partial.res.closed);
  assert.deepEqual(partial.boxes, whole.boxes.slice(0, partial.res.closed));
  assert.equal(whole.boxes[partial.res.next].top, partial.res.y, 'the next search starts where it said');
  assert.ok(partial.res.next <= partial.res.closed);
});

test('windows grow with the rows above them, from 12 rows to at most 48', () => {
  // Squares, ten to a row at the wanted height. A window holds four rows more than it closes,
  // and its last row still takes entries: a window of 16 rows closes 11, one of 52 closes 47.
  const closed = (known, above) => {
    const res = buildRows(new Array(known).fill(1), known, { width: 1000, rowHeight: 100, maxRowHeight: 0, margins: 0, x: 0, y: 0, rows: above, lastRow: 'nojustify', final: false },
      { left: [], top: [], width: [], height: [] });
    return [res.closed, res.rows - above];
  };
  for (const [known, above, rows] of [[159, 0, 0], [160, 0, 11], [280, 12, 11], [519, 48, 0], [520, 48, 47], [520, 100, 47]])
    assert.deepEqual(closed(known, above), [rows * 10, rows], `${known} known, ${above} rows above`);
});

test('no entries and tiny widths give sane results', () => {
  const empty = run([], 500);
  assert.deepEqual([empty.res.placed, empty.res.end], [0, 1]);
  const narrow = run([1, 1, 1], 3, { margins: 0, border: 0 });
  assert.deepEqual(narrow.boxes.map((b) => [b.left, b.right]), [[0, 3], [0, 3], [0, 3]]);
});
