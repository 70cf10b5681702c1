// The row geometry as it stood before rows were chosen over several rows at once: a row closes
// when the next entry would overflow it, then is scaled up. Kept only as the speed baseline of
// the geometry benchmark; the plugin no longer uses it.
export function greedyRows(r, n, o, out) {
  var W = o.width, h0 = o.rowHeight, m = o.margins, y = o.y, start = 0, sum = 0, i, w, res;
  for (i = 0; i < n; i++) {
    w = r[i] * h0;
    // An entry that alone is wider than the row still opens a row: it is scaled down there.
    if (i > start && sum + w + m * (i - start) > W) {
      y = placeRow(r, start, i, sum, y, 'justify', o, out);
      start = i;
      sum = 0;
    }
    sum += w;
  }
  res = { closed: start, placed: start, y: y, end: y };
  if (o.final && n > start) {
    // A last row that already fills the width at the wanted height is a full row like any other.
    w = sum + m * (n - start - 1) >= W ? 'justify' : o.lastRow;
    if (w != 'hide') {
      res.end = placeRow(r, start, n, sum, y, w, o, out);
      res.placed = n;
    }
  }
  return res;
}

function placeRow(r, a, b, sum, y, mode, o, out) {
  var W = o.width, h0 = o.rowHeight, m = o.margins, h = h0, x = 0, H, i, left, right, total;
  if (mode == 'justify') {
    h = ((W - m * (b - a - 1)) / sum) * h0;
    if (o.maxRowHeight && h > o.maxRowHeight) h = o.maxRowHeight;
  } else if (mode == 'center' || mode == 'right') {
    total = Math.round((sum * h) / h0 + m * (b - a - 1));
    x = mode == 'right' ? W - total : Math.round((W - total) / 2);
  }
  H = Math.round(h);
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
