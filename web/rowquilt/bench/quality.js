// How close the rows come to the wanted height, against the best breaks for the same score
// found over the whole gallery at once, with no look-ahead limit.
import { buildRows, rowCost, LOWEST } from '../src/rows.js';

export const SETS = {
  'mixed photos': (u) => (u() < 0.05 ? 2.5 + u() * 0.5 : 0.66 + u() * 0.84),
  portraits: (u) => 0.66 + u() * 0.14,
  landscapes: (u) => 1.33 + u() * 0.45
};

export function ratios(set, n, seed) {
  const u = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  return Array.from({ length: n }, () => SETS[set](u));
}

// Every break is open to every row: the whole gallery is one shortest path, each row's cost
// computed from scratch. Only the last row is free when it does not fill the width, as in the
// plugin's final layout with lastRow 'nojustify'.
export function wholeGalleryRows(r, o) {
  const n = r.length, { width: W, rowHeight: h0, margins: m, maxRowHeight: cap } = o;
  const best = new Float64Array(n + 1).fill(Infinity), from = new Int32Array(n + 1);
  best[0] = 0;
  for (let j = 1; j <= n; j++)
    for (let i = 0; i < j; i++) {
      let S = 0;
      for (let k = i; k < j; k++) S += r[k];
      const h = (W - m * (j - i - 1)) / S;
      if (h <= 0 || (h < h0 * LOWEST && j - i > 1)) continue;
      const c = best[i] + (j === n && h > h0 ? 0 : rowCost(h, h0, cap));
      if (c < best[j]) {
        best[j] = c;
        from[j] = i;
      }
    }
  const rows = [];
  for (let j = n; j > 0; j = from[j]) {
    const i = from[j];
    let S = 0;
    for (let k = i; k < j; k++) S += r[k];
    const h = (W - m * (j - i - 1)) / S;
    rows.push({ height: Math.round(cap && h > cap ? cap : h), full: true, last: j === n && h > h0 });
  }
  return rows.reverse();
}

// The plugin's rows, read back from its boxes.
export function pluginRows(r, o, lookAhead) {
  const out = { left: [], top: [], width: [], height: [] };
  buildRows(r, r.length, { ...o, x: 0, y: 0, lastRow: 'nojustify', final: true, lookAhead }, out);
  const rows = [];
  for (let i = 0; i < r.length; i++) {
    const row = rows[rows.length - 1];
    if (row && row.top === out.top[i]) row.right = out.left[i] + out.width[i];
    else rows.push({ top: out.top[i], left: out.left[i], right: out.left[i] + out.width[i], height: out.height[i] });
  }
  return rows.map((row, k) => ({
    height: row.height,
    full: row.left === 0 && row.right === o.width,
    last: k === rows.length - 1 && row.right !== o.width
  }));
}

// Full rows only: the last row is left out when it does not fill the width.
export function score(rows, h0) {
  const full = rows.filter((row) => !row.last);
  const dev = full.map((row) => Math.abs(row.height - h0) / h0);
  return {
    mean: dev.reduce((a, b) => a + b, 0) / full.length,
    worst: Math.max(...full.map((row) => row.height / h0)),
    above: full.filter((row) => row.height > 1.5 * h0).length / full.length,
    below: full.filter((row) => row.height < 0.75 * h0).length / full.length,
    filled: full.filter((row) => row.full).length / full.length
  };
}

export function qualityCells({ n = 1000, seed = 12345, lookAhead } = {}) {
  const cells = [];
  for (const set of Object.keys(SETS)) {
    const r = ratios(set, n, seed);
    for (const cap of [0, 300])
      for (const width of [1200, 800, 360]) {
        const o = { width: width - 12, rowHeight: 200, margins: 6, maxRowHeight: cap };
        cells.push({ set, width, cap, ours: score(pluginRows(r, o, lookAhead), 200), base: score(wholeGalleryRows(r, o), 200) });
      }
  }
  return cells;
}

// What a capped row cuts off its pictures: a row that stands at the cap instead of its
// justified height keeps its widths, so each picture loses 1 - cap / height of its height.
// Galleries as a phone, a tablet and a desktop show them after Load More: pages of 15 entries,
// each laid out by norewind after the rows kept closed, the last row left open for the next.
export const CROP_WIDTHS = [343, 375, 768, 1200];
export const CROP_HEIGHTS = [[200, 250], [160, 240], [240, 300]];

export function grownRows(r, width, rowHeight, cap, page = 15) {
  const m = 6, out = { left: [], top: [], width: [], height: [] };
  let open = 0, y = m, rows = 0;
  for (let n = Math.min(page, r.length); ; n = Math.min(n + page, r.length)) {
    const part = { left: [], top: [], width: [], height: [] };
    const res = buildRows(r.slice(open, n), n - open, { width: width - 2 * m, rowHeight, maxRowHeight: cap, margins: m, x: m, y, rows, lastRow: 'nojustify', final: true }, part);
    for (let i = 0; i < res.placed; i++) for (const k in out) out[k][open + i] = part[k][i];
    open += res.closed;
    y = res.y;
    rows = res.rows;
    if (n === r.length) return out;
  }
}

// The largest share of a picture's height or width that its box cuts off.
export function worstCrop(r, boxes) {
  let worst = 0;
  for (let i = 0; i < r.length; i++) {
    const box = boxes.width[i] / boxes.height[i];
    worst = Math.max(worst, 1 - box / r[i], 1 - r[i] / box);
  }
  return worst;
}

export function cropCells({ seeds = [1, 2, 3, 4], n = 150 } = {}) {
  const cells = [];
  for (const width of CROP_WIDTHS)
    for (const [rowHeight, cap] of CROP_HEIGHTS)
      for (const seed of seeds) {
        const r = ratios('mixed photos', n, seed);
        cells.push({ width, rowHeight, cap, seed, crop: worstCrop(r, grownRows(r, width, rowHeight, cap)) });
      }
  return cells;
}

// Sizes arriving in order, `step` at a time, as the plugin sees them while images load: when
// the first row shows, how many rows of the final layout have all their sizes known but are
// not shown yet (at worst), and how close the rows come to the wanted height against those
// of the same sizes known at once.
export function arrivalCells({ n = 1000, seed = 12345, step = 5 } = {}) {
  const cells = [];
  for (const width of [1200, 800, 360]) {
    const r = ratios('mixed photos', n, seed), m = 6, o = { width: width - 2 * m, rowHeight: 200, maxRowHeight: 0, margins: m, x: m, lastRow: 'nojustify' };
    const out = { left: [], top: [], width: [], height: [] };
    let open = 0, y = m, rows = 0, first = 0, hidden = 0;
    const shown = [];
    for (let k = step; ; k = Math.min(n, k + step)) {
      const part = { left: [], top: [], width: [], height: [] };
      const res = buildRows(r.slice(open, k), k - open, { ...o, y, rows, final: k === n }, part);
      for (let i = 0; i < res.placed; i++) for (const f in out) out[f][open + i] = part[f][i];
      open += res.closed;
      y = res.y;
      rows = res.rows;
      shown.push([k, open]);
      if (!first && open) first = k;
      if (k === n) break;
    }
    // Rows of the final layout, by their first entries.
    const starts = [];
    for (let i = 0; i < n; i++) if (!i || out.top[i] !== out.top[i - 1]) starts.push(i);
    starts.push(n);
    for (const [k, s] of shown) {
      let h = 0;
      for (let j = 0; j + 1 < starts.length; j++) if (starts[j] >= s && starts[j + 1] <= k) h++;
      hidden = Math.max(hidden, h);
    }
    const rowsOf = (boxes) => starts.slice(0, -1).map((s, j) => ({ height: boxes.height[s], full: true, last: j === starts.length - 2 && boxes.left[n - 1] + boxes.width[n - 1] !== width - m }));
    const known = pluginRows(r, { width: width - 2 * m, rowHeight: 200, margins: m, maxRowHeight: 0 });
    cells.push({ width, first, hidden, arrived: score(rowsOf(out), 200), known: score(known, 200) });
  }
  return cells;
}
