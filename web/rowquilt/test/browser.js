// Starts Debian's Chromium through playwright-core with a fresh profile; every request that
// is not for our own localhost server is refused, so a run never reaches the network.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('which', [name], { encoding: 'utf8' }).trim();
    } catch {}
  }
  throw new Error('Chromium not found: install it (apt-get install -y chromium) or set CHROMIUM');
}

// options add to or replace the context's (a phone's screen and touch, say).
export async function launch(origin, options = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'rowquilt-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    viewport: { width: 1200, height: 900 },
    ...options,
    args: [
      '--headless',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync'
    ]
  });
  await context.route((url) => !url.href.startsWith(origin + '/'), (route) => route.abort());
  return {
    context,
    close: async () => {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    }
  };
}

export function outputDir() {
  const dir = process.env.TEST_OUTPUT_DIR || path.join(os.tmpdir(), 'rowquilt-test-output');
  fs.mkdirSync(dir, { recursive: true });
  return dir;
}
