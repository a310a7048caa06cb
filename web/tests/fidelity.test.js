// The page against the desktop viewer, pixel by pixel: both start from the
// same seed and get the same commands and drags, the desktop's through X
// (xdotool), the page's through the browser's own input events; after each
// step the two pictures may differ in only a small share of pixels. Then the
// same at several drawing-buffer sides: the page's from its viewport and
// pixel ratio, the desktop's window resized to match.
'use strict';
const { test } = require('./browser.js');
const assert = require('node:assert');
const { startBrowser, openPage, settle, canvasPixels, canvasOrigin, differing } = require('./browser.js');
const { startDesktop } = require('./desktop.js');

const SEED = 1767225600;   // a clock whose first mountain has a white peak
const MOUNTAIN = 0.003;    // share of pixels allowed to differ (by more than 8/255)
const LANDSCAPE = 0.015;   // outlines sit at their facets' depth: ties resolve apart

// Each step: what both viewers get, then the share of pixels allowed to differ.
// Drag positions are window pixels, the same in both.
const STEPS = [
  ['first frame', [], MOUNTAIN],
  ['level 2', [['key', '2']], MOUNTAIN],
  ['level 3', [['key', '3']], MOUNTAIN],
  ['level 4', [['key', '4']], MOUNTAIN],
  ['level 5', [['key', '5']], MOUNTAIN],
  ['level 6', [['key', '6']], MOUNTAIN],
  ['colouring', [['key', 'c']], MOUNTAIN],
  ['landscape, level 4', [['key', 'c'], ['key', '4'], ['key', 'm']], LANDSCAPE],
  ['landscape, level 6', [['key', '6']], LANDSCAPE],
  ['H up', [['key', 'Up']], LANDSCAPE],
  ['H down twice', [['key', 'Down'], ['key', 'Down']], LANDSCAPE],
  ['left drag', [['key', 'm'], ['key', '4'], ['down', 'left', 300, 300],
                 ...[1, 2, 3, 4, 5, 6].map((i) => ['move', 300 + i, 300]),
                 ...[1, 2, 3].map((i) => ['move', 306, 300 + i]), ['up', 'left', 306, 303]], MOUNTAIN],
  ['right drag', [['down', 'right', 306, 303],
                  ...[1, 2, 3, 4].map((i) => ['move', 306 - i, 303]),
                  ...[1, 2, 3, 4, 5].map((i) => ['move', 302, 303 - i]), ['up', 'right', 302, 298]], MOUNTAIN],
  ['two buttons, hand-over', [['down', 'left', 302, 298], ['down', 'right', 302, 298],
                              ['move', 303, 298], ['move', 304, 297], ['up', 'left', 304, 297],
                              ['move', 305, 297], ['move', 305, 296], ['up', 'right', 305, 296]], MOUNTAIN],
];

// Drawing-buffer sides and the pixel ratio that gives each; at the smallest
// side a pixel covers more of the picture and each tie counts for more.
const SIZES = [
  [300, 1, 2 * MOUNTAIN, 2 * LANDSCAPE],
  [600, 1, MOUNTAIN, LANDSCAPE],
  [900, 1, MOUNTAIN, LANDSCAPE],
  [1170, 3, MOUNTAIN, LANDSCAPE],
];
// At each size, keys only: [name, keys, mountain or landscape].
const SIZE_STEPS = [
  ['first frame', [], 'mountain'],
  ['level 6, coloured', ['6', 'c'], 'mountain'],
  ['landscape, level 6', ['c', 'm'], 'landscape'],
];

// A viewport whose canvas has a drawing buffer of n pixels at `ratio`: the
// narrow layout (taller than wide) with room for the heading above and the H slider below, the
// canvas's CSS side n / ratio between the page's 12 px margins.
function viewportFor(n, ratio) {
  const width = n / ratio + 2 * 12;
  return { width, height: 2 * width + 100, deviceScaleFactor: ratio };
}

// The picture's extent as shares of the side: the box of pixels unlike the
// top-left one (the background). The same at every side, if the frame is
// drawn over the whole buffer rather than part of it.
function extent(img) {
  const w = img.width, rgb = img.rgb;
  let x0 = w, y0 = img.height, x1 = 0, y1 = 0;
  for (let y = 0; y < img.height; y++) {
    for (let x = 0; x < w; x++) {
      const i = 3 * (y * w + x);
      if (rgb[i] !== rgb[0] || rgb[i + 1] !== rgb[1] || rgb[i + 2] !== rgb[2]) {
        x0 = Math.min(x0, x); x1 = Math.max(x1, x + 1); y0 = Math.min(y0, y); y1 = Math.max(y1, y + 1);
      }
    }
  }
  return [x0 / w, y0 / img.height, x1 / w, y1 / img.height];
}

const X_BUTTON = { left: 1, middle: 2, right: 3 };
const BROWSER_KEY = { Up: 'ArrowUp', Down: 'ArrowDown' };

test('the page draws what the desktop viewer draws, step by step', { timeout: 300000 }, async () => {
  const desktop = await startDesktop(SEED);
  const session = await startBrowser();
  try {
    const page = await openPage(session, '?seed=' + SEED, viewportFor(600, 1));
    assert.strictEqual(await page.evaluate(() => document.getElementById('canvas').width), 600,
                       'the page\'s drawing buffer is not 600 pixels wide');
    const origin = await canvasOrigin(page);
    const failures = [];
    for (const [name, actions, limit] of STEPS) {
      for (const [kind, a, x, y] of actions) {
        if (kind === 'key') {
          desktop.key(a);
          await page.keyboard.press(BROWSER_KEY[a] || a);
        } else if (kind === 'move') {
          desktop.move(a, x);
          await page.mouse.move(origin.x + a, origin.y + x);
        } else {
          desktop.move(x, y);
          await page.mouse.move(origin.x + x, origin.y + y);
          if (kind === 'down') {
            desktop.down(X_BUTTON[a]);
            await page.mouse.down({ button: a });
          } else {
            desktop.up(X_BUTTON[a]);
            await page.mouse.up({ button: a });
          }
        }
      }
      await settle(page);
      const want = await desktop.settle();
      const got = await canvasPixels(page);
      const share = differing(want, got) / (got.width * got.height);
      console.log(`${name.padEnd(24)} ${(100 * share).toFixed(3)} % of pixels differ (limit ${100 * limit} %)`);
      if (share > limit) failures.push(`${name}: ${(100 * share).toFixed(3)} %`);
    }
    assert.deepStrictEqual(failures, []);
    assert.deepStrictEqual(page.errors, []);
  } finally {
    await session.close();
    await desktop.close();
  }
});

test('the page draws what the desktop viewer draws at every drawing-buffer size', { timeout: 300000 }, async () => {
  const session = await startBrowser();
  const failures = [];
  const extents = [];   // [side, the first frame's extent]
  try {
    for (const [n, ratio, mountain, landscape] of SIZES) {
      const desktop = await startDesktop(SEED);
      try {
        const viewport = viewportFor(n, ratio);
        const page = await openPage(session, '?seed=' + SEED, viewport);
        const buffer = await page.evaluate(() => {
          const c = document.getElementById('canvas');
          return { width: c.width, height: c.height, header: document.getElementById('top').offsetHeight };
        });
        assert.deepStrictEqual([buffer.width, buffer.height], [n, n],
                               `a viewport of ${viewport.width} x ${viewport.height} CSS px at ratio ${ratio} ` +
                               `gave a ${buffer.width} x ${buffer.height} drawing buffer, not ${n} x ${n} ` +
                               `(heading ${buffer.header} px)`);
        let want = await desktop.resize(n);
        for (const [name, keys, kind] of SIZE_STEPS) {
          for (const k of keys) {
            desktop.key(k);
            await page.keyboard.press(k);
          }
          await settle(page);
          if (keys.length) want = await desktop.settle();
          const got = await canvasPixels(page);
          const limit = kind === 'mountain' ? mountain : landscape;
          const share = differing(want, got) / (got.width * got.height);
          console.log(`N ${String(n).padStart(4)}  ${name.padEnd(20)} ${(100 * share).toFixed(3)} % of pixels differ ` +
                      `(limit ${(100 * limit).toFixed(1)} %)`);
          if (share > limit) failures.push(`N ${n}, ${name}: ${(100 * share).toFixed(3)} %`);
          if (!keys.length) extents.push([n, extent(got)]);
        }
        assert.deepStrictEqual(page.errors, [], `page errors at N ${n}`);
        await page.close();
      } finally {
        await desktop.close();
      }
    }
  } finally {
    await session.close();
  }
  assert.deepStrictEqual(failures, []);
  // Against the finest side's: within 2 pixels of the coarser one.
  const [, finest] = extents[extents.length - 1];
  for (const [n, e] of extents) {
    const off = Math.max(...e.map((v, k) => Math.abs(v - finest[k]))) * n;
    assert.ok(off <= 2, `at N ${n} the first frame's extent ${e.map((v) => v.toFixed(4))} is ${off.toFixed(1)} px ` +
                        `off the one at N ${extents[extents.length - 1][0]}`);
  }
});
