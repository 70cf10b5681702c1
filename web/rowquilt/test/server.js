// A localhost-only static server for the browser tests and benchmarks. Images are made on
// request: /img/W/H.png?delay=MS&c=RRGGBB is a W×H PNG of one colour, sent after MS ms.
// extra maps further addresses to functions of the URL giving { type, body }, sent after
// delay ms if that is given.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

const CRC = new Int32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c;
});
function crc32(buf) {
  let c = -1;
  for (const b of buf) c = CRC[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ -1) >>> 0;
}
function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}
export function png(width, height, rgb = [0x44, 0x88, 0xcc]) {
  const head = Buffer.alloc(13);
  head.writeUInt32BE(width, 0);
  head.writeUInt32BE(height, 4);
  head.set([8, 2, 0, 0, 0], 8); // 8 bits, RGB
  const row = Buffer.alloc(1 + width * 3);
  for (let x = 0; x < width; x++) row.set(rgb, 1 + x * 3);
  const raw = Buffer.concat(Array.from({ length: height }, () => row));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', head),
    chunk('IDAT', zlib.deflateSync(raw)),
    chunk('IEND', Buffer.alloc(0))
  ]);
}

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.mjs': 'text/javascript' };
// Files the pages may ask for, by address; nothing else under the folder is served.
const ALIASES = {
  '/jquery-1.js': 'node_modules/jquery/dist/jquery.min.js',
  '/jquery-3.js': 'node_modules/jquery3/dist/jquery.min.js',
  '/rowquilt.js': 'dist/jquery.rowquilt.min.js'
};

export function startServer(extra = {}) {
  const cache = new Map();
  const timers = new Set();
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    const send = (status, type, body) => {
      res.writeHead(status, { 'content-type': type, 'cache-control': 'no-store' });
      res.end(body);
    };
    const m = /^\/img\/(\d+)\/(\d+)\.png$/.exec(url.pathname);
    if (m) {
      const key = url.pathname + url.searchParams.get('c');
      const c = url.searchParams.get('c') || '4488cc';
      if (!cache.has(key)) cache.set(key, png(+m[1], +m[2], [0, 2, 4].map((i) => parseInt(c.slice(i, i + 2), 16))));
      const t = setTimeout(() => {
        timers.delete(t);
        send(200, 'image/png', cache.get(key));
      }, +url.searchParams.get('delay') || 0);
      timers.add(t);
      return;
    }
    if (extra[url.pathname]) {
      const { type, body, delay } = extra[url.pathname](url);
      if (!delay) return send(200, type, body);
      const t = setTimeout(() => {
        timers.delete(t);
        send(200, type, body);
      }, delay);
      return timers.add(t);
    }
    const rel = ALIASES[url.pathname] || (/^\/(test|bench)\/[\w.-]+$/.test(url.pathname) && url.pathname.slice(1));
    if (!rel) return send(404, 'text/plain', 'not found');
    fs.readFile(path.join(root, rel), (err, body) => {
      if (err) send(404, 'text/plain', 'not found');
      else send(200, TYPES[path.extname(rel)] || 'application/octet-stream', body);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        origin: `http://127.0.0.1:${server.address().port}`,
        close: () =>
          new Promise((done) => {
            for (const t of timers) clearTimeout(t);
            server.closeAllConnections();
            server.close(done);
          })
      });
    });
  });
}
