// The viewer's wasm entry points at their limits, in headless chromium: every
// value out of range is refused (no loop, no read past a buffer) and leaves
// the viewer as it was; through viewer.js a refusal is reported on the page;
// once stopped, viewer.js calls into the wasm no more; and a shader that
// WebGL cannot compile or link gets a message that says so.
'use strict';
const { test, before, after } = require('./browser.js');
const assert = require('node:assert');
const { startBrowser, openPage } = require('./browser.js');

let session;
before(async () => { session = await startBrowser(); });
after(async () => { if (session) await session.close(); });

const state = (page) => page.evaluate(() => window.terrainPage.state());

// A linked view that webRestore takes, and one field of it out of range at a time.
const GOOD = { rng: 5, level: 6, h: Math.fround(0.6), mountain: 1, coloured: 1, azimuth: 30, elevation: 60, twist: 0, zoom: -11,
               lastX: 0, lastY: 0 };
const BAD_RESTORES = [
  { level: 7 }, { level: 1e9 }, { level: -1 }, { level: 0 },
  { h: NaN }, { h: -1 }, { h: 0 }, { h: 2 }, { h: 0.505 }, { h: 0.02 }, { h: Infinity },
  { mountain: 2 }, { coloured: -1 },
  { azimuth: 31 }, { azimuth: 360 }, { elevation: -360 }, { twist: 1e9 },
  { zoom: -5.5 }, { zoom: -16.5 }, { zoom: -11.25 }, { zoom: NaN }, { zoom: 1e30 },
  { lastX: -2147483648 },
];

test('each entry refuses its values out of range and leaves the viewer as it was', { timeout: 180000 }, async () => {
  const page = await openPage(session, '?seed=5');
  const before = await state(page);
  const got = await page.evaluate((good, bad) => {
    const M = window.Module;
    const restore = (v) => M._webRestore(v.rng, v.level, v.h, v.mountain, v.coloured, v.azimuth, v.elevation,
                                         v.twist, v.zoom, v.lastX, v.lastY);
    const link = (v) => M._webLinkOf(1, v.rng, v.level, v.h, v.mountain, v.coloured, v.azimuth, v.elevation,
                                         v.twist, v.zoom, v.lastX, v.lastY);
    const steps = M._webLessonStepCount();
    const out = {
      restores: bad.map((c) => [JSON.stringify(c, (k, x) => (typeof x === 'number' ? String(x) : x)),
                                restore({ ...good, ...c }), link({ ...good, ...c })]),
      keys: [-1, 256, 1e9].map((k) => M._webKey(k)),
      specials: [0, 99, 104, -101].map((k) => M._webSpecialKey(k)),
      buttons: [[5, 0], [-1, 0], [0, 2], [0, -1]].map(([b, s]) => M._webButton(b, s, 10, 10)),
      reshapes: [[0, 0], [-1, 300], [16385, 16385], [300, 1e9]].map(([w, h]) => M._webReshape(w, h)),
      side: M._webWindowSide(),
      stats: [NaN, -1, 0, 2, 0.505, Infinity].map((h) => M._webLessonStats(h)),
      lessonSteps: [[NaN, 0], [-1, 0], [0.6, -1], [0.6, steps], [0.6, 1e9]].map(([h, k]) => M._webLessonStep(h, k)),
      floatText: [NaN, Infinity, -Infinity].map((h) => M._webFloatText(h)),
      hSteps: [[NaN, 0.2], [0.6, NaN]].map(([h, d]) => M._webHStepAccepted(h, d)),
      nearest: [NaN, -1, 0.1949, 1.81, 1e9].map((h) => Number.isNaN(M._webNearestH(h))),
      parse: [-1, 1 << 20, 2147483647].map((n) => M._webParseLink(n)),
    };
    // And at the limits inside: taken.
    out.inside = [restore({ ...good, level: 1, h: M._webNearestH(0.2), azimuth: -357, zoom: -16, lastX: 2147483647 }),
                  M._webLessonStep(M._webNearestH(1.8), steps - 1), M._webKey(0), M._webKey(255)];
    restore(good);
    return out;
  }, GOOD, BAD_RESTORES);
  for (const [c, restored, formatted] of got.restores) {
    assert.strictEqual(restored, -1, `webRestore ${c}`);
    assert.strictEqual(formatted, 0, `webLinkOf ${c}`);
  }
  assert.deepStrictEqual(got.keys, [-1, -1, -1]);
  assert.deepStrictEqual(got.specials, [-1, -1, -1, -1]);
  assert.deepStrictEqual(got.buttons, [-1, -1, -1, -1]);
  assert.deepStrictEqual(got.reshapes, [-1, -1, -1, -1]);
  assert.strictEqual(got.side, await page.evaluate(() => document.getElementById('canvas').width));
  assert.deepStrictEqual(got.stats, [0, 0, 0, 0, 0, 0]);
  assert.deepStrictEqual(got.lessonSteps, [-1, -1, -1, -1, -1]);
  assert.deepStrictEqual(got.floatText, [0, 0, 0]);
  assert.deepStrictEqual(got.hSteps, [-1, -1]);
  assert.deepStrictEqual(got.nearest, [true, true, true, true, true], 'webNearestH is NaN past half a step');
  assert.deepStrictEqual(got.parse, [-1, -1, -1]);
  assert.strictEqual(got.inside[0], 0, 'the lowest values a link holds');
  assert.ok(got.inside[1] >= 1, 'the last step at the highest H');
  assert.deepStrictEqual(got.inside.slice(2), [0, 0]);
  const after = await state(page);
  assert.deepStrictEqual({ ...after, rng: before.rng }, { ...before, ...GOOD, rng: before.rng, seed: before.seed });
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test('through viewer.js, a refused call is reported on the page with its reason', async () => {
  const cases = [
    ['restore at level 7', /webRestore\(.*\) was refused: .*level/],
    ['restore at H NaN', /webRestore\(.*NaN.*\) was refused/],
    ['lessonStats at H -1', /webLessonStats\(-1\) was refused/],
    ['lessonStep at H NaN', /webLessonStep\(NaN, 0\) was refused/],
    ['floatText of NaN', /webFloatText\(NaN\) was refused/],
    ['key x', /the key "x" is none the viewer takes/],
    ['specialKey by its code', /the key 101 is none the viewer takes/],
    ['reshape to 0', /webReshape\(0, 0\) was refused/],
  ];
  for (const [name, message] of cases) {
    const page = await openPage(session, '?seed=5');
    const before = await state(page);
    const thrown = await page.evaluate(async (which) => {
      const { viewer: v } = await import('./viewer.js');
      const calls = {
        'restore at level 7': () => v.restore({ ...v.state(), level: 7 }),
        'restore at H NaN': () => v.restore({ ...v.state(), h: NaN }),
        'lessonStats at H -1': () => v.lessonStats(-1),
        'lessonStep at H NaN': () => v.lessonStep(0, NaN),
        'floatText of NaN': () => v.floatText(NaN),
        'key x': () => v.key('x'),
        'specialKey by its code': () => v.specialKey(101),
        'reshape to 0': () => v.reshape(0),
      };
      try {
        calls[which]();
        return null;
      } catch (e) {
        return String(e);
      }
    }, name);
    assert.match(thrown || '', message, name);
    assert.match(await page.$eval('#failed', (e) => e.textContent), message, name);
    assert.deepStrictEqual(await state(page), before, name);
    await page.close();
  }
});

test('once stopped, no call of viewer.js reaches the wasm', async () => {
  const page = await openPage(session, '?seed=5');
  await page.keyboard.press('q');
  await page.waitForFunction(() => window.terrainPage.stopped());
  const reached = await page.evaluate(async () => {
    const { viewer } = await import('./viewer.js');
    const calls = [];
    for (const name of Object.keys(window.Module))
      if (typeof window.Module[name] === 'function' && name.startsWith('_')) window.Module[name] = () => calls.push(name);
    const s = viewer.state();
    viewer.key('c');
    viewer.specialKey('ArrowUp');
    viewer.button(0, false, 1, 1);
    viewer.pointer(2, 2);
    viewer.reshape(300);
    viewer.restore(s);
    viewer.windowSide();
    viewer.parseLink('?seed=1');
    viewer.hStepAccepted(0.6, 0.2);
    viewer.floatText(0.6);
    viewer.nearestH(0.6);
    viewer.lessonStats(0.6);
    viewer.lessonStepCount();
    viewer.lessonStep(0, 0.6);
    viewer.lessonDraw();
    viewer.draw();
    viewer.linkOf(s);
    return { calls, level: s && s.level };
  });
  assert.deepStrictEqual(reached.calls, []);
  assert.strictEqual(reached.level, 1, 'the last state read stays');
  await page.close();
});

test('a shader that WebGL cannot compile or link stops the start with a message saying so', async () => {
  for (const [override, words] of [['getShaderParameter', /could not compile the viewer's shader/],
                                   ['getProgramParameter', /could not link the viewer's shader/]]) {
    const page = await session.browser.newPage();
    await page.evaluateOnNewDocument((name) => {
      WebGLRenderingContext.prototype[name] = () => false;
    }, override);
    await page.goto(session.base + '?seed=5', { waitUntil: 'load' });
    await page.waitForFunction(() => !document.getElementById('failed').hidden, { timeout: 20000 });
    assert.match(await page.$eval('#failed', (e) => e.textContent), words, override);
    assert.match(await page.$eval('#loading', (e) => e.textContent), words, override);
    assert.match(await page.$eval('#canvas', (c) => c.getAttribute('aria-label')), /could not start/);
    await page.close();
  }
});
