// Input at full speed: thousands of keys, drags, wheel turns, touches and
// button presses sent as fast as the browser takes them. No page error, the
// viewer's state stays in its ranges, memory stays flat, and q still stops it.
'use strict';
const { test } = require('./browser.js');
const assert = require('node:assert');
const { startBrowser, openPage, settle, canvasOrigin, seededRandom } = require('./browser.js');

const WARM_UP = 400;
const EVENTS = 2000;
const MAX_GROWTH = 8 * 1024 * 1024;

// Keys the page takes and keys it leaves to the browser; not F5, which the
// browser takes as a reload now that the page leaves it alone.
const KEYS = ['1', '2', '3', '4', '5', '6', '7', '0', 'c', 'C', 'm', 'M', 'x', ' ', 'Enter', 'Escape',
              'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'F2', 'PageUp'];

// Sends `count` events; returns how many of each kind went out.
async function storm(page, cdp, origin, rnd, count) {
  const pick = (list) => list[Math.floor(rnd() * list.length)];
  const at = () => [origin.x + Math.floor(rnd() * 700) - 50, origin.y + Math.floor(rnd() * 700) - 50];
  const sent = { key: 0, mouse: 0, wheel: 0, touch: 0, button: 0 };
  let held = null;
  for (let n = 0; n < count; n++) {
    const r = rnd();
    if (r < 0.3) {
      await page.keyboard.press(pick(KEYS));
      sent.key++;
    } else if (r < 0.7) {
      const [x, y] = at();
      if (held === null && rnd() < 0.3) {
        held = pick(['left', 'right', 'middle']);
        await page.mouse.move(origin.x + 300, origin.y + 300);
        await page.mouse.down({ button: held });
      } else if (held !== null && rnd() < 0.1) {
        await page.mouse.up({ button: held });
        held = null;
      } else {
        await page.mouse.move(x, y);
      }
      sent.mouse++;
    } else if (r < 0.75) {
      if (held !== null) await page.mouse.up({ button: held });
      held = null;
      await page.mouse.move(origin.x + 300, origin.y + 300);
      await page.mouse.wheel({ deltaY: rnd() < 0.5 ? -100 : 100 });
      sent.wheel++;
    } else if (r < 0.93) {
      const fingers = rnd() < 0.5 ? 1 : 2;
      const points = (dx) => Array.from({ length: fingers }, (_, id) =>
        ({ x: origin.x + 200 + 80 * id + dx, y: origin.y + 250 + dx, id }));
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points(0) });
      for (let k = 1; k <= 3; k++)
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: points(k * (rnd() < 0.5 ? -4 : 4)) });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      sent.touch++;
    } else {
      if (held !== null) await page.mouse.up({ button: held });
      held = null;
      // Every command and camera button; Quit asks first, and q ends the run below.
      const buttons = await page.$$('#commands button, #camera button');
      await pick(buttons).click();
      sent.button++;
    }
  }
  if (held !== null) await page.mouse.up({ button: held });
  return sent;
}

async function memory(page, cdp) {
  await cdp.send('HeapProfiler.collectGarbage');
  const heap = (await cdp.send('Runtime.getHeapUsage')).usedSize;
  const wasm = await page.evaluate(() => HEAP8.buffer.byteLength);
  return { heap, wasm };
}

test(`${EVENTS} events at full speed: no error, state in range, flat memory, q stops`, { timeout: 600000 }, async () => {
  const session = await startBrowser();
  try {
    const page = await openPage(session, '?seed=1767225600');
    const cdp = await page.createCDPSession();
    const origin = await canvasOrigin(page);
    const rnd = seededRandom(20261222);
    await storm(page, cdp, origin, rnd, WARM_UP);
    await settle(page);
    const before = await memory(page, cdp);
    const started = Date.now();
    const sent = await storm(page, cdp, origin, rnd, EVENTS);
    const seconds = (Date.now() - started) / 1000;
    await settle(page);
    const after = await memory(page, cdp);
    const growth = after.heap - before.heap + after.wasm - before.wasm;
    console.log(`sent ${JSON.stringify(sent)} in ${seconds.toFixed(1)} s; JS heap ${(before.heap / 1e6).toFixed(2)} -> ` +
                `${(after.heap / 1e6).toFixed(2)} MB, wasm memory ${before.wasm / 1048576} -> ${after.wasm / 1048576} MiB`);

    assert.deepStrictEqual(page.errors, []);
    assert.ok(growth <= MAX_GROWTH, `memory grew by ${growth} bytes`);
    const s = await page.evaluate(() => window.terrainPage.state());
    for (const angle of [s.azimuth, s.elevation, s.twist])
      assert.ok(angle % 3 === 0 && angle >= -357 && angle <= 357, `angle ${angle}`);
    assert.ok(s.zoom >= -16 && s.zoom <= -6 && (s.zoom * 2) % 1 === 0, `zoom ${s.zoom}`);
    assert.ok(s.level >= 1 && s.level <= 6 && s.h > 0.01 && s.h < 1.99, JSON.stringify(s));

    await page.keyboard.press('q');
    assert.strictEqual(await page.evaluate(() => window.terrainPage.stopped()), true);
    assert.deepStrictEqual(page.errors, []);
  } finally {
    await session.close();
  }
});
