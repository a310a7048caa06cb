// The page's start as a newcomer meets it: a loading note until the first
// frame, a plain message with what to do for each way the start can fail
// (the loader or the wasm missing, no WebGL, opened as a file), with every
// control off; and the dark style around an unchanged picture.
'use strict';
const test = require('node:test');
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
                                   (window.terrainPage && window.terrainPage.frames() > 0), { timeout: 20000 });
  return page.evaluate(() => ({
    failed: document.getElementById('failed').hidden ? '' : document.getElementById('failed').textContent,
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
    await page.waitForFunction(() => document.getElementById('loading').textContent.startsWith('Loading'));
    assert.strictEqual(await page.$eval('#loading', (e) => e.hidden), false);
    assert.ok(await page.$eval('#commands button', (b) => b.disabled), 'a button works before the viewer');
    release();
    await page.waitForFunction(() => window.terrainPage.frames() > 0);
    assert.strictEqual(await page.$eval('#loading', (e) => e.hidden), true);
    assert.strictEqual(await page.$eval('#commands button', (b) => b.disabled), false);
  } finally {
    await session.close();
  }
});

test('dark mode styles the page around the canvas; the picture is the same', async () => {
  const session = await startBrowser();
  try {
    const light = await openPage(session, '?seed=1767225600');
    const dark = await session.browser.newPage();
    await dark.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
    await dark.goto(session.base + '?seed=1767225600');
    await dark.waitForFunction(() => window.terrainPage.frames() > 0);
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
