// Builds dist/jquery.rowquilt.min.js; the output depends only on the sources and the pinned esbuild.
// The plugin's own record fields get short names; the list holds none that the page, jQuery or
// the DOM know (options, styles, element properties keep theirs).
const INTERNAL = ['el', 'img', 'recs', 'loading', 'unshown', 'open', 'order', 'spinner', 'missing', 'timer', 'ro',
  'onResize', 'hadClass', 'caption', 'placed', 'hidden', 'shown', 'queued', 'done', 'ok', 'closed', 'rows', 'end', 'final', 'lookAhead',
  'savedStyle', 'cp', 'sharpSrc', 'link', 'size', 'grid', 'mute', 'wide', 'taken', 'atOnce', 'offered', 'picture', 'saved', 'later', 'first',
  'hold', 'placeY', 'laterTimer', 'onScroll', 'going'];
import { build } from 'esbuild';

await build({
  entryPoints: ['src/jquery.rowquilt.js'],
  outfile: 'dist/jquery.rowquilt.min.js',
  bundle: true,
  minify: true,
  format: 'iife',
  target: ['es2015'],
  legalComments: 'none',
  mangleProps: new RegExp('^(' + INTERNAL.join('|') + ')$'),
  logLevel: 'warning'
});
