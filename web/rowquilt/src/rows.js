// Row geometry without the DOM, so that it can be measured and tested on its own.
//
// r: aspect ratios (width / height, finite and above 0) of the entries, in layout order;
//    n: how many of them.
// o: width (available width, above 0), rowHeight (above 0), maxRowHeight (0 for none; one
//    below rowHeight counts as rowHeight), margins (0 or more), x and y (where the first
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

// What the functions below lay out in, made by buildRows: the width, the wanted height h0, the
// margins, the left edge x, the cap in pixels (0 for none) and in units of h0 (Infinity for
// none). The cap is never below h0, since a row search is exact only then (see Search).
function Layout(o) {
  this.width = o.width;
  this.h0 = o.rowHeight;
  this.margins = o.margins;
  this.x = o.x;
  this.cap = o.maxRowHeight ? Math.max(o.maxRowHeight, o.rowHeight) : 0;
  this.capUnits = this.cap ? this.cap / this.h0 : Infinity;
}

// Where the search of relax() stands once it has reached the break J (lists indexed from its
// first break; a start i stands for the row of the entries i..J-1):
// - acc[i] adds up the ratios before break i, for i <= J; best[i] and from[i] hold the cost of
//   the cheapest path to break i and the start of its last row, for i < J;
// - starts[head..tail-1] are the starts in reach, those whose row is not too low (and J-1,
//   whose row of one entry always is allowed), less any whose path costs no less than a later
//   one's: a later start stays in reach at least as long, so such a start is never the cheapest
//   again. Their paths cost more from head to tail, and least = best[starts[head]] is the
//   cheapest path that any row in reach can follow. A start leaves at the head when its row
//   becomes too low, which it then stays;
// - centre is the last start whose row is at least as wide as the gallery at h0 (0 when none
//   is). Rows from later starts stand higher than h0 the later they start, rows from earlier
//   ones lower the earlier; as the cap is not below h0, on either side a row costs more the
//   further its start lies from centre.
// So a scan out from centre may leave a side at the first row whose cost plus least does not
// beat the best found: every row beyond it costs more and follows a path of at least least.
// That makes the search exact while most breaks try three or four rows.
function Search() {
  this.head = 0;
  this.tail = 0;
  this.centre = 0;
  this.least = 0;
}

// Shortest paths from the break s to the breaks after it, in best and from (indexed from s),
// up to the break j1 or the end of the window of width span at the wanted height, whichever
// comes first; gives the window's end, or -1 when it reached j1 first. Sums of ratios are kept
// from s, so that they do not depend on the caller.
function relax(g, r, s, j1, span) {
  var h0 = g.h0, m = g.margins, cap = g.capUnits, low = h0 * LOWEST, q = new Search();
  var B = best, A = acc, Q = starts, n = j1 - s, i, J, b, f, v, h, P, w, x;
  A[0] = B[0] = 0;
  // The window ends with the entry that makes its width at the wanted height reach span.
  for (J = 1; J <= n && A[J - 1] * h0 + m * (J - 1) < span; J++) {
    P = A[J] = A[J - 1] + r[s + J - 1];
    // w + m * i is the width a row of the entries i..J-1 leaves to its images.
    w = g.width - m * (J - 1);
    // The Search's invariants for J: J-1 comes in reach, starts whose rows became too low
    // leave, and centre moves on to the row that is now the last wide enough.
    while (q.tail > q.head && B[Q[q.tail - 1]] >= B[J - 1]) q.tail--;
    Q[q.tail++] = J - 1;
    while (q.head < q.tail - 1 && w + m * Q[q.head] < low * (P - A[Q[q.head]])) q.head++;
    q.least = B[Q[q.head]];
    while (q.centre < J - 1 && w + m * (q.centre + 1) <= h0 * (P - A[q.centre + 1])) q.centre++;
    // Only a row of one entry may be lower than allowed. When the row from centre is too low,
    // so are the rows before it, and the search starts after centre.
    b = Infinity;
    i = w + m * q.centre < low * (P - A[q.centre]) && q.centre < J - 1 ? q.centre + 1 : q.centre;
    for (f = i, x = i > q.centre ? -1 : q.centre - 1; i < J; i++) {
      v = cost((w + m * i) / (h0 * (P - A[i])), cap);
      if (v + q.least >= b) break;
      if (v + B[i] < b) {
        b = v + B[i];
        f = i;
      }
    }
    for (i = x; i >= 0 && (h = (w + m * i) / (h0 * (P - A[i]))) >= LOWEST; i--) {
      v = cost(h, cap);
      if (v + q.least >= b) break;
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
function openStart(g, r, t, e, first) {
  var h0 = g.h0, m = g.margins, low = h0 * LOWEST, cap = g.capUnits;
  var top = Infinity, pick = e, S = 0, h, i, c;
  for (i = e - 1; i >= first; i--) {
    S += r[i];
    h = (g.width - m * (e - i - 1)) / S;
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
function placePath(g, r, t, k, j, out, res) {
  var p = t;
  res.rows += k - j;
  for (; k-- > j; p = stack[k]) res.y = placeRow(g, r, p, stack[k], acc[stack[k] - t] - acc[p - t], res.y, 'justify', out);
}

export function buildRows(r, n, o, out) {
  var look = o.lookAhead == null ? LOOK_AHEAD : o.lookAhead;
  var res = { rows: o.rows || 0, y: o.y }, g = new Layout(o), t = 0, e, sum, span, j, k, mode, last;
  room(n + 1);
  for (;;) {
    span = (look + Math.min(MOST_ROWS, Math.max(FIRST_ROWS, res.rows))) * (g.width + g.margins);
    e = relax(g, r, t, n, span);
    if (e < 0 && o.final) break;
    // The best path to an open row, its last `look` rows left open. While later sizes are
    // missing, the known entries end the window, so that a row shows as soon as the rows
    // after it are known.
    k = pathTo(t, openStart(g, r, t, e < 0 ? n : e, t + 1));
    j = e < 0 ? look : Math.min(look, k - 1);
    if (k > j) {
      placePath(g, r, t, k, j, out, res);
      t = stack[j];
    }
    if (e < 0) break;
  }
  res.closed = res.placed = t;
  res.end = res.y;
  if (o.final && n > t) {
    last = o.lastRow === 'justify' ? from[n - t] : openStart(g, r, t, n, t);
    placePath(g, r, t, pathTo(t, last), 0, out, res);
    res.closed = last;
    res.end = res.y;
    // A last row that already fills the width at the wanted height is a full row like any other.
    for (sum = 0, k = last; k < n; k++) sum += r[k];
    mode = sum * g.h0 + g.margins * (n - last - 1) >= g.width ? 'justify' : o.lastRow;
    if (mode !== 'hide') {
      res.end = placeRow(g, r, last, n, sum, res.y, mode, out);
      res.placed = n;
    } else res.placed = last;
  }
  return res;
}

// Places the entries a..b-1, whose ratios add up to S, as a row at y; gives the next row's top.
function placeRow(g, r, a, b, S, y, mode, out) {
  var m = g.margins, cap = g.cap, h = g.h0, W = g.width, round = Math.round, x = 0, H, i, left, right, total;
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
    out.left[i] = g.x + left;
    out.top[i] = y;
    out.width[i] = right - left;
    out.height[i] = H;
  }
  return y + H + m;
}
