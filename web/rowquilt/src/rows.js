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
// stand above it, at least FIRST_ROWS and at most MOST_ROWS, so that few entries are searched
// twice. While later entries are unknown, the known ones end the window, so that a row closes
// and shows as soon as lookAhead rows after it are known. A closed row never moves: the next
// call starts at the first open entry. Sizes known at a call are laid out by the windows
// alone, so they come out the same however many calls came before; where sizes arrived one by
// one, the rows closed early keep the breaks chosen then. Once final, the rest is laid out in
// one search and every row is placed, all of them but the last counting as closed.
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
  return cost(h / h0, cap ? cap / h0 : Infinity);
}

// The same, of a height and a cap in units of the wanted height: so the search finds a row's
// cost with one division.
function cost(x, cap) {
  var d = x - 1;
  d *= d;
  return x > cap ? 4 * d + 1 : d;
}

// Scratch lists of the searches, indexed from the first break of a search; they grow as
// needed and are kept between calls. Plain arrays of numbers: in the browser they are read
// at least as fast as typed ones. Those of sums and costs start out filled with a fraction,
// so that the engine keeps them as arrays of fractions from the first write on.
var size = 0, best, from, acc, stack, starts;
var list = (v) => new Array(size).fill(v);
function room(n) {
  if (n < size) return;
  size = Math.max(2 * size, n + 64);
  best = list(0.5);
  acc = list(0.5);
  from = list(0);
  stack = list(0);
  starts = list(0);
}

// The layout's width, wanted height, cap, margins and left edge, set by buildRows for the
// functions below.
var W, H0, CAP, M, X0;

// Shortest paths from the break s to the breaks after it, in best and from (indexed from s),
// up to the break j1 or the end of the window of width span at the wanted height, whichever
// comes first; gives the window's end, or -1 when it reached j1 first. Sums of ratios are kept
// from s, so that they do not depend on the caller.
//
// Every start that can give a break a cheaper path is tried. The search goes out from c, the
// last start whose row is at least as wide as the gallery at the wanted height: starts after
// c give higher rows the further they lie, starts before it lower ones, so on either side a
// row costs more the further its start is from c. A side is left once its row, added to the
// cheapest path to any start whose row is not too low, cannot beat the best found. Those
// starts are kept in a list in order of path cost (a start whose path costs no less than a
// later one's is never the cheapest again), whose first is the cheapest; a start leaves it
// when its row becomes too low, which it then stays. So most breaks try three or four rows.
function relax(r, s, j1, span) {
  var h0 = H0, m = M, cap = CAP ? CAP / h0 : Infinity, low = h0 * LOWEST;
  var B = best, A = acc, Q = starts, n = j1 - s, c = 0, qh = 0, qt = 0, i, J, b, f, v, h, P, w, lo, x;
  A[0] = B[0] = 0;
  // The window ends with the entry that makes its width at the wanted height reach span.
  for (J = 1; J <= n && A[J - 1] * h0 + m * (J - 1) < span; J++) {
    P = A[J] = A[J - 1] + r[s + J - 1];
    // w + m * i is the width a row of the entries i..J-1 leaves to its images.
    w = W - m * (J - 1);
    while (qt > qh && B[Q[qt - 1]] >= B[J - 1]) qt--;
    Q[qt++] = J - 1;
    while (qh < qt - 1 && w + m * Q[qh] < low * (P - A[Q[qh]])) qh++;
    lo = B[Q[qh]];
    while (c < J - 1 && w + m * (c + 1) <= h0 * (P - A[c + 1])) c++;
    // Only a row of one entry may be lower than allowed. When the row from c is too low, so
    // are the rows before it, and the search starts after c.
    b = Infinity;
    i = w + m * c < low * (P - A[c]) && c < J - 1 ? c + 1 : c;
    for (f = i, x = i > c ? -1 : c - 1; i < J; i++) {
      v = cost((w + m * i) / (h0 * (P - A[i])), cap);
      if (v + lo >= b) break;
      if (v + B[i] < b) {
        b = v + B[i];
        f = i;
      }
    }
    for (i = x; i >= 0 && (h = (w + m * i) / (h0 * (P - A[i]))) >= LOWEST; i--) {
      v = cost(h, cap);
      if (v + lo >= b) break;
      if (v + B[i] < b) {
        b = v + B[i];
        f = i;
      }
    }
    B[J] = b;
    from[J] = f + s;
  }
  return A[J - 1] * h0 + m * (J - 1) < span ? -1 : s + J - 1;
}

// The best start of a row that holds the entries up to e-1 and may still take later ones,
// given the best paths from t: such a row costs nothing while it is higher than wanted (more
// entries can bring it down), and at least its cost when it is already lower. Starts from
// `first` on are taken (t itself only for the last row of all).
function openStart(r, t, e, first) {
  var h0 = H0, m = M, low = h0 * LOWEST, cap = CAP ? CAP / h0 : Infinity;
  var top = Infinity, pick = e, S = 0, h, i, c;
  for (i = e - 1; i >= first; i--) {
    S += r[i];
    h = (W - m * (e - i - 1)) / S;
    if (h < low && i < e - 1) break;
    c = best[i - t] + (h > h0 ? 0 : cost(h / h0, cap));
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
function placePath(r, t, k, j, out, res) {
  var p = t;
  res.rows += k - j;
  for (; k-- > j; p = stack[k]) res.y = placeRow(r, p, stack[k], acc[stack[k] - t] - acc[p - t], res.y, 'justify', out);
}

export function buildRows(r, n, o, out) {
  var look = o.lookAhead == null ? LOOK_AHEAD : o.lookAhead;
  var res = { rows: o.rows || 0, y: o.y }, t = 0, e, sum, span, j, k, mode, last;
  W = o.width;
  H0 = o.rowHeight;
  CAP = o.maxRowHeight;
  M = o.margins;
  X0 = o.x;
  room(n + 1);
  for (;;) {
    span = (look + Math.min(MOST_ROWS, Math.max(FIRST_ROWS, res.rows))) * (W + M);
    e = relax(r, t, n, span);
    if (e < 0 && o.final) break;
    // The best path to an open row, its last `look` rows left open. While later sizes are
    // missing, the known entries end the window, so that a row shows as soon as the rows
    // after it are known.
    k = pathTo(t, openStart(r, t, e < 0 ? n : e, t + 1));
    j = e < 0 ? look : Math.min(look, k - 1);
    if (k > j) {
      placePath(r, t, k, j, out, res);
      t = stack[j];
    }
    if (e < 0) break;
  }
  res.closed = res.placed = t;
  res.end = res.y;
  if (o.final && n > t) {
    last = o.lastRow === 'justify' ? from[n - t] : openStart(r, t, n, t);
    placePath(r, t, pathTo(t, last), 0, out, res);
    res.closed = last;
    res.end = res.y;
    // A last row that already fills the width at the wanted height is a full row like any other.
    for (sum = 0, k = last; k < n; k++) sum += r[k];
    mode = sum * H0 + M * (n - last - 1) >= W ? 'justify' : o.lastRow;
    if (mode !== 'hide') {
      res.end = placeRow(r, last, n, sum, res.y, mode, out);
      res.placed = n;
    } else res.placed = last;
  }
  return res;
}

// Places the entries a..b-1, whose ratios add up to S, as a row at y; gives the next row's top.
function placeRow(r, a, b, S, y, mode, out) {
  var m = M, cap = CAP, h = H0, round = Math.round, x = 0, H, i, left, right, total;
  if (mode === 'justify') h = (W - m * (b - a - 1)) / S;
  else if (mode === 'center' || mode === 'right') {
    total = round(S * h + m * (b - a - 1));
    x = mode === 'right' ? W - total : round((W - total) / 2);
  }
  // Above the cap a row keeps its justified widths, so that it still spans the width.
  H = round(cap && h > cap ? cap : h);
  // Edges are rounded from the running exact position, not widths one by one, so the
  // rounding error never adds up and a justified row ends exactly on the last pixel.
  for (i = a; i < b; i++) {
    left = round(x);
    x += r[i] * h;
    right = round(x);
    x += m;
    out.left[i] = X0 + left;
    out.top[i] = y;
    out.width[i] = right - left;
    out.height[i] = H;
  }
  return y + H + m;
}
