// The page as a user meets it in a browser: title, banner and controls,
// readout, the clock or ?seed= seed, which keys it takes and which it leaves
// to the browser, the on-screen buttons, drags that end however the button
// is released, the link to the current view, and quitting. All input goes through the
// browser's own event path (DevTools protocol input events).
'use strict';
const { test, before, after, drawn } = require('./browser.js');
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


// Records, for every key pressed from here on, whether the page took it
// (defaultPrevented as the event leaves the document).
async function watchKeys(page) {
  await page.evaluate(() => {
    window.taken = [];
    window.addEventListener('keydown', (e) => window.taken.push([e.key, e.defaultPrevented]));
  });
}

test('it opens as the desktop viewer does: title, canvas, banner, first view', async () => {
  const page = await openPage(session, '?seed=' + SEED);
  assert.strictEqual(await page.title(), 'GEO27 TK4 - Solution');
  const [width, height, cssWidth, cssHeight] = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return [c.width, c.height, c.getBoundingClientRect().width, c.getBoundingClientRect().height];
  });
  assert.ok(width === height && cssWidth === cssHeight && width === cssWidth, `${width} ${height} ${cssWidth}`);
  assert.deepStrictEqual(page.consoleLines.filter((l) => l.type === 'log').map((l) => l.text), BANNER);
  assert.strictEqual(await page.$eval('#controls', (e) => e.textContent), BANNER.join('\n') + '\n');
  assert.deepStrictEqual(await state(page), { level: 1, h: Math.fround(0.6), mountain: 1, coloured: 0,
                                              azimuth: 30, elevation: 60, twist: 0, zoom: -11,
                                              lastX: 0, lastY: 0, seed: SEED, rng: SEED });
  const readout = await page.$eval('#readout', (e) => e.textContent);
  assert.match(readout, /level 1 · H 0\.6 · mountain · colours off · seed 1767225600/);
  assert.ok(await page.$eval('#loading', (e) => e.hidden), 'the loading note stays');
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test('the seed: the clock in whole seconds, or ?seed= up to the largest, or a message', async () => {
  const before = Math.floor(Date.now() / 1000);
  const page = await openPage(session);
  const after = Math.floor(Date.now() / 1000);
  const seed = await page.evaluate(() => window.terrainPage.seed());
  assert.ok(seed >= before && seed <= after, `seed ${seed} outside ${before}..${after}`);
  const fixed = await openPage(session, '?seed=' + seed);
  assert.ok(same(await picture(page), await picture(fixed)), 'the same seed gives another terrain');
  // The largest seed through the clock, and the stream seeded with it directly by a link.
  const largest = await openPage(session, '?seed=4294967295');
  const direct = await openPage(session, '?seed=4294967295&rng=4294967295&level=1&h=0.6&mountain=1' +
                                         '&colours=0&view=30,60,0,-11&pointer=0,0');
  assert.strictEqual((await state(largest)).seed, 4294967295);
  assert.match(await largest.$eval('#link', (a) => a.href), /\?seed=4294967295&rng=4294967295&/);
  assert.ok(same(await picture(largest), await picture(direct)), 'seed 4294967295 is not the stream 4294967295');
  assert.ok(!same(await picture(largest), await picture(fixed)));
  for (const bad of ['12ab', '4294967296', '-1', '']) {
    const p = await openPage(session, '?seed=' + bad);
    assert.match(await p.$eval('#failed', (e) => e.textContent), /not a whole number/, bad);
    assert.ok(Math.abs((await p.evaluate(() => window.terrainPage.seed())) - Date.now() / 1000) < 30);
    await p.close();
  }
  for (const p of [page, fixed, largest, direct]) await p.close();
});

test('the page takes the command keys, either case, and leaves every other key to the browser', async () => {
  const page = await openPage(session, '?seed=' + SEED);
  await watchKeys(page);
  const first = await picture(page);
  const others = ['7', '0', 'x', '/', 'Enter', 'Escape', 'Backspace', 'ArrowLeft', 'ArrowRight', 'PageDown',
                  'Home', ' ', 'F1', 'F5', 'F12'];
  for (const k of others) await page.keyboard.press(k);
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
  const taken = await page.evaluate(() => window.taken);
  const byKey = (k) => taken.filter(([key]) => key === k).map(([, t]) => t);
  for (const k of others) assert.deepStrictEqual(byKey(k), [false], `${k} was kept from the browser`);
  for (const k of ['3', 'C', 'M', 'ArrowUp', 'ArrowDown']) assert.ok(byKey(k).every((t) => t), `${k} not taken`);
  // With the focus in a field, even a command key is its own (links pass
  // them on: experiment.test.js).
  await page.evaluate(() => { window.taken = []; });
  await page.focus('#download-width');
  for (const k of ['5', 'ArrowDown', 'c']) await page.keyboard.press(k);
  assert.deepStrictEqual([(await state(page)).level, (await state(page)).h, (await state(page)).coloured],
                         [3, s.h, 1]);
  assert.deepStrictEqual((await page.evaluate(() => window.taken)).filter(([, t]) => t), [], 'a field lost a key');
  await page.close();
});

test('with the focus on a command or camera button, every command key acts as on the canvas', { timeout: 180000 }, async () => {
  const KEYS = ['3', 'c', 'ArrowUp', '6', 'm', 'C', 'ArrowDown', 'ArrowDown', 'M', '1', '5', '2', '4', 'q'];
  for (const button of ['#commands button[data-key="3"]', '#commands button[data-special="ArrowUp"]',
                        '#commands button[data-key="m"]', 'button[data-camera="turn-left"]',
                        'button[data-camera="farther"]']) {
    const onButton = await openPage(session, '?seed=' + SEED);
    const onCanvas = await openPage(session, '?seed=' + SEED);
    for (const p of [onButton, onCanvas]) {
      await p.bringToFront();
      await p.click(button);
    }
    await onCanvas.focus('#canvas');
    assert.ok(await onButton.$eval(button, (b) => b === document.activeElement), `${button} not focused`);
    for (const key of KEYS) {
      for (const p of [onButton, onCanvas]) {
        await p.bringToFront();
        await p.keyboard.press(key);
      }
      assert.deepStrictEqual(await state(onButton), await state(onCanvas), `${button}, then ${key}`);
      if (key !== 'q') assert.ok(same(await picture(onButton), await picture(onCanvas)), `${button}, then ${key}: pictures`);
    }
    assert.strictEqual(await onButton.evaluate(() => window.terrainPage.stopped()), true, `${button}: q did not stop`);
    await onButton.close();
    await onCanvas.close();
  }
  // Enter and Space stay the focused button's: each one press of it.
  const page = await openPage(session, '?seed=' + SEED);
  await page.click('#commands button[data-key="c"]');
  await page.keyboard.press('Enter');
  await page.keyboard.press(' ');
  assert.strictEqual((await state(page)).coloured, 1);
  await page.focus('#commands button[data-key="6"]');
  await page.keyboard.press(' ');
  assert.strictEqual((await state(page)).level, 6);
  await page.close();
});

test('keys with Ctrl, Alt or Meta are never commands: the view stays and the browser has them', { timeout: 180000 }, async () => {
  const page = await openPage(session, '?seed=' + SEED);
  await page.keyboard.press('6');
  const first = await picture(page);
  const held = await state(page);
  await watchKeys(page);
  const chords = [['Control', 'c'], ['Control', '1'], ['Control', 'm'], ['Alt', 'm'], ['Alt', '3'],
                  ['Meta', '6'], ['Meta', 'c'], ['Control', 'ArrowUp'], ['Alt', 'ArrowDown']];
  for (const where of ['#canvas', '#commands button[data-key="3"]', 'button[data-camera="nearer"]']) {
    await page.focus(where);
    for (const [modifier, key] of chords) {
      await page.keyboard.down(modifier);
      await page.keyboard.press(key);
      await page.keyboard.up(modifier);
    }
  }
  assert.deepStrictEqual(await state(page), held);
  assert.ok(same(first, await picture(page)), 'a chord changed the picture');
  const taken = await page.evaluate(() => window.taken);
  const chordKeys = taken.filter(([k]) => !['Control', 'Alt', 'Meta'].includes(k));
  assert.strictEqual(chordKeys.length, 3 * chords.length);
  assert.deepStrictEqual(chordKeys.filter(([, t]) => t), [], 'a chord was kept from the browser');
  await page.close();
});

test('every command button does what its key does; Quit asks first', async () => {
  // Button (by its key code), and the key it stands for, in the order pressed.
  const presses = [['data-key="3"', '3'], ['data-special="ArrowUp"', 'ArrowUp'], ['data-key="c"', 'c'],
                   ['data-key="m"', 'm'], ['data-special="ArrowDown"', 'ArrowDown'], ['data-special="ArrowDown"', 'ArrowDown'],
                   ['data-key="5"', '5'], ['data-key="1"', '1'], ['data-key="2"', '2'], ['data-key="4"', '4'],
                   ['data-key="6"', '6']];
  const clicked = await openPage(session, '?seed=' + SEED);
  const typed = await openPage(session, '?seed=' + SEED);
  for (const [button, key] of presses) {
    await clicked.bringToFront();
    await clicked.click(`#commands button[${button}]`);
    await typed.bringToFront();
    await typed.keyboard.press(key);
    assert.deepStrictEqual(await state(clicked), await state(typed), `after ${button}`);
  }
  assert.ok(same(await picture(clicked), await picture(typed)));
  // Quit in view and the page at rest before the pointer goes to it.
  await clicked.$eval('#quit', (b) => b.scrollIntoView({ block: 'center' }));
  await settle(clicked);
  await clicked.click('#quit');
  assert.ok(await clicked.$eval('#quit-dialog', (d) => d.open), 'Quit did not ask');
  await clicked.click('#quit-no');
  assert.strictEqual(await clicked.evaluate(() => window.terrainPage.stopped()), false);
  await clicked.click('#quit');
  await clicked.click('#quit-yes');
  assert.strictEqual(await clicked.evaluate(() => window.terrainPage.stopped()), true);
  await clicked.close();
  await typed.close();
});

test('each camera button is one step of its drag, from the last motion position', async () => {
  // Button, then the drag it equals: its mouse button and one pixel of motion.
  const table = [['turn-left', 'left', -1, 0], ['turn-right', 'left', 1, 0], ['turn-up', 'left', 0, -1],
                 ['turn-down', 'left', 0, 1], ['twist-left', 'right', -1, 0], ['twist-right', 'right', 1, 0],
                 ['nearer', 'right', 0, -1], ['farther', 'right', 0, 1]];
  const pressed = await openPage(session, '?seed=' + SEED);
  const dragged = await openPage(session, '?seed=' + SEED);
  // A drag first, so the last motion position is not where the next press happens.
  for (const p of [pressed, dragged]) {
    await p.bringToFront();
    await drag(p, 'left', [200, 200], [[210, 205]]);
  }
  for (const [name, button, dx, dy] of table) {
    await pressed.bringToFront();
    const before = await state(pressed);
    await pressed.click(`button[data-camera="${name}"]`);
    await dragged.bringToFront();
    const s = await state(dragged);
    await drag(dragged, button, [s.lastX, s.lastY], [[s.lastX + dx, s.lastY + dy]]);
    const after = await state(pressed);
    assert.deepStrictEqual(after, await state(dragged), name);
    const moved = ['azimuth', 'elevation', 'twist', 'zoom'].filter((k) => after[k] !== before[k]);
    assert.strictEqual(moved.length, 1, `${name} changed ${moved}`);
  }
  assert.ok(same(await picture(pressed), await picture(dragged)), 'the presses show another picture');
  // From the keyboard: Enter and Space on a focused camera button; a held key repeats.
  await pressed.bringToFront();
  const az = (await state(pressed)).azimuth;
  await pressed.focus('button[data-camera="turn-left"]');
  await pressed.keyboard.press('Enter');
  await pressed.keyboard.press(' ');
  assert.strictEqual((await state(pressed)).azimuth, (az + 6) % 360);
  await pressed.keyboard.down('Enter');
  for (let i = 0; i < 3; i++) await pressed.keyboard.down('Enter', { autoRepeat: true });
  await pressed.keyboard.up('Enter');
  assert.strictEqual((await state(pressed)).azimuth, (az + 18) % 360);
  await pressed.close();
  await dragged.close();
});

test('a drag ends however its button comes up: outside the canvas, unheard, or by the wheel', async () => {
  const page = await openPage(session, '?seed=' + SEED);
  const o = await canvasOrigin(page);
  // Released outside the canvas: later plain moves over it turn nothing.
  await drag(page, 'left', [100, 100], [[90, 100], [-40, 100]]);
  const afterOutside = await state(page);
  // From the first motion position (0, 0): right (-3), then left (+3).
  assert.strictEqual(afterOutside.azimuth, 30);
  for (const x of [100, 150, 200]) await page.mouse.move(o.x + x, o.y + 150);
  assert.deepStrictEqual(await state(page), afterOutside);
  // A release the page never heard: the next move says no button is held.
  const cdp = await page.createCDPSession();
  const mouse = (type, x, y, extra) => cdp.send('Input.dispatchMouseEvent',
    { type, x: o.x + x, y: o.y + y, ...extra });
  await mouse('mousePressed', 200, 200, { button: 'left', buttons: 1, clickCount: 1 });
  await mouse('mouseMoved', 190, 200, { button: 'left', buttons: 1 });
  const held = await state(page);
  assert.strictEqual(held.azimuth, 27);
  await mouse('mouseMoved', 180, 200, { button: 'none', buttons: 0 });
  await mouse('mouseMoved', 170, 200, { button: 'none', buttons: 0 });
  assert.strictEqual((await state(page)).azimuth, 27, 'a lost release left the drag running');
  // The wheel is a button, pressed and released: it ends the drag.
  await page.mouse.move(o.x + 100, o.y + 100);
  await page.mouse.down({ button: 'left' });
  await page.mouse.move(o.x + 101, o.y + 100);
  await page.mouse.wheel({ deltaY: 100 });
  await page.mouse.move(o.x + 102, o.y + 100);
  await page.mouse.up({ button: 'left' });
  assert.strictEqual((await state(page)).azimuth, 30);
  await page.close();
});

test('Ctrl + wheel over the canvas (a pinch) is Nearer and Farther, a step per 100 px; the plain wheel scrolls and hints', { timeout: 180000 }, async () => {
  const wheeled = await openPage(session, '?seed=' + SEED);
  const pressed = await openPage(session, '?seed=' + SEED);
  await watchKeys(wheeled);
  await wheeled.evaluate(() => {
    window.wheels = [];
    window.addEventListener('wheel', (e) => window.wheels.push([e.ctrlKey, e.defaultPrevented]));
  });
  const o = await canvasOrigin(wheeled);
  // deltaY of each turn, then the Farther (+) or Nearer (-) presses it must equal, the rest carried over.
  const turns = [[100, 1], [100, 1], [250, 2], [60, 1], [-30, 0], [-100, -1], [-80, -1], [-340, -3], [40, 0],
                 [-99, 0], [-2, -1], [701, 7]];
  let steps = 0;
  for (const [deltaY, presses] of turns) {
    await wheeled.bringToFront();
    await wheeled.mouse.move(o.x + 300, o.y + 300);
    await wheeled.keyboard.down('Control');
    await wheeled.mouse.wheel({ deltaY });
    await wheeled.keyboard.up('Control');
    await pressed.bringToFront();
    for (let i = 0; i < Math.abs(presses); i++) await pressed.click(`button[data-camera="${presses > 0 ? 'farther' : 'nearer'}"]`);
    steps += Math.abs(presses);
    assert.deepStrictEqual(await state(wheeled), await state(pressed), `after Ctrl + wheel ${deltaY}`);
  }
  assert.ok(same(await picture(wheeled), await picture(pressed)), 'the pictures differ');
  assert.strictEqual((await state(wheeled)).zoom, -11 - 0.5 * (1 + 1 + 2 + 1 - 1 - 1 - 3 - 1 + 7));
  const zoomed = await wheeled.evaluate(() => ({ wheels: window.wheels, scrollY, scale: visualViewport.scale,
                                                 ratio: devicePixelRatio, hint: document.getElementById('wheel-hint') }));
  assert.deepStrictEqual(zoomed, { wheels: turns.map(() => [true, true]), scrollY: 0, scale: 1, ratio: 1, hint: null });
  // In lines (a mouse wheel's notches in some browsers): one step per turn, whatever its size.
  const before = (await state(wheeled)).zoom;
  await wheeled.evaluate(() => {
    const c = document.getElementById('canvas');
    for (const deltaY of [3, 3, 1, -3]) c.dispatchEvent(new WheelEvent('wheel', { deltaY, deltaMode: 1, ctrlKey: true, cancelable: true }));
  });
  assert.strictEqual((await state(wheeled)).zoom, before - 0.5 * 2);
  // The plain wheel: the page scrolls, the view stays, the hint shows once for two seconds.
  await wheeled.bringToFront();
  const held = await state(wheeled);
  await wheeled.mouse.wheel({ deltaY: 100 });
  await wheeled.waitForFunction(() => window.scrollY > 0);
  const hint = await wheeled.evaluate(() => {
    const h = document.getElementById('wheel-hint');
    const r = h && h.getBoundingClientRect();
    const c = document.getElementById('canvas').getBoundingClientRect();
    return h && { text: h.textContent, over: r.top >= c.top && r.bottom <= c.bottom && r.left >= c.left && r.right <= c.right };
  });
  assert.deepStrictEqual(hint, { text: 'Ctrl + scroll to zoom', over: true });
  const { zoom, azimuth, elevation, twist } = await state(wheeled);
  assert.deepStrictEqual({ zoom, azimuth, elevation, twist },
                         { zoom: held.zoom, azimuth: held.azimuth, elevation: held.elevation, twist: held.twist });
  await new Promise((r) => setTimeout(r, 2300));
  assert.strictEqual(await wheeled.$('#wheel-hint'), null, 'the hint stays past two seconds');
  await wheeled.evaluate(() => window.scrollTo(0, 0));
  await wheeled.mouse.wheel({ deltaY: -100 });
  await wheeled.mouse.wheel({ deltaY: 100 });
  assert.strictEqual(await wheeled.$('#wheel-hint'), null, 'the hint came back');
  const last = (await wheeled.evaluate(() => window.wheels)).slice(-3);
  assert.deepStrictEqual(last, [[false, false], [false, false], [false, false]], 'a plain wheel was kept from the page');
  assert.ok(steps > 0);
  await wheeled.close();
  await pressed.close();
});

test('one frame per animation frame: for a burst of events, and for an older link of many commands', { timeout: 180000 }, async () => {
  const drawn = [];
  for (const query of ['', '&keys=6cmuuuddd5m4c2uu6dcm1m3u', '&rng=99&level=5&h=1.4&mountain=0&colours=1&view=33,57,-9,-8.5&pointer=4,2']) {
    const page = await openPage(session, '?seed=' + SEED + query);
    await settle(page);
    drawn.push(await page.evaluate(() => window.terrainPage.frames()));
    await page.close();
  }
  assert.deepStrictEqual(drawn, [1, 1, 1], 'frames drawn by the opening of a page, an older link, a link');
  // Twenty-four events in one task, so within one animation frame: keys, camera
  // buttons (as assistive technology clicks them) and wheel turns.
  const page = await openPage(session, '?seed=' + SEED);
  const burst = await page.evaluate(async () => {
    const frame = () => new Promise((r) => requestAnimationFrame(r));
    await frame();
    await frame();
    const before = window.terrainPage.frames();
    const canvas = document.getElementById('canvas');
    for (let i = 0; i < 8; i++) {
      document.body.dispatchEvent(new KeyboardEvent('keydown', { key: i % 2 ? 'c' : String(1 + i / 2), bubbles: true, cancelable: true }));
      document.querySelector('button[data-camera="turn-left"]').click();
      canvas.dispatchEvent(new WheelEvent('wheel', { deltaY: 100, ctrlKey: true, bubbles: true, cancelable: true }));
    }
    const during = window.terrainPage.frames();
    await frame();
    await frame();
    return { during: during - before, after: window.terrainPage.frames() - before, state: window.terrainPage.state() };
  });
  assert.deepStrictEqual({ during: burst.during, after: burst.after, level: burst.state.level, azimuth: burst.state.azimuth,
                           zoom: burst.state.zoom }, { during: 0, after: 1, level: 4, azimuth: 54, zoom: -15 });
  await page.close();
});

test('the link to this view is short and opens on the same picture', async () => {
  const page = await openPage(session, '?seed=' + SEED);
  for (const k of ['4', 'ArrowUp', 'm', 'c', '2', 'ArrowDown', 'ArrowDown', 'ArrowDown', '5']) await page.keyboard.press(k);
  await drag(page, 'left', [300, 300], [[290, 300], [280, 310], [270, 320], [260, 310], [250, 330]]);
  await drag(page, 'right', [250, 330], [[260, 330], [270, 320], [280, 310], [290, 300]]);
  const want = await picture(page);
  const address = await page.$eval('#link', (a) => a.href);
  assert.match(address, /\?seed=1767225600&rng=\d+&level=5&h=0\.20000003&mountain=0&colours=1&view=39,69,12,-9\.5&pointer=290,300$/);
  // Enter on the focused link follows it, in the same tab.
  await page.focus('#link');
  await Promise.all([page.waitForNavigation(), page.keyboard.press('Enter')]);
  assert.strictEqual(page.url(), address);
  await drawn(page);
  const fresh = await state(page);
  assert.ok(same(await picture(page), want), 'the link shows another picture');
  // At another drawing-buffer size it opens on the same state.
  const phone = await openPage(session, address.slice(session.base.length),
                               { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  assert.notStrictEqual(await phone.$eval('#canvas', (c) => c.width), want.width);
  assert.deepStrictEqual(await state(phone), fresh);
  await phone.close();
  // An older link, of every command since the start, still opens on its view.
  const old = await openPage(session, '?seed=' + SEED + '&keys=4umc2ddd5&view=39,69,12,-9.5');
  const o = await state(old);
  assert.deepStrictEqual([o.level, o.h, o.mountain, o.coloured, o.rng, o.azimuth, o.zoom],
                         [fresh.level, fresh.h, fresh.mountain, fresh.coloured, fresh.rng, fresh.azimuth, fresh.zoom]);
  await old.close();
  await page.close();
});

test('bad link values get a message and none of them is acted on', async () => {
  const start = { level: 1, h: Math.fround(0.6), mountain: 1, coloured: 0, azimuth: 30, elevation: 60,
                  twist: 0, zoom: -11 };
  const cases = [
    ['&keys=' + encodeURIComponent('<img src=x onerror=alert(1)>'), /unknown command letter '<'/],
    ['&keys=6&view=1,2', /view "1,2" is not AZ,EL,TW,ZOOM/],
    ['&view=31,60,0,-11', /view "31,60,0,-11" is not/],
    ['&view=30,60,0,-5', /view "30,60,0,-5" is not/],
    ['&rng=5&level=7&h=0.6&mountain=1&colours=0&view=30,60,0,-11&pointer=0,0', /level "7" is not 1 to 6/],
    ['&rng=5&level=6&h=0.70&mountain=1&colours=0&view=30,60,0,-11&pointer=0,0', /h "0.70" is not an H from 0.2 to 1.8 with at most two decimals/],
    ['&rng=x&level=6&h=0.6&mountain=2&colours=0&view=30,60,0,-11&pointer=0,0', /rng "x" is not a whole number/],
    ['&rng=5&level=6&h=0.6&mountain=1&colours=0&keys=6', /both rng and keys/],
    ['&level=6', /level, h, mountain, colours or pointer but no rng/],
    ['&rng=5&level=6&h=0.6&mountain=1&colours=0&view=30,60,0,-11&pointer=0,0&refine=10', /does not carry refine/],
    ['&refine=8&keys=6', /does not carry refine/],
  ];
  for (const [query, message] of cases) {
    const page = await openPage(session, '?seed=' + SEED + query);
    assert.match(await page.$eval('#failed', (e) => e.textContent), message, query.slice(0, 60));
    const s = await state(page);
    const shown = Object.fromEntries(Object.keys(start).map((k) => [k, s[k]]));
    assert.deepStrictEqual(shown, start, query.slice(0, 60));
    assert.strictEqual(await page.$('#failed img'), null, 'the message was read as markup');
    await page.close();
  }
  // Past what the page replays (longer than most servers take as an address).
  const page = await openPage(session, '?seed=' + SEED);
  const parsed = await page.evaluate(async () =>
    (await import('./viewer.js')).viewer.parseLink('?seed=1&keys=' + '6'.repeat(20001)));
  assert.strictEqual(parsed.status, -1);
  assert.match(parsed.problem, /more than the 20000 command letters/);
  await page.close();
});

test('after Stop, on a phone and a desktop, "Start again from this view" is on the screen and has the focus', { timeout: 180000 }, async () => {
  const where = [];
  for (const [viewport, how] of [[{ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true }, 'q'],
                                 [{ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true }, 'tap'],
                                 [{ width: 1366, height: 768 }, 'click'], [{ width: 320, height: 568 }, 'q']]) {
    const page = await openPage(session, '?seed=' + SEED, viewport);
    if (how === 'q') {
      await page.keyboard.press('q');
    } else {
      for (const b of ['#quit', '#quit-yes']) {
        await page.$eval(b, (e) => e.scrollIntoView({ block: 'center' }));
        const r = await page.$eval(b, (e) => { const q = e.getBoundingClientRect(); return { x: q.x + q.width / 2, y: q.y + q.height / 2 }; });
        if (how === 'tap') await page.touchscreen.tap(r.x, r.y);
        else await page.mouse.click(r.x, r.y);
      }
    }
    await page.waitForFunction(() => window.terrainPage.stopped());
    await settle(page);
    where.push(await page.evaluate(() => {
      const onScreen = (e) => { const r = e.getBoundingClientRect(); return r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth && r.height > 0; };
      return { focus: document.activeElement.id, box: onScreen(document.getElementById('stopped')),
               again: onScreen(document.getElementById('again')) };
    }));
    await page.close();
  }
  const good = { focus: 'stopped', box: true, again: true };
  assert.deepStrictEqual(where, [good, good, good, good]);
});

// The stopped viewer hears no key: the arrows, which steered H while it ran,
// scroll the page again, each the way it points.
test('after q the arrow keys scroll the page', async () => {
  const page = await openPage(session, '?seed=' + SEED, { width: 390, height: 844 });
  await page.keyboard.press('q');
  await page.waitForFunction(() => window.terrainPage.stopped());
  const seen = [];
  for (const [key, from] of [['ArrowDown', 0], ['ArrowUp', 300]]) {
    await page.evaluate((y) => { document.activeElement.blur(); window.scrollTo(0, y); }, from);
    await settle(page);
    const before = await page.evaluate(() => window.scrollY);
    await page.keyboard.press(key);
    await settle(page);
    seen.push([key, before, Math.sign(await page.evaluate(() => window.scrollY) - before)]);
  }
  assert.deepStrictEqual(seen, [['ArrowDown', 0, 1], ['ArrowUp', 300, -1]]);
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test('q stops at once: nothing answers, the view stays in the link, the browser has its keys back', async () => {
  for (const quit of ['q', 'Q']) {
    const page = await openPage(session, '?seed=' + SEED);
    await page.keyboard.press('2');
    const address = await page.$eval('#link', (a) => a.href);
    await page.keyboard.press(quit);
    await settle(page);
    const last = await canvasPixels(page);
    const frames = await page.evaluate(() => window.terrainPage.frames());
    assert.ok(await page.$eval('#stopped', (e) => !e.hidden));
    assert.strictEqual(await page.$eval('#link', (a) => a.href), address);
    assert.strictEqual(await page.$eval('#again', (a) => a.href), address);
    assert.match(await page.$eval('#fresh', (a) => a.getAttribute('href')), /^\.\/$/);
    await watchKeys(page);
    for (const k of ['3', 'm', 'ArrowUp', 'q']) await page.keyboard.press(k);
    await drag(page, 'left', [100, 100], [[120, 120], [140, 140]]);
    const wheel = page.evaluate(() => new Promise((resolve) => {
      window.addEventListener('wheel', (e) => resolve(e.defaultPrevented), { once: true });
    }));
    const o = await canvasOrigin(page);
    await page.mouse.move(o.x + 50, o.y + 50);
    await page.mouse.wheel({ deltaY: 100 });
    assert.strictEqual(await wheel, false, 'the wheel is still taken');
    assert.ok(await page.$eval('#commands button[data-key="1"]', (b) => b.disabled));
    assert.ok((await page.evaluate(() => window.taken)).every(([, t]) => !t), 'a key is still taken');
    await settle(page);
    assert.ok(same(last, await canvasPixels(page)), 'the picture changed after quitting');
    assert.strictEqual(await page.evaluate(() => window.terrainPage.frames()), frames);
    assert.deepStrictEqual(page.errors, []);
    // Starting again from the view opens on it.
    await Promise.all([page.waitForNavigation(), page.click('#again')]);
    await page.waitForFunction(() => window.terrainPage.frames() > 0 && !window.terrainPage.stopped());
    assert.strictEqual((await state(page)).level, 2);
    await page.close();
  }
});
