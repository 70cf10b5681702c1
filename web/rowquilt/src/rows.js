// Row geometry without the DOM, so that it can be measured and tested on its own.
//
// r: aspect ratios (width / height, finite and above 0) of the entries, in layout order;
//    n: how many of them.
// o: width (available width, above 0), rowHeight (above 0), maxRowHeight (0 for none; the
//    caller has already raised it to rowHeight), margins (0 or more), x and y (where the first
//    row starts), rows (rows closed above it, 0 when left out), lastRow, final (false while
//    later entries are still unknown) and, optionally, lookAhead (complete rows chosen after a
//    row before it closes; LOOK_AHEAD when left out).
// out: arrays left, top, width, height, filled for every placed entry.
//
// Every row but a last one that does not fill the width spans the width exactly. Its height is
// the justified one, or maxRowHeight when that is lower: the entries then keep their justified
// widths and the caller crops the images. The breaks are those that minimise the sum of
// rowCost over the rows, found as a shortest path over the possible breaks.
//
// Rows are decided in windows, each starting at the first open entry and holding lookAhead
// rows more at rowHeight than it closes: the best breaks of the window are searched, and the
// rows of the best path close but for the last lookAhead ones. A window closes as many rows as
// stand above it, at least FIRST_ROWS and at most MOST_ROWS, so that the first rows show early
// and later entries are seldom searched twice. The windows depend only on the entries and the
// rows above them, so the result does not depend on how many entries were known at each call,
// and closed rows never move when entries are added. Once final, the rest is laid out in one
// search and every row is placed; all of them but the last count as closed.
//
// Returns closed (entries in closed rows), rows (rows closed, those above included), placed
// (entries with a position), y (top of the first row not closed) and end (top of the row
// after the last placed one, so that the laid-out height is end - margins).
export var LOOK_AHEAD = 4;
// Rows closed by the first window, and by any window at most.
var FIRST_ROWS = 12, MOST_ROWS = 48;
// Rows lower than this share of the wanted height are never worth it and never made, except
// of one entry, which always makes a row; the scan for an open row stops where they begin.
export var LOWEST = 1 / 3;

// Relative distance of a row's justified height from the wanted one, squared so that one
// row far off costs more than several slightly off. A row above the cap loses part of its
// images, so it costs much more than its distance alone.
export function rowCost(h, h0, cap) {
  var d = (h - h0) / h0;
  d *= d;
  return cap && h > cap ? 4 * d + 1 : d;
}

// Scratch lists of the searches, indexed from the first break of a search; they grow as
// needed and are kept between calls. Plain arrays of numbers: in the browser they are read
// at least as fast as typed ones. Those of sums and costs start out filled with a fraction,
// so that the engine keeps them as arrays of fractions from the first write on.
var size = 0, best, from, acc, stack, up, down;
function room(n) {
  if (n < size) return;
  size = Math.max(2 * size, n + 64);
  best = new Array(size).fill(0.5);
  acc = new Array(size).fill(0.5);
  from = new Array(size).fill(0);
  stack = new Array(size).fill(0);
  up = new Array(size).fill(0);
  down = new Array(size).fill(0);
}

// Shortest paths from the break s to the breaks after it, in best and from (indexed from s),
// up to the break j1 or the end of the window of width span at the wanted height, whichever
// comes first; gives the window's end, or -1 when it reached j1 first. Sums of ratios are kept
// from s, so that they do not depend on the caller.
//
// Every start that can give a break a cheaper path is tried, and only those. The row from c,
// the last start whose row is at least as wide as the gallery at the wanted height, comes
// first. Starts after c give higher rows the further they are, and starts before it lower
// ones, so on either side a row costs more the further its start lies from c; a side is
// left as soon as its next row, added to the cheapest path to any start still on that side,
// can no longer beat the best found. The cheapest paths come from two lists kept in order of
// cost. Ahead of c (up) it holds, from each start on, the one of least cost, so that the
// bound follows the walk. Behind c (down) a start whose path costs no less than that of a
// later start behind c never wins again: every row from it is lower than the row from the
// later one, now and at every later break, since both stay behind c. So only cheaper ones
// stay, each cheaper than those after it, and the walk goes through them alone. A start whose
// row is too low is dropped from down for good, since later rows from it are lower still.
// Most breaks try three or four rows; rowCost is written out, its division as a product.
function relax(r, s, j1, o, span) {
  var W = o.width, h0 = o.rowHeight, m = o.margins, cap = o.maxRowHeight || Infinity, low = h0 * LOWEST, u = 1 / h0;
  var B = best, F = from, A = acc, U = up, D = down, n = j1 - s, c = 0, uh = 0, ut = 0, dh = 0, dt = 0;
  var i, k, J, h, v, d, b, f, P, w;
  A[0] = B[0] = 0;
  // The window ends with the entry that makes its width at the wanted height reach span.
  for (J = 1; J <= n && A[J - 1] * h0 + m * (J - 1) < span; J++) {
    P = A[J] = A[J - 1] + r[s + J - 1];
    // The break before J is a start from now on, ahead of c until c passes it.
    if (J > 1) {
      while (ut > uh && B[U[ut - 1]] >= B[J - 1]) ut--;
      U[ut++] = J - 1;
    }
    // w + m * i is the width a row of the entries i..J-1 leaves to its images; c moves on to
    // the last start whose row is at least as wide as that at the wanted height, and the
    // starts it passes go behind it.
    w = W - m * (J - 1);
    while (c < J - 1 && w + m * (c + 1) <= h0 * (P - A[c + 1])) {
      while (dt > dh && B[D[dt - 1]] >= B[c]) dt--;
      D[dt++] = c++;
    }
    while (uh < ut && U[uh] <= c) uh++;
    while (dh < dt && w + m * D[dh] < low * (P - A[D[dh]])) dh++;
    h = (w + m * c) / (P - A[c]);
    d = h * u - 1;
    if (h < low && c < J - 1) {
      b = Infinity;
      dh = dt;
    } else b = B[c] + (h > cap ? 4 * d * d + 1 : d * d);
    f = c;
    for (i = c + 1, k = uh; i < J; i++) {
      while (U[k] < i) k++;
      h = (w + m * i) / (P - A[i]);
      d = h * u - 1;
      d = h > cap ? 4 * d * d + 1 : d * d;
      if (d + B[U[k]] >= b) break;
      if ((v = B[i] + d) < b) {
        b = v;
        f = i;
      }
    }
    for (k = dt - 1; k >= dh; k--) {
      i = D[k];
      h = (w + m * i) / (P - A[i]);
      d = h * u - 1;
      d *= d;
      if (d + B[D[dh]] >= b) break;
      if ((v = B[i] + d) < b) {
        b = v;
        f = i;
      }
    }
    B[J] = b;
    F[J] = f + s;
  }
  return A[J - 1] * h0 + m * (J - 1) < span ? -1 : s + J - 1;
}

// The best start of a row that holds the entries up to e-1 and may still take later ones,
// given the best paths from t: such a row costs nothing while it is higher than wanted (more
// entries can bring it down), and at least its cost when it is already lower. Starts from
// `first` on are taken (t itself only for the last row of all).
function openStart(r, t, e, o, first) {
  var W = o.width, h0 = o.rowHeight, m = o.margins, low = h0 * LOWEST;
  var top = Infinity, pick = e, S = 0, h, i, c;
  for (i = e - 1; i >= first; i--) {
    S += r[i];
    h = (W - m * (e - i - 1)) / S;
    if (h < low && i < e - 1) break;
    c = best[i - t] + (h > h0 ? 0 : rowCost(h, h0, o.maxRowHeight));
    if (c < top) {
      top = c;
      pick = i;
    }
  }
  return pick;
}

// The breaks of the best path from t to the break p into stack, the last first; gives how many.
function pathTo(t, p) {
  var k = 0;
  for (; p > t; p = from[p - t]) stack[k++] = p;
  return k;
}

// Places below res.y, counting them, the rows of the path in stack from t up to its break j
// (of k breaks).
function placePath(r, t, k, j, o, out, res) {
  var p = t;
  res.rows += k - j;
  for (; k-- > j; p = stack[k]) res.y = placeRow(r, p, stack[k], acc[stack[k] - t] - acc[p - t], res.y, 'justify', o, out);
}

export function buildRows(r, n, o, out) {
  var W = o.width, h0 = o.rowHeight, m = o.margins, look = o.lookAhead == null ? LOOK_AHEAD : o.lookAhead;
  var res = { closed: 0, rows: o.rows || 0, placed: 0, y: o.y, end: 0 }, t = 0, e, sum, span, j, k, mode, last;
  room(n + 1);
  for (;;) {
    span = (look + Math.min(MOST_ROWS, Math.max(FIRST_ROWS, res.rows))) * (W + m);
    e = relax(r, t, n, o, span);
    if (e < 0) break;
    // The best path to an open row, its last `look` rows left open.
    k = pathTo(t, openStart(r, t, e, o, t + 1));
    j = Math.min(look, k - 1);
    placePath(r, t, k, j, o, out, res);
    t = stack[j];
  }
  res.closed = res.placed = t;
  res.end = res.y;
  if (o.final && n > t) {
    last = o.lastRow === 'justify' ? from[n - t] : openStart(r, t, n, o, t);
    placePath(r, t, pathTo(t, last), 0, o, out, res);
    res.closed = last;
    res.end = res.y;
    // A last row that already fills the width at the wanted height is a full row like any other.
    for (sum = 0, k = last; k < n; k++) sum += r[k];
    mode = sum * h0 + m * (n - last - 1) >= W ? 'justify' : o.lastRow;
    if (mode !== 'hide') {
      res.end = placeRow(r, last, n, sum, res.y, mode, o, out);
      res.placed = n;
    } else res.placed = last;
  }
  return res;
}

// Places the entries a..b-1, whose ratios add up to S, as a row at y; gives the next row's top.
function placeRow(r, a, b, S, y, mode, o, out) {
  var W = o.width, m = o.margins, cap = o.maxRowHeight, h = o.rowHeight, x = 0, H, i, left, right, total;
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
