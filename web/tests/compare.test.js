// The lesson's "Compare H" in a real browser: each panel pixel for pixel the
// page's canvas after opening the short link with that H, for a table of
// seeds, levels, modes and colours; its names and slopes against
// terrain-export --compare-h; choosing a panel; the link that opens the
// comparison; two panels to a row on a phone, one row on a desktop.
'use strict';
const { test, before, after, drawn } = require('./browser.js');
const assert = require('node:assert');
const { execFileSync } = require('child_process');
const { startBrowser, openPage, settle, canvasPixels, differing, terrainExport } = require('./browser.js');

const PHONE = { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const DESKTOP = { width: 1366, height: 768, deviceScaleFactor: 1 };

function sig(x, n) {
  if (Math.abs(x) < 1e-3) return x.toExponential(n - 1).replace('e+', 'e').replace(/-/g, '−');
  return Number(x.toPrecision(n)).toString().replace('-', '−');
}

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session.close(); });

const state = (page) => page.evaluate(() => window.terrainPage.state());

async function openComparison(page) {
  if (await page.$eval('#lesson-toggle', (b) => b.getAttribute('aria-expanded')) !== 'true') {
    await page.click('#lesson-toggle');
  }
  await page.click('#lesson-compare-toggle');
  await ready(page);
}

async function ready(page) {
  await page.bringToFront();
  await page.waitForFunction(() => document.getElementById('lesson-compare').dataset.ready === 'true');
}

// Each panel: its H as the link writes it, its image's name and its pixels (RGB, as canvasPixels gives them).
function panels(page) {
  return page.$$eval('.compare-panel', (buttons) => buttons.map((b) => {
    const img = b.querySelector('img');
    const c = document.createElement('canvas');
    c.width = img.naturalWidth;
    c.height = img.naturalHeight;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const rgba = g.getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < rgba.length; i += 4) s += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
    return { h: b.dataset.h, alt: img.alt, current: b.getAttribute('aria-current') === 'true',
             name: b.textContent, width: c.width, height: c.height, rgb: btoa(s) };
  })).then((list) => list.map((p) => ({ ...p, rgb: Buffer.from(p.rgb, 'base64') })));
}

function withH(href, h) {
  const url = new URL(href);
  url.searchParams.set('h', h);
  url.searchParams.delete('compare');
  return url.search;
}

// (seed, keys typed, viewport): levels 2-6, both modes, colours on and off,
// current H among the five and not (then a sixth panel).
const CASES = [
  [1767225600, '4', DESKTOP],
  [7, '6mc', PHONE],
  [4294967295, '3m' + 'd', DESKTOP],
  [99, '5cu', PHONE],
  [31337, '2', DESKTOP],
];

for (const [seed, keys, viewport] of CASES) {
  test(`seed ${seed} after "${keys}": each panel is the page's canvas for the short link with its H`,
       { timeout: 180000 }, async () => {
    const page = await openPage(session, '?seed=' + seed, viewport);
    for (const k of keys) await page.keyboard.press(k === 'd' ? 'ArrowDown' : k === 'u' ? 'ArrowUp' : k);
    await settle(page);
    const live = await canvasPixels(page);
    const s = await state(page);
    await openComparison(page);
    const shown = await panels(page);
    const hs = shown.map((p) => p.h);
    // The grammar's H nearest each of the five, the current H in place of the one of its name.
    const cur = shown.find((p) => p.current).h;
    const hundredths = (h) => Math.round(Number(h) * 100);
    const five = ['0.2', '0.6', '1', '1.4', '1.8'].map((h) => (hundredths(h) === hundredths(cur) ? cur : h));
    assert.deepStrictEqual(hs.filter((h) => five.includes(h)), five);
    assert.strictEqual(shown.length, five.includes(shown.find((p) => p.current).h) ? 5 : 6);
    const href = await page.$eval('#link', (a) => a.href);
    // The names: H and both slopes, as terrain-export --compare-h gives them for this link.
    const out = JSON.parse(execFileSync(terrainExport(), ['--link', href, '--stats', '--compare-h', hs.join(',')]).toString());
    for (const [i, p] of shown.entries()) {
      const st = out[i];
      assert.strictEqual(Math.fround(st.h), Math.fround(Number(p.h)));
      assert.ok(p.alt.startsWith(`The same terrain at H = ${Number(Number(p.h).toPrecision(2))}`), p.alt);
      assert.ok(p.alt.includes(`S(r) slope ${sig(st.slope, 3)}`) && p.alt.includes(`P(k) slope ${sig(st.spectrumSlope, 3)}`), p.alt);
      assert.strictEqual(p.current, Math.fround(s.h) === Math.fround(Number(p.h)));
    }
    // The canvas is given back as it was, and the current panel is it.
    await settle(page);
    assert.strictEqual(differing(await canvasPixels(page), live, 0), 0, 'the canvas changed behind the comparison');
    assert.strictEqual(differing(shown.find((p) => p.current), live, 0), 0, 'the current panel is not the canvas');
    // One more page, taken to each short link in turn.
    let other = null;
    for (const p of shown) {
      if (!other) other = await openPage(session, withH(href, p.h), viewport);
      else {
        await other.goto(session.base + withH(href, p.h), { waitUntil: 'load' });
        await drawn(other);
      }
      await settle(other);
      assert.match(other.url(), new RegExp(`&h=${p.h.replace('.', '\\.')}&`));
      const want = await canvasPixels(other);
      assert.strictEqual(differing(p, want, 0), 0, `the panel at H ${p.h} differs from its short link's canvas`);
    }
    assert.deepStrictEqual(other.errors, []);
    await other.close();
    assert.ok(differing(shown[0], shown.at(-1), 0) > 1000, 'H 0.2 and 1.8 look alike');
    assert.deepStrictEqual(page.errors, []);
    await page.close();
  });
}

test('choosing a panel sets that terrain as its link does; ↑ from there synthesizes anew', { timeout: 120000 }, async () => {
  const page = await openPage(session, '?seed=5150', DESKTOP);
  for (const k of ['5', 'c']) await page.keyboard.press(k);
  await openComparison(page);
  const before = await state(page);
  const [panel] = await panels(page).then((ps) => ps.filter((p) => p.h === '1.4'));
  await page.click('.compare-panel[data-h="1.4"]');
  await ready(page);
  const after = await state(page);
  assert.deepStrictEqual(after, { ...before, h: Math.fround(1.4) });
  assert.match(await page.$eval('#link', (a) => a.href), /&h=1\.4&/);
  await settle(page);
  assert.strictEqual(differing(await canvasPixels(page), panel, 0), 0, 'the canvas is not the chosen panel');
  const now = await panels(page);
  assert.deepStrictEqual(now.filter((p) => p.current).map((p) => p.h), ['1.4']);
  assert.match(await page.$eval('#lesson-compare-note', (e) => e.textContent), /↑ and ↓ .* synthesize anew/);
  // By keyboard: Enter on a panel chooses it, and the focus stays on that H's panel as the panels are redrawn.
  await page.focus('.compare-panel[data-h="0.6"]');
  await page.keyboard.press('Enter');
  await ready(page);
  assert.deepStrictEqual(await state(page), before);
  assert.strictEqual(await page.evaluate(() => document.activeElement.dataset.h), '0.6');
  await page.click('.compare-panel[data-h="1.4"]');
  await ready(page);
  assert.strictEqual(await page.evaluate(() => document.activeElement.dataset.h), '1.4');
  // The viewer's own u: the next H from the stream where it is now, other hills.
  await page.focus('#canvas');
  await page.keyboard.press('ArrowUp');
  await ready(page);
  const moved = await state(page);
  // One float step of 0.2 from 1.4's float, as the viewer takes it (in double, then rounded).
  assert.strictEqual(moved.h, Math.fround(Math.fround(1.4) + Math.fround(0.2)));
  assert.notStrictEqual(moved.rng, before.rng);
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test('a link with compare=1 opens the comparison; two panels to a row on a phone, one row on a desktop',
     { timeout: 120000 }, async () => {
  const query = '?seed=3&rng=3&level=6&h=1&mountain=0&colours=1&view=30,60,0,-11&pointer=0,0&compare=1';
  for (const [viewport, perRow] of [[PHONE, 2], [DESKTOP, 5]]) {
    const page = await openPage(session, query, viewport);
    await ready(page);
    assert.strictEqual(await page.$eval('#lesson-compare-toggle', (b) => b.getAttribute('aria-expanded')), 'true');
    assert.match(await page.$eval('#lesson-step', (e) => e.textContent), /\(the terrain on screen\)$/);
    const tops = await page.$$eval('.compare-panel', (bs) => bs.map((b) => Math.round(b.getBoundingClientRect().top)));
    assert.strictEqual(tops.length, 5);
    assert.strictEqual(tops.filter((t) => t === tops[0]).length, perRow, `panel tops ${tops}`);
    const link = await page.$eval('#lesson-compare-link', (a) => a.href);
    assert.ok(link.endsWith('&compare=1') && link.includes('&rng=3&level=6&h=1&'), link);
    assert.deepStrictEqual(page.errors, []);
    await page.close();
  }
});
