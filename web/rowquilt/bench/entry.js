// What the benchmark pages need besides the plugin: the row geometry on its own, the greedy
// geometry it replaced, the quality figures and the page baseline, Flickr's justified-layout,
// used as published.
import { buildRows } from '../src/rows.js';
import { greedyRows } from './greedy-rows.js';
import { qualityCells, cropCells, arrivalCells } from './quality.js';
import justifiedLayout from 'justified-layout';

window.bench = { buildRows, greedyRows, qualityCells, cropCells, arrivalCells, justifiedLayout };
