// The page's weight and start-up, for bench.sh: every file of the built site
// raw and gzipped (as web/serve.js sends it), failing over 180 kB gzipped in
// all; the bytes a first visit sends (the page, its later modules and the
// offline copy); then the first frame against a bare WebGL page's, loaded
// interleaved in one headless chromium, in a new browser context and warm.
// Usage: node web/tests/weight.js   (FIRST_FRAME_PAIRS, default 9, at least 7)
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { startBrowser, SITE } = require('./browser.js');
const { serve, GZIP } = require('../serve.js');

const LIMIT = 180 * 1000;   // bytes, gzipped, the whole site
const FIRST_VISIT = 1.2;    // a first visit sends at most this many times the site
const FIRST_FRAME = 1.5;    // the page's first frame at most this many times the bare page's
const PAIRS = Math.max(7, Number(process.env.FIRST_FRAME_PAIRS || 9));

function filesOf(dir, prefix = '') {
  const out = [];
  for (const e of fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1))) {
    const rel = prefix + e.name;
    if (e.isDirectory()) out.push(...filesOf(path.join(dir, e.name), rel + '/'));
    else if (e.isFile()) out.push(rel);
  }
  return out;
}

// A context's close can race its service worker's own session: the context is gone either way.
const closeContext = (context) => context.close().catch(() => {});

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

// The bare page: a context of the page's size, cleared, one triangle; the
// time it is drawn, as the page records its own (a mark after the draw calls).
const BARE_HTML = '<!doctype html><html lang="en"><head><meta charset="utf-8"><title>bare</title>' +
  '<script src="bare.js" defer></script></head><body><canvas id="c"></canvas></body></html>\n';
const BARE_JS = `'use strict';
const side = Number(new URLSearchParams(location.search).get('side')) || 600;
const canvas = document.getElementById('c');
canvas.width = side; canvas.height = side;
canvas.style.width = canvas.style.height = side / devicePixelRatio + 'px';
const gl = canvas.getContext('webgl', { alpha: false, antialias: false, stencil: false, preserveDrawingBuffer: true });
const shader = (type, text) => { const s = gl.createShader(type); gl.shaderSource(s, text); gl.compileShader(s); return s; };
const p = gl.createProgram();
gl.attachShader(p, shader(gl.VERTEX_SHADER, 'attribute vec2 a; void main() { gl_Position = vec4(a, 0.0, 1.0); }'));
gl.attachShader(p, shader(gl.FRAGMENT_SHADER, 'precision mediump float; void main() { gl_FragColor = vec4(0.2, 0.5, 0.2, 1.0); }'));
gl.linkProgram(p); gl.useProgram(p);
gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-0.8, -0.8, 0.8, -0.8, 0, 0.8]), gl.STATIC_DRAW);
gl.enableVertexAttribArray(0);
gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
gl.clearColor(0, 0, 0, 1);
gl.clear(gl.COLOR_BUFFER_BIT);
gl.drawArrays(gl.TRIANGLES, 0, 3);
performance.mark('terrain-first-frame');
`;

// Milliseconds from navigation start to the first frame: the page's own mark
// when it makes one, else the end of the animation-frame callback that drew it.
async function firstFrame(context, url) {
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    const raf = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (cb) => raf((t) => {
      cb(t);
      if (window.drawnAt === undefined && window.terrainPage && window.terrainPage.frames() > 0) {
        window.drawnAt = performance.now();
      }
    });
  });
  await page.goto(url);
  const ms = await page.waitForFunction(() => {
    const mark = performance.getEntriesByName('terrain-first-frame')[0];
    return mark ? mark.startTime : window.drawnAt;
  }, { timeout: 30000, polling: 50 });
  const value = await ms.jsonValue();
  await page.close();
  return value;
}

// Bytes a first visit sends, as the network counts them (headers included):
// the page until it is idle, its offline copy installed.
async function firstVisitBytes(session) {
  const context = await session.browser.createBrowserContext();
  const page = await context.newPage();
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  let bytes = 0;
  let requests = 0;
  cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; requests++; });
  // The worker's own requests come through its target.
  const workerBytes = { bytes: 0, requests: 0 };
  const seen = new Set();
  const watchWorker = async (target) => {
    if (target.type() !== 'service_worker' || seen.has(target)) return;
    seen.add(target);
    const s = await target.createCDPSession();
    s.on('Network.loadingFinished', (e) => { workerBytes.bytes += e.encodedDataLength; workerBytes.requests++; });
    await s.send('Network.enable').catch(() => {});
  };
  session.browser.on('targetcreated', watchWorker);
  await page.goto(session.base);
  await page.waitForFunction(async () => {
    const r = navigator.serviceWorker && await navigator.serviceWorker.getRegistration();
    return r && r.active && r.active.state === 'activated';
  }, { timeout: 30000, polling: 100 });
  await new Promise((r) => setTimeout(r, 1000));
  session.browser.off('targetcreated', watchWorker);
  // The drawing buffer's side, for the bare page's canvas.
  const side = await page.evaluate(() => document.getElementById('canvas').width);
  await closeContext(context);
  return { bytes: bytes + workerBytes.bytes, requests: requests + workerBytes.requests, side };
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
  const wasm = zlib.gzipSync(fs.readFileSync(path.join(SITE, 'terrain-viewer.wasm')), { level: 9 }).length;
  console.log(`page weight: ${(packed / 1000).toFixed(1)} kB gzipped in ${files.length} files; ` +
              `the wasm ${(wasm / 1000).toFixed(1)} kB gzipped`);
  let status = 0;
  const met = packed <= LIMIT;
  if (!met) status = 1;
  console.log(`target: the whole site at most ${LIMIT / 1000} kB gzipped: ${(packed / 1000).toFixed(1)} kB, ${met ? 'met' : 'MISSED'}`);

  const bareDir = fs.mkdtempSync(path.join(os.tmpdir(), 'terrain-bare-'));
  fs.writeFileSync(path.join(bareDir, 'index.html'), BARE_HTML);
  fs.writeFileSync(path.join(bareDir, 'bare.js'), BARE_JS);
  const bareServer = await new Promise((resolve) => { const s = serve(bareDir, 0, () => resolve(s)); });
  const session = await startBrowser();
  try {
    const visit = await firstVisitBytes(session);
    const ratio = visit.bytes / packed;
    const visitMet = ratio <= FIRST_VISIT;
    if (!visitMet) status = 1;
    console.log(`first visit: ${(visit.bytes / 1000).toFixed(1)} kB in ${visit.requests} requests, ` +
                `${ratio.toFixed(2)} x the site's ${(packed / 1000).toFixed(1)} kB`);
    console.log(`target: a first visit sends at most ${FIRST_VISIT} x the site: ${ratio.toFixed(2)}, ${visitMet ? 'met' : 'MISSED'}`);

    // The bare page's canvas has the page's drawing-buffer side.
    const side = visit.side;
    const pageUrl = session.base;
    const bareUrl = `http://127.0.0.1:${bareServer.address().port}/?side=${side}`;
    console.log(`first frame: the page against a bare WebGL page (canvas ${side} x ${side}, clear, one triangle), ` +
                `${PAIRS} interleaved pairs, medians`);

    const results = {};
    // New context: each load in a fresh browser context, nothing cached.
    const fresh = { page: [], bare: [], ratio: [] };
    for (let i = 0; i < PAIRS; i++) {
      const order = i % 2 ? ['bare', 'page'] : ['page', 'bare'];
      const got = {};
      for (const which of order) {
        const context = await session.browser.createBrowserContext();
        got[which] = await firstFrame(context, which === 'page' ? pageUrl : bareUrl);
        await closeContext(context);
      }
      fresh.page.push(got.page); fresh.bare.push(got.bare); fresh.ratio.push(got.page / got.bare);
    }
    results['new context'] = fresh;
    // Warm: one context each, loaded once before, so every file is in its
    // caches (and the page's offline copy installed).
    const warm = { page: [], bare: [], ratio: [] };
    const contexts = { page: await session.browser.createBrowserContext(), bare: await session.browser.createBrowserContext() };
    await firstFrame(contexts.page, pageUrl);
    await new Promise((r) => setTimeout(r, 1500));
    await firstFrame(contexts.bare, bareUrl);
    for (let i = 0; i < PAIRS; i++) {
      const order = i % 2 ? ['bare', 'page'] : ['page', 'bare'];
      const got = {};
      for (const which of order) got[which] = await firstFrame(contexts[which], which === 'page' ? pageUrl : bareUrl);
      warm.page.push(got.page); warm.bare.push(got.bare); warm.ratio.push(got.page / got.bare);
    }
    await closeContext(contexts.page);
    await closeContext(contexts.bare);
    results.warm = warm;

    const fmt = (xs) => xs.map((x) => x.toFixed(0)).join(' ');
    for (const [name, r] of Object.entries(results)) {
      const m = median(r.ratio);
      const ok = m <= FIRST_FRAME;
      if (!ok) status = 1;
      console.log(`first frame, ${name}: page ${median(r.page).toFixed(0)} ms (${fmt(r.page)}), ` +
                  `bare ${median(r.bare).toFixed(0)} ms (${fmt(r.bare)})`);
      console.log(`target: first frame, ${name}, at most ${FIRST_FRAME} x the bare page's: median ratio ` +
                  `${m.toFixed(2)}, ${ok ? 'met' : 'MISSED'}`);
    }
  } finally {
    await session.close();
    bareServer.close();
    fs.rmSync(bareDir, { recursive: true, force: true });
  }
  process.exitCode = status;
}

main().catch((e) => {
  console.error(`weight.js: ${e.stack}`);
  process.exitCode = 1;
});
