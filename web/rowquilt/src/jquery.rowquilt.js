import { buildRows } from './rows.js';

var $ = window.jQuery;
var NAME = 'rowquilt';
var REC = 'rowquiltEntry';
var VISIBLE = 'rq-entry-visible';
// An entry whose picture was there when its row first showed: it shows at once, with no fade.
var AT_ONCE = 'rq-entry-at-once';
// On the container while the entries stand hidden for the one frame after the first call.
var HOLD = 'rq-hold';
var MUTE = 'aria-hidden';
// On an entry wholly below the first screen whose lazy picture waits until the first screen's
// have come, so that they have the line to themselves.
var LATER = 'rq-later';
// How long the first screen's pictures may keep those below waiting.
var LATER_MS = 1000;
var BUILT_IN = {
  rowHeight: 120,
  maxRowHeight: false,
  lastRow: 'nojustify',
  margins: 1,
  border: -1,
  captions: false,
  randomize: false,
  copies: null
};
var LAST_ROWS = ['justify', 'nojustify', 'center', 'right', 'hide'];
// Room kept under the rows for the spinner while sizes are missing, so that it never
// covers the last row.
var SPINNER_ROOM = 40;
var POLL_MS = 50;

// Every browser that runs this build (ES2015) has console.warn.
function warn(text) {
  console.warn('rowquilt: ' + text);
}

var doc = document;

// A number that is not NaN or infinite.
var isNumber = Number.isFinite;

var isFlag = (v) => typeof v === 'boolean';
var isText = (v) => typeof v === 'string';

// false, a number of pixels, "300" or "300px", or a percentage of rowHeight ("200%"), with
// spaces or tabs around the parts: the forms the publisher sizes its copies by.
// Gives false, [pixels], [percent, true], or null when the value means nothing.
function parseMax(v) {
  var m = isText(v) && /^[ \t]*(\d+(?:\.\d+)?)[ \t]*(px|%)?[ \t]*$/.exec(v);
  if (v === false || v === 'false') return false;
  if (isNumber(v) && v >= 0) return [v];
  return m ? [+m[1], m[2] === '%'] : null;
}

var VALID = {
  rowHeight: (v) => isNumber(v) && v > 0,
  maxRowHeight: (v) => parseMax(v) !== null,
  lastRow: (v) => LAST_ROWS.includes(v),
  margins: (v) => isNumber(v) && v >= 0,
  border: (v) => isNumber(v) && (v >= 0 || v === -1),
  captions: isFlag,
  randomize: isFlag,
  // Where the publisher keeps each picture's sharper and large copies (and AVIF ones beside
  // them), and the grid copies' sizes of each gallery's entries in the page's order, two
  // numbers an entry: {sharp: "2x/", large: "large/", avif: ".avif", sizes: {galleryId: [w, h, ...]}}.
  copies: (v) => v === null || (!!v && isText(v.sharp) && isText(v.large) && (v.avif === undefined || isText(v.avif)) &&
    typeof v.sizes == 'object' && !!v.sizes)
};

// The page may change the public defaults; one of the wrong kind there counts as unset, and
// says so, since a page that sets it does not see otherwise why it has no effect.
function defaultOf(k) {
  var d = $.fn[NAME].defaults, v = d && d[k];
  if (VALID[k](v)) return v;
  if (v !== undefined) warn(`bad default ${k} (${typeof v})`);
  return BUILT_IN[k];
}

// New options go over the current ones; a value of the wrong kind takes the default.
function mergeOptions(current, given) {
  var o = {}, k, v;
  for (k in BUILT_IN) {
    v = given[k];
    if (v === undefined) v = current ? current[k] : defaultOf(k);
    else if (!VALID[k](v)) {
      v = defaultOf(k);
      warn(`bad ${k} (${typeof given[k]}), default ${v} used`);
    }
    o[k] = v;
  }
  return o;
}

function hasClass(el, name) {
  return el.classList.contains(name);
}

var isEntry = (g, el) => /^(A|DIV|FIGURE)$/.test(el.nodeName) && el !== g.spinner && !hasClass(el, 'spinner');

// The record of an entry known to this gallery (an element moved here from another gallery
// is new here).
function ownRec(g, el) {
  var rec = el[REC];
  return rec && rec.g === g ? rec : null;
}

// Takes the container's children as entries in document order; records of known elements
// are kept so that their sizes are not asked for again.
// Appended entries are found from the end back to the last known one, so that adding a few
// to a long gallery costs only those few.
function collect(g, appendOnly) {
  var list = appendOnly ? g.recs : [], el = appendOnly ? g.el.lastElementChild : null, rec, img, w, h;
  while (el && !ownRec(g, el)) el = el.previousElementSibling;
  if (!appendOnly) g.loading = [];
  for (el = el ? el.nextElementSibling : g.el.firstElementChild; el; el = el.nextElementSibling) {
    if (!isEntry(g, el)) continue;
    rec = ownRec(g, el);
    if (!rec) {
      img = el.firstElementChild;
      if (!img || img.nodeName !== 'IMG') img = el.getElementsByTagName('img')[0];
      w = img && +img.getAttribute('width');
      h = img && +img.getAttribute('height');
      // Entries are numbered in the order they are first taken in, which is the page's order:
      // the markup's, then what Load More appends (a shuffle comes after the numbering).
      rec = el[REC] = { g, el, img, n: g.taken++, r: w > 0 && h > 0 ? w / h : 0, done: false, savedStyle: el.getAttribute('style') };
      if (img) {
        useCopies(g, rec, img, appendOnly);
        readTitle(rec);
        muteTitle(rec);
      }
    }
    rec.i = list.length;
    list.push(rec);
    if (!rec.done) g.loading.push(rec);
  }
  g.recs = list;
}

// The page's titles are its author's markup, written into the alt as they are: a screen reader
// would read "<b>bold</b>" with its tags. The alt and the title take the text the markup
// shows, read inertly (a template runs no script and loads no picture), so that the caption's
// title, which shows the same text, is then muted as any other. A picture without a title
// would leave its link without a name: it is named after its file, as the publisher names
// untitled pictures.
function readTitle(rec) {
  var img = rec.img, alt = img.alt, t;
  if (/[<&]/.test(alt)) {
    t = doc.createElement('template');
    t.innerHTML = alt;
    rec.alt = alt;
    img.alt = t.content.textContent;
    if (img.title === alt) img.title = img.alt;
  }
  if (!img.alt) {
    rec.alt = '';
    img.alt = fileTitle(img.getAttribute('src') || '');
  }
}

// "images/Blue%20Harbour.jpg" gives "Blue Harbour".
function fileTitle(src) {
  var name = src.replace(/[?#].*$/, '').replace(/^.*\//, ''), dot = name.lastIndexOf('.');
  if (dot > 0) name = name.slice(0, dot);
  try {
    return decodeURIComponent(name);
  } catch (e) {
    return name;
  }
}

// A caption's title that says what the image's alt says would be read twice by a screen reader,
// once for the picture and once for the caption; the alt is kept as the one it reads. A title
// the page itself marked stays as the page wants it. The title is looked for where the markup
// writes it (the caption the entry's last child, the title the caption's first), since a
// selector search of every entry's subtree would cost the first layout of a long gallery dear.
function muteTitle(rec) {
  var c = rec.el.lastElementChild, t = c && hasClass(c, 'caption') && c.firstElementChild, alt = rec.img.alt;
  if (t && hasClass(t, 'title') && alt && t.textContent === alt && !t.hasAttribute(MUTE)) {
    t.setAttribute(MUTE, true);
    rec.mute = t;
  }
}

// The element that holds the image, past the picture element that may wrap it.
function holder(img) {
  var up = img.parentNode;
  return up.nodeName == 'PICTURE' ? up.parentNode : up;
}

// A picture published with copies has its size known before it arrives, so its row
// stands at once (in the shape of its width and height attributes where it has them); its
// link opens the large copy, which the lightbox reads from the href, so the href changes
// here, before any lightbox is set up. Only a link to the picture itself changes: one that
// leads elsewhere is the page's. The copies' addresses come from the picture's own.
// A width written negative marks a picture without the AVIF copies that others have; 0,0 or
// anything but two numbers (a line of another form) is an entry without copies.
function useCopies(g, rec, img, appended) {
  var c = g.o.copies, list = c && c.sizes[g.el.id], w = list && list[2 * rec.n], h = list && list[2 * rec.n + 1];
  var size = [Math.abs(w), h], r = isNumber(w) && isNumber(h) && size[0] / h;
  var src = img.getAttribute('src'), link = holder(img);
  var at = (folder) => src.replace(/[^/]*$/, (name) => folder + name);
  if (r > 0 && r < 1 / 0) {
    rec.r = rec.r || r;
    rec.cp = { size, grid: src, sharpSrc: at(c.sharp), avif: w > 0 && c.avif, link: link.nodeName == 'A' && link.getAttribute('href') === src && link };
    if (rec.cp.link) link.href = at(c.large);
    if (appended && !img.hasAttribute('srcset')) offer(rec.cp, img);
  }
}

// A srcset names its addresses between white space and commas; such characters of a file's
// name are written as the URL parser would send them.
var candidate = (url, density) => url.replace(/^,|[\s]|,$/g, (ch) => '%' + ch.charCodeAt(0).toString(16).padStart(2, '0').toUpperCase()) + ' ' + density;
var both = (cp, ext) => candidate(cp.grid + ext, '1x') + ', ' + candidate(cp.sharpSrc + ext, '2x');

// What the host's page gives its pictures, given to those that Load More appends. The browser
// asks for an image only once the task that made it has ended, so in the same task it can
// still choose the copy for its screen and fetch that one alone, once, when it comes near the
// view; the AVIF copies go first where the publisher made them.
var OFFERED = ['width', 'height', 'decoding', 'loading', 'srcset'];
function offer(cp, img) {
  var pic, source;
  [cp.size[0], cp.size[1], 'async', 'lazy', both(cp, '')].forEach((v, i) => img.setAttribute(OFFERED[i], v));
  if (cp.avif) {
    pic = cp.picture = doc.createElement('picture');
    source = doc.createElement('source');
    source.type = 'image/avif';
    source.srcset = both(cp, cp.avif);
    img.parentNode.insertBefore(pic, img);
    pic.append(source, img);
  }
  cp.offered = true;
}

var absolute = (url) => new URL(url, doc.baseURI).href;

// The sharp copy goes where the browser chooses from (the srcset; with ext, the format the
// browser took from a picture's sources, those too) as well as into the src; what it replaced
// is kept for destroy.
function swap(rec, ext) {
  var cp = rec.cp, img = rec.img, pic = img.parentNode, el;
  cp.saved = [];
  for (el of pic.nodeName == 'PICTURE' ? pic.children : [img])
    if (el.hasAttribute('srcset') && (el === img || ext)) {
      cp.saved.push([el, el.getAttribute('srcset')]);
      el.srcset = candidate(cp.sharpSrc + (el === img ? '' : ext), '1x');
    }
  img.src = cp.sharpSrc;
}

// Gives the picture its addresses back, and takes away what offer gave it.
function dropCopies(rec) {
  var cp = rec.cp, img = rec.img, k;
  for (k of cp.saved || []) k[0].setAttribute('srcset', k[1]);
  img.src = cp.grid;
  if (cp.link) cp.link.href = cp.grid;
  if (cp.offered) {
    for (k of OFFERED) img.removeAttribute(k);
    if (cp.picture) cp.picture.replaceWith(img);
  }
}

// Where the browser could not choose (a page without srcset, a screen of dense pixels, a box
// larger than the grid copy's pixels, also after a new layout or a change of the screen's
// density), the sharper copy replaces the grid copy once that shows, in the format the browser
// took. It is loaded first and then put in, so the picture never blanks; it has the grid
// copy's shape, so nothing moves.
function sharpen(rec) {
  var cp = rec.cp, img = rec.img, d = devicePixelRatio, chosen = img.currentSrc, grid, ext, im;
  var chooses = img.hasAttribute('srcset');
  if (!cp || cp.on || !rec.shown) return;
  // What follows the grid copy's address in the copy the browser took names its format (an
  // AVIF copy's suffix; a page may offer AVIF for some pictures without saying so in the line).
  grid = absolute(cp.grid);
  ext = chosen.startsWith(grid) ? chosen.slice(grid.length) : '';
  if (!chosen.startsWith(absolute(cp.sharpSrc)) && ((!chooses && d > 1.5) || rec.w * d > cp.size[0] || rec.h * d > cp.size[1])) {
    cp.on = im = new Image();
    im.onload = () => {
      if (rec.el[REC] === rec) swap(rec, ext);
    };
    im.src = cp.sharpSrc + ext;
  }
}

// Reads what the browser knows by now about the images (no style is written here).
// Gives 2 when an entry already placed turned out broken, so everything must be laid anew.
function scan(g) {
  var still = [], need = 0, missing = 0, rec, img, nw, nh;
  for (rec of g.loading) {
    img = rec.img;
    nw = img && img.naturalWidth;
    nh = img && img.naturalHeight;
    if (!rec.r && nw && nh) {
      rec.r = nw / nh;
      need = need || 1;
    }
    if (!img || img.complete) {
      rec.done = true;
      if (nw && nh) rec.ok = true;
      else {
        need = rec.placed || rec.i < g.open ? 2 : need || 1;
        rec.r = -1;
      }
    } else still.push(rec);
    if (!rec.r) missing++;
  }
  g.missing = missing;
  g.loading = still;
  return need;
}

function div(name) {
  var d = doc.createElement('div');
  d.className = name;
  return d;
}

function px(v) {
  return v + 'px';
}

// Entries show only once placed, so that nothing is seen moving into its place: the plugin's
// sheet hides those it has not placed yet, and a placed one is made visible in its style.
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
// An image in a picture element (a > picture > img) gets what the page's rules give the others.
// The sheet is in the document from the moment the plugin loads, so that the entries of a
// container that has the class before the call are hidden until they are placed: empty and
// clipped, they still have boxes, and the browser counts a box that moves while visible as a
// layout shift (a caption, say). The same goes for every entry while the container holds.
// A picture that was there when its row first showed appears without the page's fade; one that
// arrives later fades in from a visible opacity, not from 0, since Chromium counts a picture
// fading from 0 as painted only when its fade ends, which would put off the largest paint by
// the fade's length. A transition would start from the hidden picture's 0, so it is an animation.
// What the pointer gets, the keyboard gets too: a link with the keyboard focus shows its caption
// and drops its filter or dark layer, as the page's rules do under the pointer. A screen without
// hover shows the captions that wait for it, and the pictures without the filter or layer that
// would leave neither readable. The focus ring is drawn inside the entry, black and white
// over the picture, so that no neighbour covers it at margins 0 and it shows on any picture. A
// visitor who asks for less motion gets no fades,
// and the page's Load More button, whose outline the page takes away, shows a ring on keyboard
// focus that stands out on a light page or a dark one. The page's rules that these undo name the
// gallery by its id, which a shared sheet cannot outweigh; so they are important.
// The text is kept short in the file: & stands for the gallery's class and ! for !important.
var IMAGES = ['img', 'a>img', 'picture>img', 'a>picture>img'];
var PICTURED = IMAGES.slice(2);
var images = (entry, kinds) => kinds.map((k) => '&&>' + entry + '>' + k).join();
var SHEET = images('*', IMAGES) + '{left:0;top:0;width:100%;height:100%;max-width:none;object-fit:cover}' +
  images('*', PICTURED) + '{position:absolute;margin:0;padding:0;border:0;opacity:0}' +
  images('.' + VISIBLE, IMAGES) + '{opacity:1;transition:none;animation:rq-in .5s ease-out}' +
  images('.' + AT_ONCE, IMAGES) + '{animation:none}@keyframes rq-in{from{opacity:.4}}' +
  images('.' + LATER, IMAGES) + '{display:none!}' +
  '&&>a,&&>div:not(.spinner),&&>figure{overflow:clip;visibility:hidden}&.' + HOLD + '>*{opacity:0!}' +
  '& a:focus-visible{filter:none!}& a:focus-visible .caption{opacity:1!}' +
  '& a:focus-visible:after{opacity:0!}' +
  '@media(hover:none){& .caption{opacity:1!}& a{filter:none!}& a:after{opacity:0!}}' +
  '& a:focus-visible{z-index:1}& a:focus-visible:before{content:"";position:absolute;inset:0;z-index:2;pointer-events:none;box-shadow:inset 0 0 0 2px #000,inset 0 0 0 4px #fff}' +
  '.rq-live{position:absolute;width:1px;height:1px;margin:-1px;overflow:hidden;clip-path:inset(50%);white-space:nowrap}' +
  '@media(prefers-reduced-motion:reduce){& *,& :after{transition:none!;animation:none!}}' +
  '&+[id$="-loadmore"] button:focus-visible{outline:2px solid #000!;outline-offset:2px;box-shadow:0 0 0 2px #fff}';
var sheet;

// The sheet goes first in the head, so that a page's rule of the same weight still wins.
// Every layout puts it back if it is missing, so a gallery taken out of the document and put
// back, or a page that rewrote its head, still has it.
function addSheet() {
  var head = doc.head || doc.documentElement;
  if (!sheet) {
    sheet = doc.createElement('style');
    sheet.textContent = SHEET.replace(/&/g, '.' + NAME).replace(/!/g, '!important');
  }
  if (sheet.parentNode !== head) head.insertBefore(sheet, head.firstChild);
}

// The galleries in the document.
var galleries = () => $('.' + NAME).map(function () {
  return $.data(this, NAME);
}).get();

// Taken out once no gallery is left in the document; one removed without destroy does not
// keep it.
function dropSheet() {
  if (sheet && sheet.parentNode && !galleries().length) sheet.remove();
}

function place(rec, left, top, width, height) {
  var s = rec.el.style;
  if (rec.hidden !== false) s.visibility = 'visible';
  // A picture that is there when its row first shows appears with it, at once.
  if (!rec.shown && !rec.queued) {
    rec.queued = true;
    rec.atOnce = rec.ok;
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
  sharpen(rec);
}

function reveal(g) {
  var still = [], rec;
  for (rec of g.unshown) {
    if (rec.placed && rec.ok) {
      rec.shown = true;
      rec.el.className += ' ' + VISIBLE + (rec.atOnce ? ' ' + AT_ONCE : '');
      sharpen(rec);
    } else if (rec.placed && !rec.done) still.push(rec);
    else rec.queued = false;
  }
  g.unshown = still;
}

function showSpinner(g) {
  var sp = g.spinner, spans, phase, i;
  if (!g.missing) {
    if (sp) sp.remove();
    g.spinner = null;
    return;
  }
  if (!sp) {
    sp = g.spinner = div('spinner');
    sp.innerHTML = '<span></span>'.repeat(3);
  }
  // Kept last so that it stays after entries appended later.
  if (sp !== g.el.lastChild) g.el.appendChild(sp);
  spans = sp.children;
  phase = Math.floor(Date.now() / 200) % 3;
  for (i = 0; i < 3; i++) spans[i].style.opacity = i === phase ? 1 : 0.4;
}

// One layout pass: all reads first (the container's width once, sizes were read by scan),
// then the geometry, then all writes, so that a pass costs the browser one reflow.
// A full pass starts from the first row; otherwise closed rows stay and only the open
// last row and what follows it are laid out.
function layout(g, full, W) {
  var el = g.el, o = g.o, recs = g.recs;
  if (W === undefined) {
    W = el.clientWidth;
    // The layout is done by now, so the container's place costs nothing more to read.
    if (g.hold || g.later.length) g.placeY = pageTop(el);
  }
  var border = o.border < 0 ? o.margins : o.border, cap = parseMax(o.maxRowHeight);
  var idx = [], ratios = [], gone = [], pending = false, out, res, i, j, rec, height;
  if (W !== g.wide) full = true;
  g.wide = W;
  if (W - 2 * border < 1) return; // not displayed: nothing sensible to lay out
  addSheet();
  if (full) {
    g.open = 0;
    g.y = border;
    g.rows = 0;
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
  // The row height, margins and last row go as the options give them.
  res = buildRows(ratios, ratios.length, $.extend({}, o, {
    width: W - 2 * border,
    maxRowHeight: cap,
    x: border,
    y: g.y,
    rows: g.rows,
    final: !pending
  }), out);

  for (rec of gone) {
    rec.placed = false;
    rec.el.style.display = 'none';
  }
  for (j = 0; j < res.placed; j++) place(recs[idx[j]], out.left[j], out.top[j], out.width[j], out.height[j]);
  if (g.hold || g.later.length) holdBelow(g, idx.slice(0, res.placed));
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
  g.rows = res.rows;
  el.style.height = px(height + (pending ? SPINNER_ROOM : 0));
  reveal(g);
  showSpinner(g);
  giveFocus(g);
  if (!pending) $(el).trigger('rowquilt-complete');
}

var pageTop = (el) => el.getBoundingClientRect().top + scrollY;

// A lazy picture comes when its box is near the view, and the browser looks for those in the
// frame that places the rows: the pictures of the next screens would then share the line with
// the first screen's, which the visitor waits for. Entries placed wholly below the view keep
// their picture without a box (their place in the rows is kept, so nothing moves) until the
// first screen's pictures have come or failed, the visitor scrolls, or LATER_MS has passed.
// Only a picture the page marked lazy waits: an eager one is fetched as soon as it is parsed.
function holdBelow(g, placed) {
  var top = scrollY - g.placeY, bottom = top + innerHeight, rec, img;
  for (rec of placed.map((i) => g.recs[i])) {
    img = rec.img;
    // A new layout (a filter, a new width) may bring a waiting entry into the view.
    if (rec.later) {
      if (rec.t < bottom) letGo(rec);
    } else if (g.hold && img && !rec.shown && !rec.done) {
      // Those scrolled past are no part of the screen the visitor waits for.
      if (rec.t < bottom) {
        if (rec.t + rec.h > top) g.first.push(rec);
      } else if (img.getAttribute('loading') == 'lazy') {
        rec.later = true;
        rec.el.classList.add(LATER);
        g.later.push(rec);
      }
    }
  }
  g.hold = false;
  if (g.later.length && !g.laterTimer) {
    g.laterTimer = setTimeout(() => release(g), LATER_MS);
    window.addEventListener('scroll', (g.onScroll = () => release(g)), { passive: true });
  }
  letLaterGo(g);
}

function letGo(rec) {
  rec.later = false;
  rec.el.classList.remove(LATER);
}

// Once the first screen's pictures are there, those below go after the frame that shows them.
function letLaterGo(g) {
  if (g.later.length && !g.going && g.first.every((rec) => rec.done)) {
    g.going = true;
    requestAnimationFrame(() => setTimeout(() => release(g)));
  }
}

function release(g) {
  clearTimeout(g.laterTimer);
  window.removeEventListener('scroll', g.onScroll);
  g.later.forEach(letGo);
  g.later = [];
  g.first = [];
  g.laterTimer = 0;
  g.going = false;
}

var resized = (g) => g.el.clientWidth !== g.wide;

function poll(g) {
  if (!g.timer && g.loading.length)
    g.timer = setTimeout(() => {
      g.timer = 0;
      var need = scan(g);
      if (need || resized(g)) layout(g, need > 1);
      else {
        reveal(g);
        showSpinner(g);
      }
      letLaterGo(g);
      poll(g);
    }, POLL_MS);
}

function watchWidth(g) {
  var frame = 0;
  var check = () => {
    frame = 0;
    if (resized(g)) layout(g, true);
  };
  // Resize observations arrive once per rendering step, with layout already done.
  if (window.ResizeObserver) (g.ro = new ResizeObserver(check)).observe(g.el);
  else
    $(window).on('resize.' + NAME, (g.onResize = () => {
      if (!frame) frame = requestAnimationFrame(check);
    }));
}

// A new density of the screen (a zoom, a move to another screen) may make the grid copies
// too coarse; the browser does not choose again from a srcset for it. The query matches the
// density at the time it was made, so it changes once and is made anew. One watch serves the
// galleries in the document, so that one taken out without destroy is not kept by it.
function watchDensity() {
  var mq = matchMedia(`(resolution: ${devicePixelRatio}dppx)`);
  var check = () => {
    mq.removeListener(check);
    watchDensity();
    for (var g of galleries()) g.recs.forEach(sharpen);
  };
  mq.addListener(check);
}

function setCaptions(g) {
  var on = g.o.captions, rec, text;
  for (rec of g.recs) {
    if (on && !rec.caption && rec.img && !$(rec.el).children('.caption').length) {
      text = rec.img.title || rec.img.alt;
      if (text) {
        rec.caption = div('caption');
        rec.caption.textContent = text;
        // The plugin's own caption goes with its mark, so it needs no record of it.
        if (text === rec.img.alt) rec.caption.setAttribute(MUTE, true);
        rec.el.appendChild(rec.caption);
      }
    } else if (!on && rec.caption) {
      rec.caption.remove();
      rec.caption = null;
    }
  }
}

function shuffle(g) {
  var kids = Array.from(g.el.children), i, j;
  g.order = kids.slice();
  for (i = kids.length - 1; i > 0; i--) {
    j = Math.floor(Math.random() * (i + 1));
    [kids[i], kids[j]] = [kids[j], kids[i]];
  }
  for (j of kids) g.el.appendChild(j);
}

// Attributes that were missing go again. The style is set as an attribute first: removing
// it alone would leave the browser a changed inline style to write back when the markup is
// read.
function restore(el, name, value) {
  if (name === 'style') el.setAttribute(name, value || '');
  else $(el).removeClass(value);
  if (value === null || !el.getAttribute(name)) el.removeAttribute(name);
}

function untitle(rec) {
  if (rec.alt !== undefined) {
    if (rec.img.title === rec.img.alt) rec.img.title = rec.alt;
    rec.img.alt = rec.alt;
  }
}

// Takes back everything the plugin added, so that the markup is as it was before the first
// call (entries in their first order, if they were shuffled); a new call starts afresh.
function destroy(el) {
  var g = $.data(el, NAME), rec, kid;
  if (!g) return;
  clearTimeout(g.timer);
  if (g.ro) g.ro.disconnect();
  if (g.onResize) $(window).off('resize.' + NAME, g.onResize);
  g.o.captions = false;
  setCaptions(g);
  g.missing = 0;
  showSpinner(g);
  release(g);
  for (rec of g.recs) {
    restore(rec.el, 'class', VISIBLE + ' ' + AT_ONCE);
    restore(rec.el, 'style', rec.savedStyle);
    if (rec.mute) rec.mute.removeAttribute(MUTE);
    untitle(rec);
    if (rec.cp) dropCopies(rec);
    delete rec.el[REC];
  }
  if (g.order) for (kid of g.order) if (kid.parentNode === el) el.appendChild(kid);
  if (g.live) g.live.remove();
  if (!g.hadClass) restore(el, 'class', NAME + ' ' + HOLD);
  restore(el, 'style', g.savedStyle);
  $.removeData(el, NAME);
  dropSheet();
}

// Takes in the entries (all of them for a full layout, else the appended ones) with their
// captions and the sizes known by now, lays them out, and polls for the sizes still missing.
function update(g, full, width) {
  collect(g, !full);
  setCaptions(g);
  scan(g);
  layout(g, full, width);
  poll(g);
}

function start(el, options) {
  var g = $.data(el, NAME), width;
  if (!g) {
    // Read before the first write, so that the page's own layout, already done, is used.
    width = el.clientWidth;
    g = { el, recs: [], loading: [], unshown: [], later: [], first: [], hold: true, placeY: pageTop(el), open: 0, y: 0, wide: -1, taken: 0, savedStyle: el.getAttribute('style'), hadClass: hasClass(el, NAME) };
    $.data(el, NAME, g);
    g.o = mergeOptions(null, options);
    // A page that gives the container the class keeps the entries out of its flow (empty and
    // clipped) until they are placed, so they show in the frame that places them. Otherwise
    // the page may have shown them in its own flow already: they move to their rows now, and
    // stand hidden for the frame after, so that nothing painted is seen moving (a move of what
    // stays visible is a layout shift).
    if (!g.hadClass) {
      $(el).addClass(NAME + ' ' + HOLD);
      requestAnimationFrame(() => setTimeout(() => $.data(el, NAME) === g && $(el).removeClass(HOLD)));
    }
    if (g.o.randomize) {
      collect(g);
      shuffle(g);
    }
    watchWidth(g);
    liveRegion(g);
  } else g.o = mergeOptions(g.o, options);
  update(g, true, width);
}

function noRewind(el) {
  var g = $.data(el, NAME), before = g && g.recs.length, moving = g && focusLeaves(g);
  // Reading the width here would make the browser lay the appended entries out once before
  // they are placed; a change of width reaches the resize observer in this same frame anyway.
  if (g) {
    if (moving) g.focusAt = before;
    g.hold = true;
    update(g, false, g.ro && g.wide > 0 ? g.wide : undefined);
    announce(g, g.recs.length - before);
  } else start(el, {});
}

// The page's Load More button, the container after the gallery, hides itself with the last
// page; the keyboard focus it held would fall to the page's start. So the focus goes on to the
// first picture added, as a visitor who asked for more expects, whether the button stays or
// not. Focus that is elsewhere on the page stays there.
function focusLeaves(g) {
  var active = doc.activeElement, more = loadMore(g);
  return !!more && (more.contains(active) || ((!active || active === doc.body) && more.style.display === 'none'));
}

var loadMore = (g) => {
  var more = g.el.nextElementSibling;
  return more && /-loadmore$/.test(more.id) ? more : null;
};

// Waits until the entry stands in its row: an entry still hidden takes no focus.
function giveFocus(g) {
  var rec;
  for (; g.focusAt !== undefined && g.focusAt < g.recs.length; g.focusAt++) {
    rec = g.recs[g.focusAt];
    if (rec.r < 0) continue;
    if (!rec.placed) return;
    rec.el.focus();
    break;
  }
  g.focusAt = undefined;
}

// A polite live region after the gallery's Load More container tells a screen reader how many
// pictures arrived, without taking it from what it reads. It is there from the start, empty:
// a screen reader speaks only the changes of a region it already knows.
function liveRegion(g) {
  var more = loadMore(g);
  if (more && !g.live) {
    g.live = div('rq-live');
    g.live.setAttribute('role', 'status');
    g.live.setAttribute('aria-live', 'polite');
    more.after(g.live);
  }
}

function announce(g, added) {
  liveRegion(g);
  if (g.live && added > 0)
    g.live.textContent = `${added} ${added > 1 ? 'pictures' : 'picture'} added, ${g.recs.length} shown`;
}

// No prototype, so that only these names are commands (not, say, "toString").
var COMMANDS = { __proto__: null, norewind: noRewind, destroy };

$.fn[NAME] = function (arg) {
  var run = start;
  if (typeof arg === 'string') {
    run = COMMANDS[arg];
    if (!run) {
      warn('unknown command ' + arg);
      return this;
    }
  } else if (arg !== null && arg !== undefined && typeof arg !== 'object') {
    warn(`bad options (${typeof arg})`);
    arg = null;
  }
  return this.each(function () {
    run(this, arg || {});
  });
};
$.fn[NAME].defaults = $.extend({}, BUILT_IN);
addSheet();
watchDensity();
