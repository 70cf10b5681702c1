// Row geometry without the DOM, so that it can be measured and tested on its own.
//
// r: aspect ratios (width / height, finite and above 0) of the entries, in layout order;
//    n: how many of them.
// o: width (available width, above 0), rowHeight (above 0), maxRowHeight (0 for none; the
//    caller has already raised it to rowHeight), margins (0 or more), x and y (where the first
//    row starts), lastRow, final (false while later entries are still unknown) and, optionally,
//    lookAhead (complete rows chosen after a row before it closes; LOOK_AHEAD when left out).
// out: arrays left, top, width, height, filled for every placed entry.
//
// Every row but a last one that does not fill the width spans the width exactly. Its height is
// the justified one, or maxRowHeight when that is lower: the entries then keep their justified
// widths and the caller crops the images. The breaks are those that minimise the sum of
// rowCost over the rows, found as a shortest path over the possible breaks.
//
// Rows are decided in windows of lookAhead + COMMIT_ROWS rows at rowHeight, each starting at
// the first open entry: the best breaks of the window are searched, and the rows of the best
// path close but for the last lookAhead ones. The windows depend only on the entries, so
// the result does not depend on how many entries were known at each call, and closed rows
// never move when entries are added. Once final, the rest is laid out in one search and
// every row is placed; all of them but the last count as closed.
//
// Returns closed (entries in closed rows), placed (entries with a position), y (top of the
// first row not closed) and end (top of the row after the last placed one, so that the
// laid-out height is end - margins).
export var LOOK_AHEAD = 4;
// Rows at the wanted height that a window holds besides its look-ahead: more close per
// search, fewer are searched twice.
var COMMIT_ROWS = 12;
// Rows lower than this share of the wanted height are never worth it, and leaving them out
// bounds the entries of a row, which keeps the search linear. One entry always makes a row.
export var LOWEST = 1 / 3;

// Relative distance of a row's justified height from the wanted one, squared so that one
// row far off costs more than several slightly off. A row above the cap loses part of its
// images, so it costs much more than its distance alone.
export function rowCost(h, h0, cap) {
  var d = (h - h0) / h0;
  d *= d;
  return cap && h > cap ? 4 * d + 1 : d;
}

// Scratch lists of the searches, indexed from the first break of a search: typed, so that
// the hot loop reads plain numbers; they grow as needed and are kept between calls.
var size = 0, best, from, acc, queue, stack;
function room(n) {
  if (n < size) return;
  size = Math.max(2 * size, n + 64);
  best = new Float64Array(size);
  acc = new Float64Array(size);
  from = new Int32Array(size);
  queue = new Int32Array(size);
  stack = new Int32Array(size);
}

// Shortest paths from the break s to the breaks j0..j1, in best and from (indexed from s);
// the row that ends at j1 costs nothing when free and it does not fill the width at the
// wanted height. Sums of ratios are kept from s, so that they do not depend on the caller.
// The cost of rowCost is written out here: this loop is the whole price of the search.
function relax(r, s, j0, j1, o, free) {
  var W = o.width, h0 = o.rowHeight, m = o.margins, cap = o.maxRowHeight || Infinity, low = h0 * LOWEST;
  var B = best, F = from, A = acc, Q = queue, n = j1 - s, end = free ? n : -1;
  var c = 0, lo = 0, qa = 0, qb = 0, i, J, h, v, d, rc, b, f, P, least, w, bj;
  for (J = j0 - s; J <= n; J++) A[J] = A[J - 1] + r[s + J - 1];
  for (J = j0 - s; J <= n; J++) {
    b = Infinity;
    f = J - 1;
    P = A[J];
    // w + m * i is the width a row of the entries i..J-1 leaves to its images.
    w = W - m * (J - 1);
    // Row costs grow both ways from the row closest to the wanted height, so each scan stops
    // where a row alone costs more, over the cheapest path to any start it could have, than
    // the best found. Starts run from lo (lower rows are never taken) up; the cheapest path
    // to one of them is kept in a queue of rising costs. c is the last start whose row fills
    // the width at the wanted height. All three only move on as J grows.
    bj = B[J - 1];
    while (qb > qa && B[Q[qb - 1]] >= bj) qb--;
    Q[qb++] = J - 1;
    while (lo < J - 1 && w + m * lo < low * (P - A[lo])) lo++;
    while (Q[qa] < lo) qa++;
    least = B[Q[qa]];
    if (c < lo) c = lo;
    while (c < J - 1 && w + m * (c + 1) <= h0 * (P - A[c + 1])) c++;
    if (w + m * c <= h0 * (P - A[c]))
      // These rows are at most as high as wanted, so never above the cap.
      for (i = c; i >= lo; i--) {
        h = (w + m * i) / (P - A[i]);
        d = (h - h0) / h0;
        rc = d * d;
        v = B[i] + rc;
        if (v < b) {
          b = v;
          f = i;
        } else if (least + rc >= b) break;
      }
    else c = lo - 1;
    for (i = c + 1; i < J; i++) {
      h = (w + m * i) / (P - A[i]);
      d = (h - h0) / h0;
      rc = J === end ? 0 : h > cap ? 4 * d * d + 1 : d * d;
      v = B[i] + rc;
      if (v < b) {
        b = v;
        f = i;
      } else if (least + rc >= b) break;
    }
    if (c < lo) c = lo;
    B[J] = b;
    F[J] = f + s;
  }
}

// The break up to which the rows from t close, given the best paths from t to the breaks up
// to e. Rows that hold entry e-1 or later start at a break of the frontier (a row from there
// can still take entries); the best of those paths, its open end counted as free, is taken,
// and its rows close but for the last `look`, which later entries may still change.
function settle(r, t, e, o, look) {
  var W = o.width, h0 = o.rowHeight, m = o.margins, low = h0 * LOWEST;
  var top = Infinity, pick = e, S = 0, h, i, k, c;
  for (i = e - 1; i > t; i--) {
    S += r[i];
    h = (W - m * (e - i - 1)) / S;
    if (h < low && i < e - 1) break;
    c = best[i - t] + (h > h0 ? 0 : rowCost(h, h0, o.maxRowHeight));
    if (c < top) {
      top = c;
      pick = i;
    }
  }
  for (k = 0, i = pick; i > t; i = from[i - t]) stack[k++] = i;
  return stack[Math.min(look, k - 1)];
}

// Places the rows of the best path from t to the break p; gives the top of the next row.
function placePath(r, t, p, y, o, out) {
  var k = 0;
  for (; p > t; p = from[p - t]) stack[k++] = p;
  for (p = t; k--; p = stack[k]) y = placeRow(r, p, stack[k], y, 'justify', o, out);
  return y;
}

export function buildRows(r, n, o, out) {
  var W = o.width, h0 = o.rowHeight, m = o.margins, look = o.lookAhead == null ? LOOK_AHEAD : o.lookAhead;
  var span = (look + COMMIT_ROWS) * (W + m), y = o.y, t = 0, e, sum, p, k, res, mode, last;
  room(n + 1);
  for (;;) {
    for (e = t, sum = 0; e < n && sum < span; e++) sum += r[e] * h0 + m;
    if (sum < span) break;
    relax(r, t, t + 1, e, o, false);
    p = settle(r, t, e, o, look);
    y = placePath(r, t, p, y, o, out);
    t = p;
  }
  res = { closed: t, placed: t, y: y, end: y };
  if (o.final && n > t) {
    relax(r, t, t + 1, n, o, o.lastRow !== 'justify');
    last = from[n - t];
    y = placePath(r, t, last, y, o, out);
    res.closed = last;
    res.y = y;
    res.end = y;
    // A last row that already fills the width at the wanted height is a full row like any other.
    for (sum = 0, k = last; k < n; k++) sum += r[k] * h0;
    mode = sum + m * (n - last - 1) >= W ? 'justify' : o.lastRow;
    if (mode !== 'hide') {
      res.end = placeRow(r, last, n, y, mode, o, out);
      res.placed = n;
    } else res.placed = last;
  }
  return res;
}

function placeRow(r, a, b, y, mode, o, out) {
  var W = o.width, m = o.margins, cap = o.maxRowHeight, h = o.rowHeight, S = 0, x = 0, H, i, left, right, total;
  for (i = a; i < b; i++) S += r[i];
  if (mode === 'justify') h = (W - m * (b - a - 1)) / S;
  else if (mode === 'center' || mode === 'right') {
    total = Math.round(S * h + m * (b - a - 1));
    x = mode === 'right' ? W - total : Math.round((W - total) / 2);
  }
  // Above the cap a row keeps its justified widths, so that it still spans the width.
  H = Math.round(cap && h > cap ? cap : h);
  // Edges are rounded from the running exact position, not widths one by one, so the
  // rounding error never adds up and a justified row ends exactly on the last pixel.
  for (i = a; i < b; i++) {
    left = Math.round(x);
    x += r[i] * h;
    right = Math.round(x);
    x += m;
    out.left[i] = o.x + left;
    out.top[i] = y;
    out.width[i] = right - left;
    out.height[i] = H;
  }
  return y + H + m;
}
