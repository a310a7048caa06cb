// The page as a user meets it in a browser: title, banner and controls,
// readout, the clock or ?seed= seed, keys, on-screen buttons, touches, the
// link to the current view, and quitting. All input goes through the
// browser's own event path (DevTools protocol input events).
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const { startBrowser, openPage, settle, canvasPixels, canvasOrigin, differing } = require('./browser.js');

const SEED = 1767225600;
const BANNER = [
  'GEO27 - TK4 - Fractal Mountain',
  'INPUTS:',
  'Left Mouse Button  - Click/Hold to Rotate Camera Azimuth/Elevation',
  'Right Mouse Button - Click/Hold to Zoom (Up/Down) or Twist (Left/Right)',
  "'1' to '6'         - Set Level of Detail / Subdivision",
  'Up and Down Arrows - Increase/Decrease the H Value (Roughness)',
  "'c' or 'C'         - Toggle Colored Mountain (1-unit only)",
  "'m' or 'M'         - Toggle Mountain / Landscape (1-unit only)",
  "'q' or 'Q'         - Quit Program",
];

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session.close(); });

const state = (page) => page.evaluate(() => window.terrainPage.state());
const same = (a, b) => differing(a, b, 0) === 0;

async function picture(page) {
  await settle(page);
  return canvasPixels(page);
}

async function drag(page, button, from, moves) {
  const o = await canvasOrigin(page);
  await page.mouse.move(o.x + from[0], o.y + from[1]);
  await page.mouse.down({ button });
  for (const [x, y] of moves) await page.mouse.move(o.x + x, o.y + y);
  await page.mouse.up({ button });
}

test('it opens as the desktop viewer does: title, canvas, banner, first view', async () => {
  const page = await openPage(session, '?seed=' + SEED);
  assert.strictEqual(await page.title(), 'GEO27 TK4 - Solution');
  const canvas = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return [c.width, c.height, c.clientWidth, c.clientHeight];
  });
  assert.deepStrictEqual(canvas, [600, 600, 600, 600]);
  assert.deepStrictEqual(page.consoleLines.filter((l) => l.type === 'log').map((l) => l.text), BANNER);
  assert.strictEqual(await page.$eval('#controls', (e) => e.textContent), BANNER.join('\n') + '\n');
  assert.deepStrictEqual(await state(page), { level: 1, h: Math.fround(0.6), mountain: 1, coloured: 0,
                                              azimuth: 30, elevation: 60, twist: 0, zoom: -11 });
  const readout = await page.$eval('#readout', (e) => e.textContent);
  assert.match(readout, /level 1 · H 0\.6 · mountain · colours off · seed 1767225600/);
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test('without ?seed the clock of the start, in whole seconds, seeds it', async () => {
  const before = Math.floor(Date.now() / 1000);
  const page = await openPage(session);
  const after = Math.floor(Date.now() / 1000);
  const seed = await page.evaluate(() => window.terrainPage.seed());
  assert.ok(seed >= before && seed <= after, `seed ${seed} outside ${before}..${after}`);
  const fixed = await openPage(session, '?seed=' + seed);
  assert.ok(same(await picture(page), await picture(fixed)), 'the same seed gives another terrain');
  const bad = await openPage(session, '?seed=12ab');
  assert.match(await bad.$eval('#failed', (e) => e.textContent), /not a whole number/);
  assert.ok(Math.abs((await bad.evaluate(() => window.terrainPage.seed())) - Date.now() / 1000) < 30);
  for (const p of [page, fixed, bad]) await p.close();
});

test('keys reach the viewer as GLUT gives them: either case, arrows as special keys', async () => {
  const page = await openPage(session, '?seed=' + SEED);
  const first = await picture(page);
  for (const k of ['7', '0', 'x', 'Enter', 'ArrowLeft', 'F1']) await page.keyboard.press(k);
  assert.ok(same(first, await picture(page)), 'a key without a command changed the picture');
  await page.keyboard.press('3');
  await page.keyboard.down('Shift');
  await page.keyboard.press('C');
  await page.keyboard.press('M');
  await page.keyboard.up('Shift');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowDown');
  const s = await state(page);
  // Each step is the double sum rounded to a float, as the viewer stores it.
  const step = (h, d) => Math.fround(h + Math.fround(d));
  assert.deepStrictEqual([s.level, s.coloured, s.mountain, s.h],
                         [3, 1, 0, step(step(step(Math.fround(0.6), 0.2), 0.2), -0.2)]);
  await page.close();
});

test('every on-screen button does what its key does', async () => {
  // Label, what it stands for, in the order pressed.
  const presses = [['3', '3'], ['H ↑', 'ArrowUp'], ['c', 'c'], ['m', 'm'], ['H ↓', 'ArrowDown'],
                   ['H ↓', 'ArrowDown'], ['5', '5'], ['1', '1'], ['2', '2'], ['4', '4'], ['6', '6']];
  const clicked = await openPage(session, '?seed=' + SEED);
  const typed = await openPage(session, '?seed=' + SEED);
  const labels = await clicked.$$eval('#buttons button', (bs) => bs.map((b) => b.textContent));
  assert.deepStrictEqual(labels, ['1', '2', '3', '4', '5', '6', 'H ↑', 'H ↓', 'c', 'm', 'q']);
  for (const [label, key] of presses) {
    await clicked.bringToFront();
    await clicked.click(`#buttons button:nth-child(${labels.indexOf(label) + 1})`);
    await typed.bringToFront();
    await typed.keyboard.press(key);
    assert.deepStrictEqual(await state(clicked), await state(typed), `after ${label}`);
  }
  assert.ok(same(await picture(clicked), await picture(typed)));
  await clicked.bringToFront();
  await clicked.click('#buttons button:nth-child(11)');
  assert.strictEqual(await clicked.evaluate(() => window.terrainPage.stopped()), true);
  await clicked.close();
  await typed.close();
});

test('one finger drags as the left button, two as the right', async () => {
  const dragged = await openPage(session, '?seed=' + SEED);
  const touched = await openPage(session, '?seed=' + SEED);
  const o = await canvasOrigin(touched);
  const cdp = await touched.createCDPSession();
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([x, y], id) => ({ x: o.x + x, y: o.y + y, id })) });
  await touch('touchStart', [[200, 200]]);
  for (let i = 1; i <= 5; i++) await touch('touchMove', [[200 + 2 * i, 200 - i]]);
  await touch('touchEnd', []);
  // Two fingers 100 px apart: the gesture is at their midpoint.
  await touch('touchStart', [[150, 300]]);
  await touch('touchStart', [[150, 300], [250, 300]]);
  for (let i = 1; i <= 4; i++) await touch('touchMove', [[150 - i, 300 + i], [250 - i, 300 + i]]);
  await touch('touchEnd', [[146, 304]]);
  await touch('touchEnd', []);

  await dragged.bringToFront();
  await drag(dragged, 'left', [200, 200], [1, 2, 3, 4, 5].map((i) => [200 + 2 * i, 200 - i]));
  await drag(dragged, 'right', [200, 300], [1, 2, 3, 4].map((i) => [200 - i, 300 + i]));
  const t = await state(touched);
  assert.deepStrictEqual(t, await state(dragged));
  assert.deepStrictEqual([t.azimuth, t.twist, t.zoom], [15, -12, -13]);
  assert.ok(same(await picture(touched), await picture(dragged)));
  await touched.close();
  await dragged.close();
});

test('the wheel, like a button released, ends a drag', async () => {
  const page = await openPage(session, '?seed=' + SEED);
  const o = await canvasOrigin(page);
  await page.mouse.move(o.x + 100, o.y + 100);
  await page.mouse.down({ button: 'left' });
  await page.mouse.move(o.x + 101, o.y + 100);
  await page.mouse.wheel({ deltaY: 100 });
  await page.mouse.move(o.x + 102, o.y + 100);
  await page.mouse.up({ button: 'left' });
  assert.strictEqual((await state(page)).azimuth, 27);
  await page.close();
});

test('the link to this view opens a fresh page on the same picture', async () => {
  const page = await openPage(session, '?seed=' + SEED);
  for (const k of ['4', 'ArrowUp', 'm', 'c', '2', 'ArrowDown', 'ArrowDown', 'ArrowDown', '5']) await page.keyboard.press(k);
  await drag(page, 'left', [300, 300], [[290, 300], [280, 310], [270, 320], [260, 310], [250, 330]]);
  await drag(page, 'right', [250, 330], [[260, 330], [270, 320], [280, 310], [290, 300]]);
  const want = await picture(page);
  const address = await page.$eval('#link', (a) => a.href);
  assert.match(address, /\?seed=1767225600&keys=4um/);
  const fresh = await session.browser.newPage();
  await fresh.bringToFront();
  await fresh.goto(address);
  await fresh.waitForFunction(() => window.terrainPage && window.terrainPage.frames() > 0);
  assert.deepStrictEqual(await state(fresh), await state(page));
  assert.ok(same(await picture(fresh), want), 'the link shows another picture');
  await fresh.close();
  await page.close();
});

test('q stops the viewer: nothing answers, the page says so, reloading starts again', async () => {
  for (const quit of ['q', 'Q']) {
    const page = await openPage(session, '?seed=' + SEED);
    await page.keyboard.press('2');
    await page.keyboard.press(quit);
    await settle(page);
    const last = await canvasPixels(page);
    const frames = await page.evaluate(() => window.terrainPage.frames());
    assert.match(await page.$eval('#stopped', (e) => e.textContent), /stopped.*Reload/);
    for (const k of ['3', 'm', 'ArrowUp']) await page.keyboard.press(k);
    await drag(page, 'left', [100, 100], [[120, 120], [140, 140]]);
    assert.ok(await page.$eval('button[data-key="49"]', (b) => b.disabled));
    await settle(page);
    assert.ok(same(last, await canvasPixels(page)), 'the picture changed after quitting');
    assert.strictEqual(await page.evaluate(() => window.terrainPage.frames()), frames);
    assert.deepStrictEqual(page.errors, []);
    await page.reload();
    await page.waitForFunction(() => window.terrainPage.frames() > 0 && !window.terrainPage.stopped());
    await page.close();
  }
});
