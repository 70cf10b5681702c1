// What the benchmark pages need besides the plugin: the row geometry on its own and the
// baseline, Flickr's justified-layout, used as published.
import { buildRows } from '../src/rows.js';
import justifiedLayout from 'justified-layout';

window.bench = { buildRows, justifiedLayout };
