// The page's start as a newcomer meets it: a loading note until the first
// frame, a plain message with what to do for each way the start can fail
// (the loader or the wasm missing, no WebGL, opened as a file), with every
// control off; a start without boot.js or with the wasm under another type;
// and the dark style around an unchanged picture.
'use strict';
const { test, drawn } = require('./browser.js');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { startBrowser, openPage, settle, canvasPixels, differing, SITE } = require('./browser.js');

// A copy of the built site without the named file.
function siteWithout(name) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'terrain-site-'));
  fs.cpSync(SITE, dir, { recursive: true });
  fs.rmSync(path.join(dir, name));
  return dir;
}

// What the page shows once its start has come to an end, one way or another.
async function outcome(page) {
  await page.waitForFunction(() => !document.getElementById('failed').hidden ||
                                   (window.terrainPage && window.terrainPage.frames() > 0));
  return page.evaluate(() => ({
    failed: document.getElementById('failed').hidden ? '' : document.getElementById('failed').textContent,
    // Laid out and in sight, not only in the document.
    shown: document.getElementById('failed').checkVisibility() && document.getElementById('loading').checkVisibility(),
    loading: document.getElementById('loading').hidden ? '' : document.getElementById('loading').textContent,
    enabled: Array.from(document.querySelectorAll('button')).filter((b) => !b.disabled).map((b) => b.textContent),
    name: document.getElementById('canvas').getAttribute('aria-label'),
  }));
}

const FAILURES = [
  ['the wasm missing', { site: siteWithout('terrain-viewer.wasm') }, (s) => s.base, /terrain-viewer\.wasm, could not be loaded.*\.\/run\.sh --web/],
  ['the loader missing', { site: siteWithout('terrain-viewer.js') }, (s) => s.base, /terrain-viewer\.js, could not be loaded/],
  ['no WebGL', { args: ['--disable-webgl', '--disable-3d-apis'] }, (s) => s.base, /offers no WebGL.*another browser/],
  ['opened as a file', {}, () => 'file://' + path.join(SITE, 'index.html'), /opened as a file.*\.\/run\.sh --web/],
];

for (const [name, options, address, message] of FAILURES) {
  test(`a start that fails, ${name}, says why and what to do, with every control off`, async () => {
    const session = await startBrowser(options);
    try {
      const page = await session.browser.newPage();
      await page.goto(address(session));
      const o = await outcome(page);
      assert.match(o.failed, message);
      assert.ok(o.shown, 'the message is not in sight');
      assert.strictEqual(o.loading, o.failed, 'the message is not where the picture would be');
      assert.deepStrictEqual(o.enabled, []);
      assert.match(o.name, /could not start/);
    } finally {
      await session.close();
      if (options.site) fs.rmSync(options.site, { recursive: true, force: true });
    }
  });
}

test('while the wasm loads the canvas says so; then the note goes', async () => {
  const session = await startBrowser();
  try {
    const page = await session.browser.newPage();
    // The wasm held back until the note has been seen.
    await page.setRequestInterception(true);
    let release;
    const held = new Promise((r) => { release = r; });
    page.on('request', async (r) => {
      if (r.url().endsWith('.wasm')) await held;
      r.continue();
    });
    await page.goto(session.base + '?seed=5', { waitUntil: 'domcontentloaded' });
    // The page's text waits for the first frame only briefly: the note and
    // the controls come into sight while the wasm is still on its way.
    await page.waitForFunction(() => document.getElementById('loading').textContent.startsWith('Loading') &&
                                     document.getElementById('loading').checkVisibility() &&
                                     document.querySelector('#commands button').checkVisibility());
    assert.ok(await page.$eval('#commands button', (b) => b.disabled), 'a button works before the viewer');
    release();
    await drawn(page);
    assert.strictEqual(await page.$eval('#loading', (e) => e.hidden), true);
    assert.strictEqual(await page.$eval('#commands button', (b) => b.disabled), false);
  } finally {
    await session.close();
  }
});

// The wasm is compiled by boot.js as it streams in; without boot.js, or from
// a host that gives it another type than application/wasm, the start module
// compiles it from its bytes, and the page starts all the same.
const DETOURS = [
  ['without boot.js', { site: siteWithout('boot.js') }, null],
  ['with the wasm served as application/octet-stream', {}, 'application/octet-stream'],
];
for (const [name, options, wasmType] of DETOURS) {
  test(`the viewer starts ${name}, its text in sight`, async () => {
    const session = await startBrowser(options);
    try {
      const page = await session.browser.newPage();
      if (wasmType) {
        await page.setRequestInterception(true);
        const wasm = fs.readFileSync(path.join(SITE, 'terrain-viewer.wasm'));
        page.on('request', (r) => (r.url().endsWith('/terrain-viewer.wasm')
          ? r.respond({ status: 200, contentType: wasmType, body: wasm }) : r.continue()));
      }
      await page.goto(session.base + '?seed=5');
      await drawn(page);
      assert.strictEqual(await page.$eval('#failed', (e) => e.hidden), true);
      assert.ok(await page.$eval('#commands button', (b) => !b.disabled && b.checkVisibility()));
      assert.ok(await page.$eval('#top h1', (e) => e.checkVisibility()));
    } finally {
      await session.close();
      if (options.site) fs.rmSync(options.site, { recursive: true, force: true });
    }
  });
}

test('dark mode styles the page around the canvas; the picture is the same', async () => {
  const session = await startBrowser();
  try {
    const light = await openPage(session, '?seed=1767225600');
    const dark = await session.browser.newPage();
    await dark.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
    await dark.goto(session.base + '?seed=1767225600');
    await drawn(dark);
    const colours = (p) => p.evaluate(() => [getComputedStyle(document.body).backgroundColor,
                                             getComputedStyle(document.body).color]);
    assert.deepStrictEqual(await colours(light), ['rgb(250, 250, 250)', 'rgb(34, 34, 34)']);
    assert.deepStrictEqual(await colours(dark), ['rgb(21, 23, 26)', 'rgb(230, 230, 230)']);
    for (const p of [light, dark]) await p.keyboard.press('6');
    await settle(light);
    const a = await canvasPixels(light);
    await settle(dark);
    assert.strictEqual(differing(a, await canvasPixels(dark), 0), 0);
  } finally {
    await session.close();
  }
});

// What the first frame needs is asked for by the page itself, all at once
// (one level of requests under the document), the wasm once; the lesson,
// downloads and offline modules only after it. The context is made once, at
// the laid-out size, and the drawing buffer never changes size after it.
test('the first frame needs one level of requests and one drawing-buffer size; the features load after it', async () => {
  const session = await startBrowser();
  try {
    const page = await session.browser.newPage();
    await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3 });
    await page.evaluateOnNewDocument(() => {
      const width = Object.getOwnPropertyDescriptor(HTMLCanvasElement.prototype, 'width');
      const getContext = HTMLCanvasElement.prototype.getContext;
      window.canvasLog = [];
      Object.defineProperty(HTMLCanvasElement.prototype, 'width', {
        get() { return width.get.call(this); },
        set(v) {
          if (this.id === 'canvas') window.canvasLog.push('width ' + v);
          width.set.call(this, v);
        },
      });
      HTMLCanvasElement.prototype.getContext = function (...args) {
        if (this.id === 'canvas') window.canvasLog.push(`context at ${this.width} x ${this.height}`);
        return getContext.apply(this, args);
      };
    });
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    const requests = [];
    cdp.on('Network.requestWillBeSent', (e) => requests.push({ url: e.request.url, initiator: e.initiator.type }));
    await page.goto(session.base + '?seed=5');
    await page.waitForFunction(() => window.terrainPage && window.terrainPage.ready());
    // The offline copy is asked for once the other features have started.
    await page.waitForFunction(() => performance.getEntriesByType('resource').some((r) => r.name.endsWith('/install.js')));
    const got = await page.evaluate(() => ({
      firstFrame: performance.getEntriesByName('terrain-first-frame')[0].startTime,
      resources: performance.getEntriesByType('resource').map((r) => [r.name.split('/').pop(), r.startTime]),
      log: window.canvasLog,
      side: document.getElementById('canvas').width,
      state: window.terrainPage.state(),
    }));
    const name = (url) => new URL(url).pathname.slice(1);
    const before = got.resources.filter(([, t]) => t < got.firstFrame).map(([n]) => n);
    for (const needed of ['main.js', 'viewer.js', 'context.js', 'terrain-viewer.js', 'terrain-viewer.wasm']) {
      assert.ok(before.includes(needed), `${needed} not loaded before the first frame`);
    }
    for (const later of ['lesson.js', 'download.js', 'install.js', 'dom.js']) {
      assert.ok(!before.includes(later), `${later} loaded before the first frame`);
      assert.ok(got.resources.some(([n]) => n === later), `${later} never loaded`);
    }
    // Every request the start makes before the first frame comes from the document.
    for (const r of requests.filter((q) => before.includes(name(q.url)))) {
      assert.strictEqual(r.initiator, 'parser', `${name(r.url)} asked for by ${r.initiator}, not by index.html`);
    }
    assert.strictEqual(requests.filter((r) => name(r.url) === 'terrain-viewer.wasm').length, 1, 'the wasm fetched twice');
    // 390 CSS px less the margins, at ratio 3: the buffer's side from the start.
    assert.strictEqual(got.side, 3 * (390 - 24));
    assert.deepStrictEqual(got.log, [`width ${got.side}`, `context at ${got.side} x ${got.side}`],
                           'the drawing buffer changed size after the context was made');
    assert.strictEqual(got.state.level, 1);
    await page.close();
  } finally {
    await session.close();
  }
});
