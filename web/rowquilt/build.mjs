// Builds dist/jquery.rowquilt.min.js; the output depends only on the sources and the pinned esbuild.
import { build } from 'esbuild';

await build({
  entryPoints: ['src/jquery.rowquilt.js'],
  outfile: 'dist/jquery.rowquilt.min.js',
  bundle: true,
  minify: true,
  format: 'iife',
  target: ['es2015'],
  legalComments: 'none',
  logLevel: 'warning'
});
