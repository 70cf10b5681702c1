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

test('an entry wider than the row stands alone, scaled down to the width', () => {
  const { boxes } = run([1, 20, 1, 1], 500, { rowHeight: 100, maxRowHeight: 100, margins: 5, border: 0 });
  assert.deepEqual(boxes.map((b) => b.top), [0, 105, 135, 135]);
  assert.deepEqual([boxes[1].left, boxes[1].right, boxes[1].bottom], [0, 500, 130]);
});

test('last-row modes', () => {
  // Two full rows, then a last row of one entry that does not fill 600 px at 100 px.
  const r = [2, 2, 1.8, 2, 2, 1.8, 1];
  const o = { rowHeight: 100, margins: 10, border: 0 };
  const last = (lastRow, extra = {}) => run(r, 600, { ...o, lastRow, ...extra }).boxes.slice(6);
  assert.deepEqual(last('nojustify').map((b) => [b.left, b.right, b.bottom - b.top]), [[0, 100, 100]]);
  assert.deepEqual(last('right').map((b) => [b.left, b.right]), [[500, 600]]);
  assert.deepEqual(last('center').map((b) => [b.left, b.right]), [[250, 350]]);
  assert.deepEqual(last('justify').map((b) => [b.left, b.right, b.bottom - b.top]), [[0, 600, 600]]);
  assert.deepEqual(last('justify', { maxRowHeight: 150 }).map((b) => [b.left, b.right, b.bottom - b.top]), [[0, 150, 150]]);
  const hidden = run(r, 600, { ...o, lastRow: 'hide' });
  assert.equal(hidden.boxes.length, 6);
  assert.equal(hidden.res.end - 10, hidden.boxes[5].bottom, 'hidden entries take no height');
  // A last row that already fills the width is a full row, whatever the mode.
  const full = run([1, 1, 1], 320, { rowHeight: 100, margins: 10, border: 0, lastRow: 'hide' });
  assert.deepEqual(full.boxes.map((b) => b.right), [100, 210, 320]);
});

test('with later sizes missing the open row stays unplaced and closed rows are final', () => {
  const r = ratios(100, 7);
  const partial = run(r.slice(0, 60), 800, {}, false);
  const whole = run(r, 800);
  assert.ok(partial.res.closed > 0 && partial.res.closed < 60);
  assert.equal(partial.res.placed, partial.res.closed);
  assert.deepEqual(partial.boxes, whole.boxes.slice(0, partial.res.closed));
  assert.equal(whole.boxes[partial.res.closed].top, partial.res.y, 'the open row starts where it said');
});

test('no entries and tiny widths give sane results', () => {
  const empty = run([], 500);
  assert.deepEqual([empty.res.placed, empty.res.end], [0, 1]);
  const narrow = run([1, 1, 1], 3, { margins: 0, border: 0 });
  assert.deepEqual(narrow.boxes.map((b) => [b.left, b.right]), [[0, 3], [0, 3], [0, 3]]);
});
