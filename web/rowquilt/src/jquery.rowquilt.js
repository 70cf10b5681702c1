import { buildRows } from './rows.js';

var $ = window.jQuery;
var NAME = 'rowquilt';
var REC = 'rowquiltEntry';
var VISIBLE = 'rq-entry-visible';
var BUILT_IN = {
  rowHeight: 120,
  maxRowHeight: false,
  lastRow: 'nojustify',
  margins: 1,
  border: -1,
  captions: false,
  randomize: false
};
var LAST_ROWS = ' justify nojustify center right hide ';
// Room kept under the rows for the spinner while sizes are missing, so that it never
// covers the last row.
var SPINNER_ROOM = 40;
var POLL_MS = 50;

function warn(text) {
  var c = window.console;
  if (c && c.warn) c.warn('rowquilt: ' + text);
}

function isNumber(v) {
  return typeof v === 'number' && isFinite(v);
}

function isFlag(v) {
  return typeof v === 'boolean';
}

// false, a number of pixels, "300" or "300px", or a percentage of rowHeight ("200%").
// Gives false, [pixels], [percent, true], or null when the value means nothing.
function parseMax(v) {
  var m;
  if (v === false || v === 'false') return false;
  if (isNumber(v) && v >= 0) return [v];
  if (typeof v === 'string' && (m = /^\s*(\d+(?:\.\d+)?)\s*(px|%)?\s*$/.exec(v))) return [+m[1], m[2] === '%'];
  return null;
}

var VALID = {
  rowHeight: function (v) {
    return isNumber(v) && v > 0;
  },
  maxRowHeight: function (v) {
    return parseMax(v) !== null;
  },
  lastRow: function (v) {
    return typeof v === 'string' && v && LAST_ROWS.indexOf(' ' + v + ' ') >= 0;
  },
  margins: function (v) {
    return isNumber(v) && v >= 0;
  },
  border: function (v) {
    return isNumber(v) && (v >= 0 || v === -1);
  },
  captions: isFlag,
  randomize: isFlag
};

// The page may change the public defaults; one of the wrong kind there counts as unset.
function defaultOf(k) {
  var d = $.fn[NAME].defaults, v = d && d[k];
  return v !== undefined && VALID[k](v) ? v : BUILT_IN[k];
}

// New options go over the current ones; a value of the wrong kind takes the default.
function mergeOptions(current, given) {
  var o = {}, k, v;
  for (k in BUILT_IN) {
    v = given[k];
    if (v === undefined) v = current ? current[k] : defaultOf(k);
    else if (!VALID[k](v)) {
      warn('bad ' + k + ' (' + typeof v + '), default ' + defaultOf(k) + ' used');
      v = defaultOf(k);
    }
    o[k] = v;
  }
  return o;
}

function hasClass(el, name) {
  return (' ' + el.className + ' ').indexOf(' ' + name + ' ') >= 0;
}

function isEntry(g, el) {
  return /^(A|DIV|FIGURE)$/.test(el.nodeName) && el !== g.spinner && !hasClass(el, 'spinner');
}

// Takes the container's children as entries in document order; records of known elements
// are kept so that their sizes are not asked for again.
// Appended entries are found from the end back to the last known one, so that adding a few
// to a long gallery costs only those few.
function collect(g, appendOnly) {
  var kids = [], list = appendOnly ? g.recs : [], el, rec, img, w, h, i;
  if (appendOnly) {
    for (el = g.el.lastElementChild; el && !(el[REC] && el[REC].g === g); el = el.previousElementSibling) kids.unshift(el);
  } else {
    g.loading = [];
    for (el = g.el.firstElementChild; el; el = el.nextElementSibling) kids.push(el);
  }
  for (i = 0; i < kids.length; i++) {
    el = kids[i];
    if (!isEntry(g, el)) continue;
    rec = el[REC];
    if (!rec || rec.g !== g) {
      img = el.firstElementChild;
      if (!img || img.nodeName !== 'IMG') img = el.getElementsByTagName('img')[0];
      rec = el[REC] = { g: g, el: el, img: img, r: 0, done: false, style: el.getAttribute('style') };
      if (img) {
        w = +img.getAttribute('width');
        h = +img.getAttribute('height');
        if (w > 0 && h > 0) rec.r = w / h;
      }
    }
    rec.i = list.length;
    list.push(rec);
    if (!rec.done) g.loading.push(rec);
  }
  g.recs = list;
}

// Reads what the browser knows by now about the images (no style is written here).
// Gives 2 when an entry already placed turned out broken, so everything must be laid anew.
function scan(g) {
  var recs = g.loading, still = [], need = 0, missing = 0, i, rec, img, nw, nh;
  for (i = 0; i < recs.length; i++) {
    rec = recs[i];
    img = rec.img;
    nw = img ? img.naturalWidth : 0;
    nh = img ? img.naturalHeight : 0;
    if (!rec.r && nw && nh) {
      rec.r = nw / nh;
      need = need || 1;
    }
    if (!img || img.complete) {
      rec.done = true;
      if (nw && nh) rec.ok = true;
      else {
        if (rec.placed || rec.i < g.open) need = 2;
        else need = need || 1;
        rec.r = -1;
      }
    } else still.push(rec);
    if (!rec.r) missing++;
  }
  g.missing = missing;
  g.loading = still;
  return need;
}

function px(v) {
  return v + 'px';
}

// Entries show only once placed, so that nothing is seen moving into its place.
function hide(rec) {
  rec.placed = false;
  if (!rec.hidden) rec.el.style.visibility = 'hidden';
  rec.hidden = true;
}

// The entry is placed by left and top (a transform costs the browser more on a first
// layout than it saves on a later one), and its image fills it with object-fit: it covers
// its box centred, cropped where the box is wider or higher than the image. What the images
// have in common stands in one style sheet of the plugin's, not in inline styles, so that no
// image has a style of its own to compute; the doubled class outweighs the page's own rules
// for the same images. Only images where the page's rules place them (in the entry, or in a
// link in it) are meant, not, say, an icon in a caption.
// Entries clip their content with overflow: clip instead of the page's hidden: it cuts off
// the same, but an entry is then no scroll container, which the browser would otherwise keep
// up for every entry on each layout (a third of the layout time of 1,000 entries), and
// focusing a link in an overflowing caption can no longer scroll the image out of its box.
// The spinner keeps its own overflow; a browser that lacks clip keeps hidden.
var SHEET = '.rowquilt.rowquilt>*>img,.rowquilt.rowquilt>*>a>img{left:0;top:0;width:100%;height:100%;max-width:none;object-fit:cover}' +
  '.rowquilt.rowquilt>a,.rowquilt.rowquilt>div:not(.spinner),.rowquilt.rowquilt>figure{overflow:clip}';
var sheet;

// The sheet goes first in the head, so that a page's rule of the same weight still wins.
// Every layout puts it back if it is missing, so a gallery taken out of the document and put
// back, or a page that rewrote its head, still has it.
function addSheet() {
  var head = document.head || document.documentElement;
  if (!sheet) {
    sheet = document.createElement('style');
    sheet.appendChild(document.createTextNode(SHEET));
  }
  if (sheet.parentNode !== head) head.insertBefore(sheet, head.firstChild);
}

// Taken out once no gallery is left in the document; one removed without destroy does not
// keep it.
function dropSheet() {
  if (sheet && sheet.parentNode && !$('.' + NAME).filter(function () {
    return $.data(this, NAME);
  }).length) sheet.parentNode.removeChild(sheet);
}

function place(rec, left, top, width, height) {
  var s = rec.el.style;
  if (rec.hidden) s.visibility = '';
  if (!rec.shown && !rec.queued) {
    rec.queued = true;
    rec.g.unshown.push(rec);
  }
  rec.hidden = false;
  rec.placed = true;
  // A re-layout that leaves rows as they were (new options that change no box, a repeated
  // call) costs no style calls for them.
  if (rec.l === left && rec.t === top && rec.w === width && rec.h === height) return;
  if (rec.l !== left) s.left = px(left);
  if (rec.t !== top) s.top = px(top);
  if (rec.w !== width) s.width = px(width);
  if (rec.h !== height) s.height = px(height);
  rec.l = left;
  rec.t = top;
  rec.w = width;
  rec.h = height;
}

function reveal(g) {
  var recs = g.unshown, still = [], i, rec;
  for (i = 0; i < recs.length; i++) {
    rec = recs[i];
    if (rec.placed && rec.ok) {
      rec.shown = true;
      rec.el.className += ' ' + VISIBLE;
    } else if (rec.placed && !rec.done) still.push(rec);
    else rec.queued = false;
  }
  g.unshown = still;
}

function showSpinner(g) {
  var sp = g.spinner, spans, phase, i;
  if (!g.missing) {
    if (sp) g.el.removeChild(sp);
    g.spinner = null;
    return;
  }
  if (!sp) {
    sp = g.spinner = document.createElement('div');
    sp.className = 'spinner';
    sp.innerHTML = '<span></span><span></span><span></span>';
  }
  // Kept last so that it stays after entries appended later.
  if (sp !== g.el.lastChild) g.el.appendChild(sp);
  spans = sp.children;
  phase = Math.floor(new Date().getTime() / 200) % 3;
  for (i = 0; i < 3; i++) spans[i].style.opacity = i === phase ? 1 : 0.4;
}

// One layout pass: all reads first (the container's width once, sizes were read by scan),
// then the geometry, then all writes, so that a pass costs the browser one reflow.
// A full pass starts from the first row; otherwise closed rows stay and only the open
// last row and what follows it are laid out.
function layout(g, full, W) {
  var el = g.el, o = g.o, recs = g.recs;
  if (W === undefined) W = el.clientWidth;
  var border = o.border < 0 ? o.margins : o.border, cap = parseMax(o.maxRowHeight);
  var idx = [], ratios = [], gone = [], pending = false, out, res, i, j, rec, height;
  if (W !== g.width) full = true;
  g.width = W;
  if (W - 2 * border < 1) return; // not displayed: nothing sensible to lay out
  addSheet();
  if (full) {
    g.open = 0;
    g.y = border;
  }
  for (i = g.open; i < recs.length; i++) {
    rec = recs[i];
    if (rec.r < 0) gone.push(rec);
    else if (!hasClass(rec.el, 'rq-filtered')) {
      if (!rec.r) {
        pending = true;
        break;
      }
      idx.push(i);
      ratios.push(rec.r);
    }
  }
  cap = cap ? Math.max(o.rowHeight, cap[1] ? (o.rowHeight * cap[0]) / 100 : cap[0]) : 0;
  out = { left: [], top: [], width: [], height: [] };
  res = buildRows(ratios, ratios.length, {
    width: W - 2 * border,
    rowHeight: o.rowHeight,
    maxRowHeight: cap,
    margins: o.margins,
    x: border,
    y: g.y,
    lastRow: o.lastRow,
    final: !pending
  }, out);

  for (j = 0; j < gone.length; j++) {
    gone[j].placed = false;
    gone[j].el.style.display = 'none';
  }
  for (j = 0; j < res.placed; j++) place(recs[idx[j]], out.left[j], out.top[j], out.width[j], out.height[j]);
  height = res.end > border ? res.end - o.margins + border : 0;
  for (; j < idx.length; j++) {
    rec = recs[idx[j]];
    // While later sizes are missing, an open row shown by an earlier layout stays where it
    // is; after a full pass its old place may lie under the new rows, so it is hidden.
    if (full || !pending) hide(rec);
    else if (rec.placed) height = Math.max(height, rec.t + rec.h + border);
  }
  if (idx.length > res.closed) g.open = idx[res.closed];
  else if (pending) g.open = i;
  // Entries not reached yet: new ones, and after a full pass those placed by an earlier one.
  for (; i < recs.length; i++) hide(recs[i]);
  g.y = res.y;
  el.style.height = px(height + (pending ? SPINNER_ROOM : 0));
  reveal(g);
  showSpinner(g);
  if (!pending) $(el).trigger('rowquilt-complete');
}

function poll(g) {
  if (!g.timer && g.loading.length)
    g.timer = setTimeout(function () {
      g.timer = 0;
      var need = scan(g);
      if (need || g.el.clientWidth !== g.width) layout(g, need > 1);
      else {
        reveal(g);
        showSpinner(g);
      }
      poll(g);
    }, POLL_MS);
}

function watchWidth(g) {
  var frame = 0;
  var check = function () {
    frame = 0;
    if (g.el.clientWidth !== g.width) layout(g, true);
  };
  // Resize observations arrive once per rendering step, with layout already done.
  if (window.ResizeObserver) (g.ro = new ResizeObserver(check)).observe(g.el);
  else
    $(window).on('resize.' + NAME, (g.onResize = function () {
      if (!frame) frame = window.requestAnimationFrame ? window.requestAnimationFrame(check) : setTimeout(check, 16);
    }));
}

function setCaptions(g) {
  var recs = g.recs, i, rec, text, div;
  for (i = 0; i < recs.length; i++) {
    rec = recs[i];
    if (g.o.captions && !rec.caption && rec.img && !$(rec.el).children('.caption').length) {
      text = rec.img.getAttribute('title') || rec.img.getAttribute('alt');
      if (text) {
        div = rec.caption = document.createElement('div');
        div.className = 'caption';
        div.appendChild(document.createTextNode(text));
        rec.el.appendChild(div);
      }
    } else if (!g.o.captions && rec.caption) {
      rec.el.removeChild(rec.caption);
      rec.caption = null;
    }
  }
}

function shuffle(g) {
  var kids = [], el = g.el, i, j, t;
  for (i = 0; i < el.children.length; i++) kids.push(el.children[i]);
  g.order = kids.slice();
  for (i = kids.length - 1; i > 0; i--) {
    j = Math.floor(Math.random() * (i + 1));
    t = kids[i];
    kids[i] = kids[j];
    kids[j] = t;
  }
  for (i = 0; i < kids.length; i++) el.appendChild(kids[i]);
}

// Attributes that were missing go again. The style is set as an attribute first: removing
// it alone would leave the browser a changed inline style to write back when the markup is
// read.
function restore(el, name, value) {
  if (name === 'style') el.setAttribute(name, value || '');
  else $(el).removeClass(value);
  if (value === null || !el.getAttribute(name)) el.removeAttribute(name);
}

// Takes back everything the plugin added, so that the markup is as it was before the first
// call (entries in their first order, if they were shuffled); a new call starts afresh.
function destroy(el) {
  var g = $.data(el, NAME), recs, rec, i;
  if (!g) return;
  clearTimeout(g.timer);
  if (g.ro) g.ro.disconnect();
  if (g.onResize) $(window).off('resize.' + NAME, g.onResize);
  g.o.captions = false;
  setCaptions(g);
  g.missing = 0;
  showSpinner(g);
  recs = g.recs;
  for (i = 0; i < recs.length; i++) {
    rec = recs[i];
    restore(rec.el, 'class', VISIBLE);
    restore(rec.el, 'style', rec.style);
    try {
      delete rec.el[REC];
    } catch (e) {
      rec.el[REC] = undefined;
    }
  }
  if (g.order) for (i = 0; i < g.order.length; i++) if (g.order[i].parentNode === el) el.appendChild(g.order[i]);
  if (!g.hadClass) restore(el, 'class', NAME);
  restore(el, 'style', g.style);
  $.removeData(el, NAME);
  dropSheet();
}

function start(el, options) {
  var g = $.data(el, NAME), width;
  if (!g) {
    // Read before the first write, so that the page's own layout, already done, is used.
    width = el.clientWidth;
    g = { el: el, recs: [], loading: [], unshown: [], open: 0, y: 0, width: -1, style: el.getAttribute('style'), hadClass: hasClass(el, NAME) };
    $.data(el, NAME, g);
    g.o = mergeOptions(null, options);
    $(el).addClass(NAME);
    if (g.o.randomize) shuffle(g);
    watchWidth(g);
  } else g.o = mergeOptions(g.o, options);
  collect(g, false);
  setCaptions(g);
  scan(g);
  layout(g, true, width);
  poll(g);
}

function noRewind(el) {
  var g = $.data(el, NAME);
  if (!g) return start(el, {});
  collect(g, true);
  setCaptions(g);
  scan(g);
  // Reading the width here would make the browser lay the appended entries out once before
  // they are placed; a change of width reaches the resize observer in this same frame anyway.
  layout(g, false, g.ro && g.width > 0 ? g.width : undefined);
  poll(g);
}

var COMMANDS = { norewind: noRewind, destroy: destroy };

$.fn[NAME] = function (arg) {
  var run = start;
  if (typeof arg === 'string') {
    if (!COMMANDS.hasOwnProperty(arg)) {
      warn('unknown command ' + arg);
      return this;
    }
    run = COMMANDS[arg];
  } else if (arg !== null && arg !== undefined && typeof arg !== 'object') {
    warn('bad options (' + typeof arg + ')');
    arg = null;
  }
  return this.each(function () {
    run(this, arg || {});
  });
};
$.fn[NAME].defaults = $.extend({}, BUILT_IN);
