// Legal but awkward file names and texts, published by swhost and opened in Chromium: every
// picture loads, in the markup and through Load More, and no name adds anything to the page.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { cleanUp, galleryReady, launch, openPage, outputDir, sampleImages, startServer, swhost, tmpRoot } from './support.js';

let server, context;
before(async () => {
  server = await startServer(tmpRoot);
  context = await launch(server.origin);
});
after(async () => {
  await context?.close();
  await server?.close();
  cleanUp();
});

const NAMES = [
  'hash#1.jpg',
  'query?x=1.jpg',
  'pct%41.jpg',
  'fish&amp;chips.jpg',
  'q"uote.jpg',
  // Were it written into the attribute as it is, the handler would run when the picture fails.
  'x" onerror="window.injected=1;x=.5.jpg',
  'Holiday 2023 - Strand_1.jpg',
  'Über Straße 写真.jpg',
  "it's [1] {a}^.jpg"
];

// A project whose pictures carry the given names (titles stay plain: they are markup on purpose),
// published into <tmpRoot>/<name>/site; returns the page's address below the server's root.
function publishNamed(name, names, settings = [], plant = null) {
  const dir = path.join(tmpRoot, name);
  const pictures = path.join(dir, 'pictures');
  fs.mkdirSync(pictures, { recursive: true });
  const files = names.map((n, i) => {
    const file = path.join(pictures, n);
    fs.copyFileSync(sampleImages()[i % sampleImages().length], file);
    return file;
  });
  const project = path.join(dir, 'site.swp');
  swhost('new', project, '--title', name, ...files);
  const entries = files.map((f, i) => `${f}|Picture ${i + 1}|||`).join('\n');
  swhost('set', project, 'gallery1', `m_arrImages=${entries}`, ...settings);
  if (plant) plant(project);
  swhost('publish', project, path.join(dir, 'site'));
  return `/${name}/site/index.html`;
}

describe('awkward file names', () => {
  let url;
  before(() => {
    url = publishNamed('awkward', NAMES, ['m_nImagesPerPage=5', 'm_nCaptionDisplay=1']);
  });

  test('every picture loads, also through Load More, and no name adds a handler', async () => {
    server.log.length = 0;
    const { page, faults } = await openPage(context, server.origin + url);
    await galleryReady(page, 5);
    await page.click('#gallery1-loadmore button');
    await galleryReady(page, NAMES.length);
    const seen = await page.evaluate(() => ({
      injected: window.injected,
      handlers: document.querySelectorAll('[onerror]').length,
      files: [...document.querySelectorAll('#gallery1 > a')].map((a, k) => {
        const i = a.querySelector('img'), c = $.fn.rowquilt.defaults.copies, src = i.getAttribute('src');
        return {
          // The file the browser chose (the grid, sharp or AVIF copy of the same picture).
          file: decodeURIComponent(new URL(i.currentSrc).pathname.split('/').pop()).replace(/\.avif$/, ''),
          width: i.naturalWidth,
          // The same picture; its large copy where the page gives copies.
          link: a.getAttribute('href') === (c && c.sizes.gallery1[2 * k] ? src.replace(/[^/]*$/, (n) => c.large + n) : src)
        };
      })
    }));
    assert.equal(seen.injected, undefined);
    assert.equal(seen.handlers, 0);
    assert.deepEqual(seen.files.map((f) => f.file), NAMES);
    for (const f of seen.files) {
      assert.ok(f.width > 0, `${f.file} is shown`);
      assert.ok(f.link, `${f.file}: the link opens the same picture`);
    }
    assert.deepEqual(faults, []);
    assert.deepEqual(server.log.filter((r) => r.status !== 200), []);
    // The pictures Load More added fade in; the picture shows them once they have.
    await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'));
    await page.screenshot({ path: path.join(outputDir(), 'awkward-names.png'), fullPage: true });
    await page.close();
  });
});

// swhost set takes only the greatest row heights the plugin reads; the Options page stores any
// text, so a project may hold any other. The value is planted in place of a marker set before,
// and the project sealed again as swhost seals it (its length, then the CRC-32 of what precedes).
function plantMaxRowHeight(project, marker, value) {
  const text = (t) => Buffer.concat([Buffer.from([0xff, 0xfe, 0xff, t.length]), Buffer.from(t, 'utf16le')]);
  const old = fs.readFileSync(project), at = old.indexOf(text(marker));
  assert.ok(at > 0 && value.length < 255);
  const body = Buffer.concat([old.subarray(0, at), text(value), old.subarray(at + text(marker).length, old.length - 4)]);
  body.writeBigUInt64LE(BigInt(body.length + 4), 12);
  const crc = Buffer.alloc(4);
  crc.writeUInt32LE(zlib.crc32(body));
  fs.writeFileSync(project, Buffer.concat([body, crc]));
}

describe('quotes and backslashes in the max row height', () => {
  const values = ["30'0", '2\\00', "1'0\\</script><script>window.injected=1</script>"];
  values.forEach((value, i) => {
    test(`${JSON.stringify(value)} leaves the page's script running`, async () => {
      const url = publishNamed(`max-row-height-${i}`, NAMES.slice(6, 9), ['m_strMaxRowHeight=4321px'], (project) =>
        plantMaxRowHeight(project, '4321px', value)
      );
      const { page, faults } = await openPage(context, server.origin + url);
      await galleryReady(page, 3);
      assert.equal(await page.evaluate(() => window.injected), undefined);
      assert.deepEqual(faults, []);
      await page.close();
    });
  });
});
