// Touch gestures against the mouse drags they stand for: each gesture, sent
// as the DevTools protocol's touch events, must leave the viewer in the same
// state, with the same picture, as the equivalent drag with the same number
// of one-pixel motion events sent as mouse events.
'use strict';
const { test, before, after } = require('./browser.js');
const assert = require('node:assert');
const { startBrowser, openPage, settle, canvasPixels, canvasOrigin, differing } = require('./browser.js');

const SEED = 1767225600;
let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session.close(); });

const state = (page) => page.evaluate(() => window.terrainPage.state());

// The page's touch unit: 1/60 of the canvas side, in CSS px.
const unitOf = (page) => page.evaluate(() => document.getElementById('canvas').getBoundingClientRect().width / 60);

async function toucher(page) {
  const o = await canvasOrigin(page);
  const cdp = await page.createCDPSession();
  return (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([x, y, id]) => ({ x: o.x + x, y: o.y + y, id })) });
}

// The mouse drag: button pressed at `from`, then each one-pixel step.
async function mouseDrag(page, button, from, steps) {
  const o = await canvasOrigin(page);
  let [x, y] = from;
  await page.mouse.move(o.x + x, o.y + y);
  await page.mouse.down({ button });
  for (const [dx, dy] of steps) {
    x += dx;
    y += dy;
    await page.mouse.move(o.x + x, o.y + y);
  }
  await page.mouse.up({ button });
}

const repeat = (n, step) => Array.from({ length: n }, () => step);

// Each gesture: its touches (given the unit u), then the equivalent drag.
const GESTURES = [
  ['one finger: 3.5 units right, then 2.2 down and a little right',
   (u) => [['touchStart', [[200, 200, 0]]], ['touchMove', [[200 + 3.5 * u, 200, 0]]],
           ['touchMove', [[200 + 3.5 * u, 200 + 2.2 * u, 0]]], ['touchEnd', []]],
   ['left', [200, 200], [...repeat(3, [1, 0]), ...repeat(2, [0, 1])]]],
  ['one finger: a diagonal swipe up and left in small moves',
   (u) => [['touchStart', [[400, 400, 0]]],
           ...Array.from({ length: 12 }, (_, i) => ['touchMove', [[400 - (i + 1) * 0.5 * u, 400 - (i + 1) * 0.5 * u, 0]]]),
           ['touchEnd', []]],
   // 6 u along each axis: 6 * sqrt(2) = 8.49 units of travel, 8 events.
   ['left', [400, 400], repeat(8, [-1, -1])]],
  ['two fingers, one resting, the other moving away, then turning clockwise by 10 degrees',
   (u) => {
     const d = 100 + 2.5 * u;
     const turned = [300 + d * Math.cos(Math.PI / 18), 300 + d * Math.sin(Math.PI / 18)];
     return [['touchStart', [[300, 300, 0]]], ['touchStart', [[300, 300, 0], [400, 300, 1]]],
             ['touchMove', [[300, 300, 0], [300 + d, 300, 1]]],
             ['touchMove', [[300, 300, 0], [...turned, 1]]],
             ['touchEnd', [[300, 300, 0]]], ['touchEnd', []]];
   },
   // Spreading: upward (nearer); clockwise: rightward (twist +3 each).
   ['right', [350, 300], [...repeat(2, [0, -1]), ...repeat(3, [1, 0])]]],
  ['two fingers closing and turning anticlockwise together, both moving',
   (u) => {
     const half = 60 - 0.75 * u;   // distance 120 closes by 1.5 units
     const a = -7 * Math.PI / 180;
     const c = [250, 250];
     return [['touchStart', [[190, 250, 0], [310, 250, 1]]],
             ['touchMove', [[c[0] - half * Math.cos(a), c[1] - half * Math.sin(a), 0],
                            [c[0] + half * Math.cos(a), c[1] + half * Math.sin(a), 1]]],
             ['touchEnd', []]];
   },
   ['right', [250, 250], [[0, 1], [-1, 0], [-1, 0]]]],
];

for (const [name, touches, [button, from, steps]] of GESTURES) {
  test(`${name}: as the mouse drag it stands for`, async () => {
    const touched = await openPage(session, '?seed=' + SEED);
    const dragged = await openPage(session, '?seed=' + SEED);
    const u = await unitOf(touched);
    assert.strictEqual(u, await unitOf(dragged));
    await touched.bringToFront();
    const touch = await toucher(touched);
    for (const [type, points] of touches(u)) await touch(type, points);
    await dragged.bringToFront();
    await mouseDrag(dragged, button, from, steps);
    const t = await state(touched);
    assert.deepStrictEqual(t, await state(dragged));
    assert.notDeepStrictEqual([t.azimuth, t.elevation, t.twist, t.zoom], [30, 60, 0, -11]);
    await settle(touched);
    const a = await canvasPixels(touched);
    await settle(dragged);
    assert.strictEqual(differing(a, await canvasPixels(dragged), 0), 0);
    await touched.close();
    await dragged.close();
  });
}

test('fingers moving together, a finger lifted, a cancelled touch: no drag goes on', async () => {
  const page = await openPage(session, '?seed=' + SEED);
  const u = await unitOf(page);
  const touch = await toucher(page);
  const camera = async () => { const s = await state(page); return [s.azimuth, s.elevation, s.twist, s.zoom]; };
  const start = await camera();
  // Two fingers moving together keep their distance and angle: nothing changes.
  await touch('touchStart', [[200, 200, 0], [300, 200, 1]]);
  for (let i = 1; i <= 5; i++) await touch('touchMove', [[200 + 10 * i, 200 + 5 * i, 0], [300 + 10 * i, 200 + 5 * i, 1]]);
  assert.deepStrictEqual(await camera(), start);
  // One lifted: the gesture ends, the other finger turns nothing until all lift.
  await touch('touchMove', [[250, 225, 0], [350 + 3.5 * u, 225, 1]]);
  const spread = await camera();
  // Three events up, the first compared with the last motion of before (0, 0).
  assert.ok(spread[3] > start[3], `zoom ${start[3]} -> ${spread[3]}`);
  await touch('touchEnd', [[350 + 3.5 * u, 225, 1]]);
  await touch('touchMove', [[350 + 10 * u, 225 + 10 * u, 1]]);
  assert.deepStrictEqual(await camera(), spread);
  await touch('touchEnd', []);
  // A cancelled one-finger drag: no button stays held for the mouse to drive.
  await touch('touchStart', [[100, 100, 0]]);
  await touch('touchMove', [[100 + 2 * u, 100, 0]]);
  const turned = await camera();
  assert.notDeepStrictEqual(turned, spread);
  await touch('touchCancel', []);
  const o = await canvasOrigin(page);
  for (const x of [300, 320, 340]) await page.mouse.move(o.x + x, o.y + 300);
  assert.deepStrictEqual(await camera(), turned);
  await page.close();
});

test('a swipe that starts on the margin leaves the page where it is', async () => {
  const page = await openPage(session, '?seed=' + SEED);
  const first = page.url();
  await openPage(session);   // history to go back to, in another tab
  await page.bringToFront();
  const cdp = await page.createCDPSession();
  const swipe = async (x0, x1) => {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: x0, y: 400, id: 0 }] });
    for (let i = 1; i <= 10; i++)
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: x0 + (x1 - x0) * i / 10, y: 400, id: 0 }] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  };
  await swipe(2, 600);
  await swipe(1398, 800);
  await new Promise((r) => setTimeout(r, 500));
  assert.strictEqual(page.url(), first);
  assert.strictEqual(await page.evaluate(() => getComputedStyle(document.documentElement).overscrollBehaviorX), 'none');
  assert.ok(await page.evaluate(() => window.terrainPage.frames() > 0 && !window.terrainPage.stopped()));
  await page.close();
});
