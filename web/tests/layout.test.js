// The page's layout on phones, tablets and desktops: no sideways overflow, a square sharp canvas on
// the first screen, controls beside or below it, 44 px targets 8 px apart, key and wheel scrolling,
// and a rotation that lays the page out anew and keeps the view.
'use strict';
const { test, before, after } = require('./browser.js');
const assert = require('node:assert');
const { startBrowser, openPage, settle, canvasPixels, differing } = require('./browser.js');

// CSS px, device-pixel ratio, touch; where the controls go, and whether the
// command buttons must show on the first screen.
const VIEWPORTS = [
  { width: 320, height: 568, dpr: 1, touch: false, controls: 'below' },
  { width: 390, height: 844, dpr: 3, touch: true, controls: 'below' },
  { width: 844, height: 390, dpr: 3, touch: true, controls: 'beside' },
  { width: 820, height: 1180, dpr: 2, touch: true, controls: 'below' },
  { width: 1180, height: 820, dpr: 2, touch: true, controls: 'beside', commandsShown: true },
  { width: 683, height: 657, dpr: 1, touch: false, controls: 'either' },
  { width: 1366, height: 768, dpr: 1, touch: false, controls: 'beside', commandsShown: true },
  { width: 1920, height: 1080, dpr: 1, touch: false, controls: 'beside', commandsShown: true },
];
const TARGET = 44;      // CSS px, the least side of a button, link or summary
const SPACING = 8;      // CSS px between two of them
const QUIT_SPACING = 24;
const SEED = 1767225600;
const name = (v) => `${v.width}x${v.height}@${v.dpr}${v.touch ? ' touch' : ''}`;
const puppeteerViewport = (v) => ({ width: v.width, height: v.height, deviceScaleFactor: v.dpr,
                                    hasTouch: v.touch, isMobile: v.touch });

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session.close(); });

// The canvas (CSS rectangle at scroll 0, drawing buffer) and every visible
// button, link and summary, with the viewport as the page sees it.
function measure(page) {
  return page.evaluate(() => {
    const box = (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top + scrollY, right: r.right, bottom: r.bottom + scrollY, width: r.width, height: r.height }; };
    const c = document.getElementById('canvas');
    const controls = [...document.querySelectorAll('button, a, summary')]
      .filter((e) => e.getClientRects().length > 0)
      .map((e) => ({ what: e.id ? '#' + e.id : `${e.tagName.toLowerCase()} "${e.textContent.trim().slice(0, 24)}"`,
                     inPanel: !!e.closest('#panel'), command: !!e.closest('#commands'), ...box(e) }));
    return { scrollWidth: document.documentElement.scrollWidth, scrollHeight: document.documentElement.scrollHeight,
             innerWidth, innerHeight, ratio: devicePixelRatio, canvas: { ...box(c), buffer: [c.width, c.height] }, controls };
  });
}

// The distance between two rectangles; negative when they overlap.
function gap(a, b) {
  const x = Math.max(b.left - a.right, a.left - b.right);
  const y = Math.max(b.top - a.bottom, a.top - b.bottom);
  if (x < 0 && y < 0) return Math.max(x, y);
  return Math.hypot(Math.max(x, 0), Math.max(y, 0));
}

// Targets under 44x44, pairs closer than 8 px (Quit: 24 px, overlapping or not).
function targetFaults(controls) {
  const faults = [];
  for (const e of controls) {
    if (e.width < TARGET || e.height < TARGET) faults.push(`${e.what} is ${e.width}x${e.height}`);
  }
  for (let i = 0; i < controls.length; i++) {
    for (let j = i + 1; j < controls.length; j++) {
      const [a, b] = [controls[i], controls[j]];
      const d = gap(a, b);
      const least = a.what === '#quit' || b.what === '#quit' ? QUIT_SPACING : SPACING;
      if ((d >= 0 || least === QUIT_SPACING) && d < least) faults.push(`${a.what} and ${b.what} ${d.toFixed(1)} px apart`);
    }
  }
  return faults;
}

const inside = (r, w, h) => r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h;

async function open(v, query = '?seed=' + SEED) {
  const page = await openPage(session, query, puppeteerViewport(v));
  await settle(page);
  return page;
}

for (const v of VIEWPORTS) {
  test(`layout at ${name(v)}: canvas, controls, targets running and stopped`, async () => {
    const page = await open(v);
    const m = await measure(page);
    assert.strictEqual(m.innerWidth, v.width);
    assert.strictEqual(m.ratio, v.dpr);
    assert.strictEqual(m.scrollWidth, v.width, 'the page is wider than the viewport');
    const c = m.canvas;
    assert.ok(inside(c, v.width, v.height), `canvas ${JSON.stringify(c)} leaves the first screen`);
    assert.strictEqual(c.width, c.height, 'the canvas is not square');
    assert.ok(c.width >= 280, `canvas side ${c.width}`);
    assert.deepStrictEqual(c.buffer, [Math.round(c.width * v.dpr), Math.round(c.width * v.dpr)]);

    const panel = m.controls.filter((e) => e.inPanel);
    assert.ok(panel.length >= 20, `only ${panel.length} controls`);
    if (v.controls === 'beside') {
      for (const e of panel) assert.ok(e.left >= c.right, `${e.what} at ${e.left}, not right of the canvas (${c.right})`);
    } else if (v.controls === 'below') {
      for (const e of panel) assert.ok(e.top >= c.bottom, `${e.what} at ${e.top}, not below the canvas (${c.bottom})`);
    }
    if (v.commandsShown) {
      for (const e of panel.filter((p) => p.command)) assert.ok(inside(e, v.width, v.height), `${e.what} off the first screen`);
    }

    const running = targetFaults(m.controls);
    // Stopped, the page offers its links to start again among the controls.
    await page.keyboard.press('q');
    await page.waitForFunction(() => window.terrainPage.stopped());
    const stopped = await measure(page);
    assert.ok(stopped.controls.some((e) => e.what === '#again'));
    assert.strictEqual(stopped.scrollWidth, v.width, 'stopped, the page is wider than the viewport');
    assert.deepStrictEqual({ running, stopped: targetFaults(stopped.controls) }, { running: [], stopped: [] });
    assert.deepStrictEqual(page.errors, []);
    await page.close();
  });

  test(`scrolling at ${name(v)}: PageDown, Space, End and the wheel beside the canvas`, async () => {
    const page = await open(v);
    const m = await measure(page);
    assert.ok(m.scrollHeight > v.height, 'the page fits its viewport: nothing to scroll');
    const first = await page.evaluate(() => window.terrainPage.state());
    const scrolled = async (act) => {
      await page.evaluate(() => { document.activeElement.blur(); window.scrollTo(0, 0); });
      assert.strictEqual(await page.evaluate(() => document.activeElement === document.body), true);
      await act();
      await page.waitForFunction(() => window.scrollY > 0);
    };
    for (const key of ['PageDown', ' ', 'End']) await scrolled(() => page.keyboard.press(key));
    await page.waitForFunction((max) => Math.abs(window.scrollY - max) <= 1,
                               {}, m.scrollHeight - v.height);
    await scrolled(async () => {
      await page.mouse.move(v.width - 6, v.height / 2);   // in the page's margin, beside the canvas
      await page.mouse.wheel({ deltaY: 300 });
    });
    assert.deepStrictEqual(await page.evaluate(() => window.terrainPage.state()), first);
    await page.close();
  });
}

// The rows the level buttons and the H group take, at each viewport width.
test('levels 1-6 on one row, the H between its buttons, from 360 px wide; two rows below', { timeout: 180000 }, async () => {
  const page = await open(VIEWPORTS[0]);
  const rows = {};
  for (const width of [320, 359, 360, 390, 683, 800, 820, 844, 1180, 1366, 1920]) {
    await page.setViewport({ width, height: 800 });
    await page.waitForFunction((w) => innerWidth === w, {}, width);
    await settle(page);
    rows[width] = await page.evaluate(() => {
      const count = (sel) => new Set([...document.querySelectorAll(sel)].map((e) => Math.round(e.getBoundingClientRect().top))).size;
      const [down, now, up] = ['button[data-special="ArrowDown"]', '#h-now', 'button[data-special="ArrowUp"]']
        .map((q) => document.querySelector(q).getBoundingClientRect());
      return { levels: count('#commands .levels button'),
               hBetween: down.right <= now.left && now.right <= up.left && down.top === up.top };
    });
  }
  const want = {};
  for (const width of Object.keys(rows)) want[width] = { levels: width < 360 ? 2 : 1, hBetween: true };
  assert.deepStrictEqual(rows, want);
  await page.close();
});

// With "How it was made" open: no sideways scrolling on any step nor in the
// comparison, and with Forward on screen at least 80 % of the canvas too.
const shownShare = (r, w, h) => Math.max(0, Math.min(r.right, w) - Math.max(r.left, 0)) *
  Math.max(0, Math.min(r.bottom, h) - Math.max(r.top, 0)) / (r.width * r.height);

for (const v of VIEWPORTS) {
  test(`the lesson open at ${name(v)}: every step and the comparison fit, the canvas stays in view`,
       { timeout: 120000 }, async () => {
    const page = await open(v);
    await page.keyboard.press('6');
    await page.click('#lesson-toggle');
    await settle(page);
    const view = () => page.evaluate(() => {
      const rect = (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height }; };
      return { scrollWidth: document.documentElement.scrollWidth, canvas: rect(document.getElementById('canvas')),
               forward: rect(document.getElementById('lesson-forward')),
               step: document.getElementById('lesson-step').textContent };
    });
    for (let k = 0; k < 8; k++) {
      if (k > 0) await page.click('#lesson-forward');
      else await page.$eval('#lesson-forward', (b) => b.scrollIntoView({ block: 'nearest' }));
      await settle(page);
      const m = await view();
      assert.strictEqual(m.scrollWidth, v.width, `${m.step}: the page is wider than the viewport`);
      const f = m.forward;   // on screen, to the scroll's fraction of a pixel
      assert.ok(f.left >= 0 && f.top >= -1 && f.right <= v.width && f.bottom <= v.height + 1, `${m.step}: Forward ${JSON.stringify(f)} is off screen`);
      const share = shownShare(m.canvas, v.width, v.height);
      assert.ok(share >= 0.8, `${m.step}: ${(share * 100).toFixed(0)} % of the canvas on screen with Forward`);
    }
    assert.match((await view()).step, /^Step 8 of 8/);
    await page.click('#lesson-compare-toggle');
    await page.waitForFunction(() => document.getElementById('lesson-compare').dataset.ready === 'true');
    for (const where of ['#lesson-compare-grid', '#lesson-histogram', '#quit']) {
      await page.$eval(where, (e) => e.scrollIntoView({ block: 'end' }));
      await settle(page);
      const m = await view();
      assert.strictEqual(m.scrollWidth, v.width, `the comparison open, at ${where}: the page is wider than the viewport`);
      assert.ok(shownShare(m.canvas, v.width, v.height) >= 0.8, `at ${where} the canvas is off screen`);
    }
    // Nothing of the lesson reaches past the viewport's right edge, and its targets keep their size.
    const past = await page.$$eval('#lesson *', (es) => es.filter((e) => e.getClientRects().length &&
      e.getBoundingClientRect().right > document.documentElement.clientWidth + 0.5).map((e) => e.tagName + '#' + e.id));
    assert.deepStrictEqual(past, []);
    const small = await page.$$eval('#lesson button', (bs) => bs.filter((b) => b.getClientRects().length)
      .map((b) => b.getBoundingClientRect()).filter((r) => r.width < 44 || r.height < 44).length);
    assert.strictEqual(small, 0);
    assert.deepStrictEqual(page.errors, []);
    await page.close();
  });
}

test('a rotation from 390x844 to 844x390 and back lays the page out as a fresh one at that size, and keeps the view', async () => {
  const [tall, wide] = [VIEWPORTS[1], VIEWPORTS[2]];
  const page = await open(tall);
  for (const k of ['6', 'c', 'm']) await page.keyboard.press(k);
  await page.click('button[data-camera="turn-left"]');
  await page.click('button[data-camera="nearer"]');
  const held = await page.evaluate(() => { window.notReloaded = true; return window.terrainPage.state(); });
  const link = await page.$eval('#link', (a) => a.search);
  for (const v of [wide, tall]) {
    await page.setViewport(puppeteerViewport(v));
    await page.waitForFunction((w, h) => innerWidth === w && innerHeight === h, {}, v.width, v.height);
    await settle(page);
    const c = (await measure(page)).canvas;
    assert.ok(inside(c, v.width, v.height), `${name(v)}: canvas ${JSON.stringify(c)} leaves the screen`);
    assert.deepStrictEqual(c.buffer, [Math.round(c.width * v.dpr), Math.round(c.width * v.dpr)]);
    assert.strictEqual(await page.evaluate(() => window.notReloaded), true, 'the page reloaded');
    assert.deepStrictEqual(await page.evaluate(() => window.terrainPage.state()), held);
    // The same view opened at this size: the same canvas, the same picture.
    const fresh = await open(v, link);
    assert.deepStrictEqual(c, (await measure(fresh)).canvas, `${name(v)}: the canvas differs from a fresh page's`);
    await settle(page);
    assert.strictEqual(differing(await canvasPixels(page), await canvasPixels(fresh), 0), 0, `${name(v)}: the pictures differ`);
    await fresh.close();
  }
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});
