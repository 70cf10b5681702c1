// Page-side measurements. Every figure is a median of several runs, and every comparison is
// made in the same page against the baseline.
(function () {
  function median(a) {
    a = a.slice().sort(function (x, y) { return x - y; });
    return a[a.length >> 1];
  }
  function sizes(n, seed) {
    var out = [];
    for (var i = 0; i < n; i++) {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      out.push([80 + (seed % 320), 80 + (Math.floor(seed / 1000) % 220)]);
    }
    return out;
  }
  function markup(list, from) {
    var s = '';
    for (var i = 0; i < list.length; i++)
      s += '<a href="#' + (from + i) + '"><img src="/img/4/3.png" width="' + list[i][0] + '" height="' + list[i][1] + '"></a>';
    return s;
  }
  var OPTIONS = { rowHeight: 120, margins: 6, border: -1 };
  var gallerySeq = 0;
  function fresh(html, width, keepSheet) {
    // The plugin's galleries go first, and with the last one its style sheet, so that the
    // baseline never runs under the plugin's rules and each first layout pays for adding them;
    // unless the sheet is kept, as a page has it from the plugin's loading on (the galleries
    // are then dropped without destroy).
    if (!keepSheet) $('.rowquilt').rowquilt('destroy');
    document.body.innerHTML = '';
    var wrap = document.createElement('div');
    wrap.className = 'wrap';
    wrap.style.width = width + 'px';
    var g = document.createElement('div');
    g.id = 'g' + ++gallerySeq;
    g.innerHTML = html;
    wrap.appendChild(g);
    document.body.appendChild(wrap);
    document.body.offsetHeight; // parsing and the first layout are not part of what is timed
    return g;
  }

  // The baseline: justified-layout's geometry and a plain loop writing it to the elements.
  function baselineLayout(g, width) {
    var kids = g.children, n = kids.length, ratios = new Array(n), imgs = new Array(n), i;
    for (i = 0; i < n; i++) {
      imgs[i] = kids[i].firstChild;
      ratios[i] = imgs[i].getAttribute('width') / imgs[i].getAttribute('height');
    }
    var res = bench.justifiedLayout(ratios, {
      containerWidth: width, containerPadding: OPTIONS.margins, boxSpacing: OPTIONS.margins, targetRowHeight: OPTIONS.rowHeight
    });
    for (i = 0; i < n; i++) {
      var b = res.boxes[i], s = kids[i].style, is = imgs[i].style;
      s.left = b.left + 'px';
      s.top = b.top + 'px';
      s.width = b.width + 'px';
      s.height = b.height + 'px';
      is.width = b.width + 'px';
      is.height = b.height + 'px';
      is.marginLeft = -b.width / 2 + 'px';
      is.marginTop = -b.height / 2 + 'px';
    }
    g.style.height = res.containerHeight + 'px';
  }

  // A new frame, once its rendering is done.
  function afterFrame() {
    return new Promise(function (r) { requestAnimationFrame(function () { setTimeout(r, 0); }); });
  }
  // The pictures of entries i show: their entry visible and not transparent, the picture
  // fully opaque (a fade counts once it ends).
  function visible(g, list) {
    return list.every(function (i) {
      var e = g.children[i], es = getComputedStyle(e);
      return es.visibility == 'visible' && es.opacity == '1' && getComputedStyle(e.firstChild).opacity == '1';
    });
  }
  // Milliseconds from t0 until the end of the first frame that shows the pictures of entries list.
  function untilVisible(g, list, t0) {
    return new Promise(function (resolve) {
      (function look() {
        requestAnimationFrame(function () {
          if (!visible(g, list)) return look();
          setTimeout(function () { resolve(performance.now() - t0); }, 0);
        });
      })();
    });
  }

  window.measure = {
    // From the call until the pictures are visible, on a host's page: the plugin's sheet is in
    // the head, the container has the plugin's class before the call and the pictures have
    // arrived. The baseline writes the same boxes once (entries and pictures, as in
    // baselineLayout) with the pictures opaque in their own style, in a container whose page
    // rules (.peer) hide nothing.
    visible: function (n, reps) {
      var html = markup(sizes(n, 3), 0), ours = [], base = [], k = 0;
      // The first screen's pictures and the last one.
      var seen = [0, 1, 2, 3, 4, 5, 6, 7, n - 1];
      $(fresh(markup(sizes(1, 1), 0), 1200)).rowquilt(OPTIONS);
      function step() {
        if (k++ >= reps) return Promise.resolve({ ours: median(ours), base: median(base) });
        var g = fresh(html, 1200, true), t0;
        g.className = 'rowquilt';
        return afterFrame().then(function () {
          t0 = performance.now();
          $(g).rowquilt(OPTIONS);
          return untilVisible(g, seen, t0);
        }).then(function (t) {
          ours.push(t);
          g = fresh(html, 1200, true);
          g.className = 'peer';
          return afterFrame();
        }).then(function () {
          t0 = performance.now();
          baselineLayout(g, 1200);
          for (var i = 0; i < g.children.length; i++) g.children[i].firstChild.style.opacity = 1;
          return untilVisible(g, seen, t0);
        }).then(function (t) {
          base.push(t);
        }).then(step);
      }
      return step();
    },


    // Against the greedy geometry that the row search replaced; the two are timed in turns,
    // so that a busy moment of the machine hits both alike.
    geometry: function (n, reps) {
      var r = sizes(n, 7).map(function (s) { return s[0] / s[1]; }), ours = [], base = [], k;
      var o = { width: 1188, rowHeight: 120, maxRowHeight: 0, margins: 6, x: 6, y: 6, lastRow: 'nojustify', final: true };
      // Small sizes are repeated inside one timing: the page's clock ticks in 0.1 ms.
      var inner = Math.max(1, 100000 / n);
      function time(f) {
        var t = performance.now(), j;
        for (j = 0; j < inner; j++) f(r, n, o, { left: new Array(n), top: new Array(n), width: new Array(n), height: new Array(n) });
        return (performance.now() - t) / inner;
      }
      for (k = 0; k < reps; k++) {
        ours.push(time(bench.buildRows));
        base.push(time(bench.greedyRows));
      }
      return { ours: median(ours), base: median(base) };
    },

    // From the call to rowquilt-complete (script), then the forced layout after it (browser).
    firstLayout: function (n, reps) {
      var html = markup(sizes(n, 3), 0), ours = [[], []], base = [[], []], k, g, t0, t1, t2;
      for (k = 0; k < reps; k++) {
        g = fresh(html, 1200);
        t0 = performance.now();
        $(g).one('rowquilt-complete', function () { t1 = performance.now(); }).rowquilt(OPTIONS);
        g.offsetHeight;
        t2 = performance.now();
        ours[0].push(t1 - t0);
        ours[1].push(t2 - t1);

        g = fresh(html, 1200);
        t0 = performance.now();
        g.className = 'rowquilt';
        baselineLayout(g, 1200);
        t1 = performance.now();
        g.offsetHeight;
        t2 = performance.now();
        base[0].push(t1 - t0);
        base[1].push(t2 - t1);
      }
      return { ours: ours.map(median), base: base.map(median) };
    },

    // 1200 → 900 px; each side measured inside its resize observer callback.
    resize: function (n, reps) {
      var html = markup(sizes(n, 5), 0);
      var ours = [[], []], base = [[], []];
      var frame = function () { return new Promise(function (r) { requestAnimationFrame(function () { setTimeout(r, 0); }); }); };
      var k = 0;
      function step() {
        if (k++ >= reps) return Promise.resolve({ ours: ours.map(median), base: base.map(median) });
        var g = fresh(html, 1200);
        $(g).rowquilt(OPTIONS);
        // Resizing comes long after the images faded in; their running transitions are not
        // part of a re-layout.
        return new Promise(function (r) { setTimeout(r, 700); }).then(function () {
          roTimes.length = 0;
          g.parentNode.style.width = '900px';
          return frame();
        }).then(function () {
          var t = roTimes.filter(function (x) { return x[1] - x[0] > 0.05; })[0] || roTimes[0];
          ours[0].push(t[1] - t[0]);
          ours[1].push(t[2] - t[1]);
          // The same state as the plugin's gallery before the change: laid out, images shown.
          g = fresh(html, 1200);
          g.className = 'rowquilt';
          baselineLayout(g, 1200);
          for (var i = 0; i < g.children.length; i++) g.children[i].className = 'rq-entry-visible';
          var seen = 0, done;
          var ob = new ResizeObserver(function () {
            var w = g.clientWidth;
            if (w == seen) return;
            seen = w;
            if (w != 900) return;
            var t0 = performance.now();
            baselineLayout(g, w);
            var t1 = performance.now();
            document.body.offsetHeight;
            base[0].push(t1 - t0);
            base[1].push(performance.now() - t1);
            done();
          });
          return new Promise(function (resolve) {
            done = resolve;
            ob.observe(g);
            setTimeout(function () { g.parentNode.style.width = '900px'; }, 700);
          }).then(function () { ob.disconnect(); });
        }).then(step);
      }
      return step();
    },

    // norewind after appending 10 entries to n, against a gallery of those 10 alone.
    // The load-more button is pressed on a settled gallery, so the fade-in has ended.
    noRewind: function (n, reps) {
      var list = sizes(n + 10, 9), first = markup(list.slice(0, n), 0), more = markup(list.slice(n), n);
      var ours = [], alone = [], k = 0;
      function step() {
        if (k++ >= reps) return Promise.resolve({ ours: median(ours), alone: median(alone) });
        var g = fresh(first, 1200), t0;
        $(g).rowquilt(OPTIONS);
        return new Promise(function (r) { setTimeout(r, 700); }).then(function () {
          $(g).append(more);
          g.offsetHeight;
          t0 = performance.now();
          $(g).rowquilt('norewind');
          g.offsetHeight;
          ours.push(performance.now() - t0);

          g = fresh(more, 1200);
          t0 = performance.now();
          $(g).rowquilt(OPTIONS);
          g.offsetHeight;
          alone.push(performance.now() - t0);
        }).then(step);
      }
      return step();
    }
  };
})();
