// Checks the rules every layout must keep, on boxes in entry order ({left, top, right,
// bottom, ratio}); used both on the geometry's output and on what the browser shows.
import assert from 'node:assert/strict';

export function resolve(o = {}) {
  const rowHeight = o.rowHeight ?? 120;
  const margins = o.margins ?? 1;
  const border = o.border == null || o.border === -1 ? margins : o.border;
  let cap = Infinity;
  const mx = o.maxRowHeight;
  if (typeof mx == 'number') cap = mx;
  else if (typeof mx == 'string' && mx !== 'false') cap = mx.endsWith('%') ? (rowHeight * parseFloat(mx)) / 100 : parseFloat(mx);
  return { rowHeight, margins, border, cap: Math.max(cap, rowHeight), lastRow: o.lastRow ?? 'nojustify' };
}

// Splits into rows and checks order, spacing, widths and heights; gives the rows.
export function checkRows(boxes, width, o, { final = true, lastRowFull = false } = {}) {
  const { rowHeight, margins, border, cap, lastRow } = resolve(o);
  const inner = width - 2 * border;
  const rows = [];
  for (const b of boxes) {
    const row = rows[rows.length - 1];
    if (row && b.top === row[0].top) row.push(b);
    else rows.push([b]);
  }
  let top = border;
  rows.forEach((row, k) => {
    const where = `row ${k} (of ${rows.length})`;
    const left = row[0].left, right = row[row.length - 1].right, height = row[0].bottom - row[0].top;
    assert.equal(row[0].top, top, `${where} starts ${margins} below the previous one`);
    for (let j = 0; j < row.length; j++) {
      assert.equal(row[j].bottom - row[j].top, height, `${where}: one height`);
      assert.ok(row[j].right > row[j].left, `${where}: entry ${j} has a width`);
      if (j) assert.equal(row[j].left - row[j - 1].right, margins, `${where}: gap ${j}`);
    }
    const last = k == rows.length - 1 && final;
    const full = right === width - border && left === border;
    const alone = row.length == 1 && row[0].ratio * rowHeight > inner;
    assert.ok(right <= width - border, `${where} ends inside the border (${right} > ${width - border})`);
    assert.ok(left >= border, `${where} starts inside the border`);
    if (alone) assert.ok(full, `${where}: an entry too wide alone is scaled to the width`);
    else if (!last || lastRow == 'justify' || lastRowFull || full) {
      assert.ok(full, `${where} spans the width (${left}..${right} of ${border}..${width - border})`);
      assert.ok(height <= Math.round(cap), `${where}: height ${height} <= cap ${cap}`);
      if (row.length > 1) assert.ok(height >= Math.floor(rowHeight / 3), `${where}: height ${height} not far below ${rowHeight}`);
    } else {
      assert.equal(height, Math.round(rowHeight), `${where}: the last row keeps rowHeight`);
      if (lastRow == 'nojustify') assert.equal(left, border, 'last row aligned left');
      if (lastRow == 'right') assert.equal(right, width - border, 'last row aligned right');
      if (lastRow == 'center') assert.ok(Math.abs(left - border - (width - border - right)) <= 1, 'last row centred');
    }
    top = row[0].bottom + margins;
  });
  return rows;
}
