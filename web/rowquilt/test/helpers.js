// Page-side helpers: build a gallery in #g, wait for its layout, and report its geometry.
window.rq = {
  completes: 0,
  warnings: [],
  entry: function (id, w, h, o) {
    o = o || {};
    var n = +String(id).replace(/\D/g, '') || 0;
    var c = ['4488cc', 'cc8844', '44aa66', 'aa44aa', 'ccbb33', '336699'][n % 6];
    var src = o.src || '/img/' + w + '/' + h + '.png?c=' + c + (o.delay != null ? '&delay=' + o.delay : '');
    var size = o.attrs === false ? '' : ' width="' + w + '" height="' + h + '"';
    var tag = o.tag || 'a';
    var img = '<img src="' + src + '"' + size + ' alt="' + id + '">';
    if (o.nested) img = '<a href="#' + id + '">' + img + '</a>';
    return '<' + tag + ' href="#' + id + '" data-id="' + id + '" data-w="' + w + '" data-h="' + h + '"' +
      (o.cls ? ' class="' + o.cls + '"' : '') + '>' + img + '</' + tag + '>';
  },
  setup: function (html, width) {
    document.body.innerHTML = '<div id="wrap" style="width:' + width + 'px"><div id="g">' + html + '</div></div>';
    rq.completes = 0;
    $('#g').on('rowquilt-complete', function () { rq.completes++; });
  },
  // The next rowquilt-complete of #g; bounded so that a fault fails the test instead of hanging it.
  next: function (ms) {
    return new Promise(function (resolve, reject) {
      var t = setTimeout(function () { reject(new Error('no rowquilt-complete within ' + (ms || 10000) + ' ms')); }, ms || 10000);
      $('#g').one('rowquilt-complete', function () { clearTimeout(t); resolve(); });
    });
  },
  start: function (options) {
    var p = rq.next();
    $('#g').rowquilt(options);
    return p;
  },
  // The layout shift from the call on, for #g whose pictures the page showed before it.
  shiftOfStart: function (options) {
    var total = 0, ob;
    var add = function (list) { list.forEach(function (e) { total += e.value; }); };
    return Promise.all([].map.call(document.querySelectorAll('#g img'), function (i) { return i.decode(); }))
      .then(function () { return rq.frames(3); })
      .then(function () {
        ob = new PerformanceObserver(function (l) { add(l.getEntries()); });
        ob.observe({ type: 'layout-shift' });
        return rq.start(options);
      })
      .then(function () { return rq.frames(10); })
      .then(function () { return new Promise(function (r) { setTimeout(r, 700); }); })
      .then(function () {
        add(ob.takeRecords());
        ob.disconnect();
        return total;
      });
  },
  frames: function (n) {
    return new Promise(function (resolve) {
      (function step(k) { k ? requestAnimationFrame(function () { step(k - 1); }) : resolve(); })(n);
    });
  },
  snapshot: function () {
    var g = document.getElementById('g'), gr = g.getBoundingClientRect();
    var rel = function (r) { return { left: r.left - gr.left, top: r.top - gr.top, right: r.right - gr.left, bottom: r.bottom - gr.top }; };
    var entries = [], i, e, cs, img;
    for (i = 0; i < g.children.length; i++) {
      e = g.children[i];
      if (/spinner/.test(e.className)) continue;
      cs = getComputedStyle(e);
      img = e.querySelector('img');
      entries.push({
        id: e.getAttribute('data-id'),
        w: +e.getAttribute('data-w'),
        h: +e.getAttribute('data-h'),
        box: rel(e.getBoundingClientRect()),
        img: img && rel(img.getBoundingClientRect()),
        shown: cs.display != 'none' && cs.visibility != 'hidden',
        display: cs.display,
        visibleClass: /(^|\s)rq-entry-visible(\s|$)/.test(e.className),
        filtered: /(^|\s)rq-filtered(\s|$)/.test(e.className)
      });
    }
    var sp = g.querySelector('.spinner');
    return {
      width: g.clientWidth,
      height: gr.height,
      className: g.className,
      spinner: sp ? sp.getElementsByTagName('span').length : 0,
      entries: entries
    };
  }
};
(function () {
  var warn = console.warn;
  console.warn = function (text) {
    rq.warnings.push(String(text));
    return warn.apply(console, arguments);
  };
})();
