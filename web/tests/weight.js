// The page's weight and start-up time, for bench.sh: every file of the built
// site raw and gzipped (as web/serve.js sends it), failing over 150 kB gzipped
// in all, then the time from navigation to the first frame in headless chromium.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { startBrowser, SITE } = require('./browser.js');
const { GZIP } = require('../serve.js');

const LIMIT = 150 * 1000; // bytes, gzipped, the whole site
const LOADS = 5;

function filesOf(dir, prefix = '') {
  const out = [];
  for (const e of fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1))) {
    const rel = prefix + e.name;
    if (e.isDirectory()) out.push(...filesOf(path.join(dir, e.name), rel + '/'));
    else if (e.isFile()) out.push(rel);
  }
  return out;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Milliseconds from navigation start to the first frame the viewer drew,
// taken inside the page at the animation frame that first sees it.
async function firstFrame(context, base) {
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    const look = () => {
      if (window.terrainPage && window.terrainPage.frames() > 0) window.firstFrameAt = performance.now();
      else requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  });
  await page.goto(base);
  await page.waitForFunction(() => window.firstFrameAt !== undefined, { timeout: 30000 });
  const ms = await page.evaluate(() => window.firstFrameAt);
  await page.close();
  return ms;
}

async function main() {
  const files = filesOf(SITE);
  let raw = 0;
  let packed = 0;
  console.log(`${'file'.padEnd(28)} ${'bytes'.padStart(9)} ${'sent'.padStart(9)}  (sent: gzipped as web/serve.js sends it)`);
  for (const f of files) {
    const body = fs.readFileSync(path.join(SITE, f));
    // Images go as they are: PNG is compressed already.
    const gz = GZIP.has(path.extname(f)) ? zlib.gzipSync(body, { level: 9 }).length : body.length;
    raw += body.length;
    packed += gz;
    console.log(`${f.padEnd(28)} ${String(body.length).padStart(9)} ${String(gz).padStart(9)}`);
  }
  console.log(`${`all ${files.length} files`.padEnd(28)} ${String(raw).padStart(9)} ${String(packed).padStart(9)}`);
  const met = packed <= LIMIT;
  console.log(`target: the whole site at most ${LIMIT / 1000} kB gzipped: ${(packed / 1000).toFixed(1)} kB, ${met ? 'met' : 'MISSED'}`);

  const session = await startBrowser();
  try {
    // Cold: a fresh browser context each time, nothing cached. Warm: one
    // context, so every file is revalidated (304) rather than sent.
    const cold = [];
    for (let i = 0; i < LOADS; i++) {
      const context = await session.browser.createBrowserContext();
      cold.push(await firstFrame(context, session.base));
      await context.close();
    }
    const context = await session.browser.createBrowserContext();
    await firstFrame(context, session.base);
    const warm = [];
    for (let i = 0; i < LOADS; i++) warm.push(await firstFrame(context, session.base));
    await context.close();
    const fmt = (xs) => xs.map((x) => x.toFixed(0)).join(' ');
    console.log(`navigation to first frame, cold cache: median ${median(cold).toFixed(0)} ms of ${LOADS} (${fmt(cold)})`);
    console.log(`navigation to first frame, warm cache: median ${median(warm).toFixed(0)} ms of ${LOADS} (${fmt(warm)})`);
  } finally {
    await session.close();
  }
  if (!met) process.exitCode = 1;
}

main().catch((e) => {
  console.error(`weight.js: ${e.message}`);
  process.exitCode = 1;
});
