// The H slider and the lesson around it: the slider on the first screen at
// every viewport; dragged to a table of H values, the canvas of the short
// link with that H, pixel for pixel; its keys, value text and coalescing; the
// viewer's keys after every kind of control; the lesson opening, stepping and
// comparing in place with the step's numbers and the canvas in view; a
// compare=1 link with the panels in view; the landscape of the same stream.
'use strict';
const { test, before, after } = require('./browser.js');
const assert = require('node:assert');
const { startBrowser, openPage, settle, canvasPixels, differing } = require('./browser.js');

const SEED = 1767225600;
// The layout tests' eight viewports and four more screens.
const VIEWPORTS = [
  [320, 568, 1, false], [390, 844, 3, true], [844, 390, 3, true], [820, 1180, 2, true], [1180, 820, 2, true],
  [683, 657, 1, false], [1366, 768, 1, false], [1920, 1080, 1, false],
  [360, 740, 2, true], [683, 768, 1, false], [768, 1024, 2, true], [1024, 768, 1, false],
].map(([width, height, deviceScaleFactor, touch]) => ({ width, height, deviceScaleFactor, hasTouch: touch,
                                                         isMobile: touch }));
const vname = (v) => `${v.width}x${v.height}`;

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session.close(); });

const state = (page) => page.evaluate(() => window.terrainPage.state());
const rect = (page, selector) => page.$eval(selector, (e) => {
  const r = e.getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
});
const onScreen = (r, v) => r.left >= 0 && r.top >= -1 && r.right <= v.width && r.bottom <= v.height + 1;
const shownShare = (r, v) => Math.max(0, Math.min(r.right, v.width) - Math.max(r.left, 0)) *
  Math.max(0, Math.min(r.bottom, v.height) - Math.max(r.top, 0)) / (r.width * r.height);
// The short link of a state, as the page writes it.
const linkOf = (page) => page.$eval('#link', (a) => a.search);

test('the slider and its label are on the first screen at every viewport', { timeout: 240000 }, async () => {
  const faults = [];
  for (const v of VIEWPORTS) {
    const page = await openPage(session, '?seed=' + SEED, v);
    await settle(page);
    const r = await rect(page, '#h-slider');
    const label = await rect(page, 'label[for="h-slider"]');
    if (!onScreen(r, v) || !onScreen(label, v) || r.height < 44) faults.push(`${vname(v)}: ${JSON.stringify(r)}`);
    if (shownShare(await rect(page, '#canvas'), v) < 1) faults.push(`${vname(v)}: the canvas leaves the first screen`);
    await page.close();
  }
  assert.deepStrictEqual(faults, []);
});

// The thumb dragged with the mouse to an H, then put on it exactly by arrows
// where a pixel falls between two hundredths.
async function dragTo(page, h) {
  const r = await rect(page, '#h-slider');
  const from = await page.$eval('#h-slider', (e) => Number(e.value));
  const at = (x) => r.left + 8 + (r.width - 16) * (x - 0.2) / 1.6;
  await page.mouse.move(at(from), r.top + r.height / 2);
  await page.mouse.down();
  for (let k = 1; k <= 8; k++) await page.mouse.move(at(from + (h - from) * k / 8), r.top + r.height / 2);
  await page.mouse.up();
  for (let i = 0; i < 20; i++) {
    const now = Math.round(await page.$eval('#h-slider', (e) => Number(e.value)) * 100);
    if (now === Math.round(h * 100)) break;
    await page.keyboard.press(now < h * 100 ? 'ArrowRight' : 'ArrowLeft');
  }
  await settle(page);
}

test('dragged to each H of a table, the slider gives the canvas of the short link with that H', { timeout: 240000 }, async () => {
  const page = await openPage(session, '?seed=' + SEED, { width: 1366, height: 768 });
  for (const k of ['6', 'c']) await page.keyboard.press(k);
  await page.click('button[data-camera="turn-left"]');
  await settle(page);
  const start = await state(page);
  // Texts as the slider shows them and as the link writes them.
  for (const text of ['0.37', '1.05', '0.2', '1.8', '0.73', '0.6', '1.4']) {
    await dragTo(page, Number(text));
    const s = await state(page);
    assert.deepStrictEqual({ ...s, h: 0 }, { ...start, h: 0 }, `${text}: more than H changed`);
    assert.strictEqual(s.h, Math.fround(Number(text)), `${text}: not the float nearest the decimal`);
    const shown = await page.evaluate(() => [document.getElementById('h-slider').getAttribute('aria-valuetext'),
                                            document.getElementById('h-now').textContent]);
    assert.deepStrictEqual(shown, ['H ' + text, 'H ' + text]);
    const link = await linkOf(page);
    assert.match(link, new RegExp(`&h=${text.replace('.', '\\.')}&`));
    const fresh = await openPage(session, link, { width: 1366, height: 768 });
    await settle(fresh);
    await settle(page);
    assert.deepStrictEqual(await state(fresh), s, `${text}: the link opens another state`);
    assert.strictEqual(differing(await canvasPixels(page), await canvasPixels(fresh), 0), 0, `${text}: pictures differ`);
    assert.deepStrictEqual(fresh.errors, []);
    await fresh.close();
  }
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test('every hundredth from 0.2 to 1.8 is read by the link grammar as the float nearest to it', async () => {
  const page = await openPage(session, '?seed=' + SEED);
  const wrong = await page.evaluate(async () => {
    const { viewer } = await import('./viewer.js');
    const out = [];
    for (let n = 20; n <= 180; n++) {
      const text = String(n / 100);
      const r = viewer.parseLink(`?seed=1&rng=1&level=1&h=${text}&mountain=1&colours=0`);
      if (r.status !== 0 || r.request.h !== Math.fround(n / 100) || viewer.floatText(Math.fround(n / 100)) !== text) {
        out.push(text);
      }
    }
    return out;
  });
  assert.deepStrictEqual(wrong, []);
  await page.close();
});

test('the slider: its keys, one synthesis per frame, the arrow keys from its H, and it follows the viewer', async () => {
  const page = await openPage(session, '?seed=' + SEED);
  await page.keyboard.press('6');
  await settle(page);
  const start = await state(page);
  await page.focus('#h-slider');
  const keyed = [];
  for (const k of ['End', 'Home', 'PageUp', 'ArrowRight', 'ArrowUp', 'ArrowLeft', 'ArrowDown', 'ArrowDown']) {
    await page.keyboard.press(k);
    await settle(page);
    const s = await state(page);
    keyed.push([k, await page.$eval('#h-slider', (e) => e.getAttribute('aria-valuetext')), s.h, s.rng, s.level]);
  }
  const f = Math.fround;
  // A range input's Page Up is a tenth of its range.
  assert.deepStrictEqual(keyed, [
    ['End', 'H 1.8', f(1.8), start.rng, 6], ['Home', 'H 0.2', f(0.2), start.rng, 6],
    ['PageUp', 'H 0.36', f(0.36), start.rng, 6], ['ArrowRight', 'H 0.37', f(0.37), start.rng, 6],
    ['ArrowUp', 'H 0.38', f(0.38), start.rng, 6], ['ArrowLeft', 'H 0.37', f(0.37), start.rng, 6],
    ['ArrowDown', 'H 0.36', f(0.36), start.rng, 6], ['ArrowDown', 'H 0.35', f(0.35), start.rng, 6]]);
  // Twenty input events in one task: one synthesis (one new readout), one frame, at the last one.
  const frames = await page.evaluate(() => window.terrainPage.frames());
  await page.evaluate(() => {
    window.readouts = 0;
    new MutationObserver(() => window.readouts++).observe(document.getElementById('readout'), { childList: true });
    const e = document.getElementById('h-slider');
    for (let k = 0; k < 20; k++) {
      e.value = String((50 + k) / 100);
      e.dispatchEvent(new Event('input', { bubbles: true }));
    }
  });
  await settle(page);
  assert.strictEqual(await page.evaluate(() => window.terrainPage.frames()) - frames, 1);
  assert.strictEqual(await page.evaluate(() => window.readouts), 1);
  assert.strictEqual((await state(page)).h, Math.fround(0.69));
  // From the canvas the arrow keys step H by 0.2 as the desktop does, a new
  // synthesis; the slider, the value between the buttons and the note follow.
  await page.focus('#canvas');
  await page.keyboard.press('ArrowUp');
  await settle(page);
  const up = await state(page);
  assert.strictEqual(up.h, Math.fround(Math.fround(0.69) + Math.fround(0.2)));
  assert.notStrictEqual(up.rng, start.rng);
  assert.deepStrictEqual(await page.evaluate(() => [document.getElementById('h-slider').value,
                                                    document.getElementById('h-now').textContent]), ['0.89', 'H 0.89']);
  assert.match(await page.$eval('#h-slider-note', (e) => e.textContent), /↓ and ↑.*new hills/s);
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test('from a hundredth the arrow keys stay within 0.2 .. 1.8, and the link they leave opens the same H', async () => {
  const page = await openPage(session, '?seed=' + SEED);
  const setSlider = (h) => page.evaluate((v) => {
    const e = document.getElementById('h-slider');
    e.value = v;
    e.dispatchEvent(new Event('input', { bubbles: true }));
    e.dispatchEvent(new Event('change', { bubbles: true }));
  }, String(h));
  await setSlider(0.22);
  await settle(page);
  await page.focus('#canvas');
  const at = await state(page);
  // 0.22 less a step is 0.02, which the viewer's rule alone would take: refused, nothing changes.
  await page.keyboard.press('ArrowDown');
  await settle(page);
  assert.deepStrictEqual(await state(page), at);
  await page.keyboard.press('ArrowUp');
  await settle(page);
  const up = await state(page);
  assert.strictEqual(up.h, Math.fround(Math.fround(0.22) + Math.fround(0.2)));
  assert.notStrictEqual(up.h, Math.fround(0.42));
  const again = await openPage(session, await linkOf(page));
  assert.deepStrictEqual(await state(again), up);
  assert.deepStrictEqual(await canvasPixels(again), await canvasPixels(page));
  assert.deepStrictEqual([...page.errors, ...again.errors], []);
  await again.close();
  await page.close();
});

test('while the slider is dragged the statistics follow at most every 100 ms, and at once when it stops', async () => {
  const page = await openPage(session, '?seed=' + SEED, { width: 1366, height: 768 });
  await page.keyboard.press('6');
  await page.click('#lesson-toggle');
  await settle(page);
  await page.evaluate(() => {
    window.statTimes = [];
    new MutationObserver(() => window.statTimes.push(performance.now()))
      .observe(document.getElementById('lesson-slope'), { childList: true, characterData: true, subtree: true });
  });
  await page.$eval('#h-slider', (e) => e.scrollIntoView({ block: 'center' }));
  const r = await rect(page, '#h-slider');
  const y = r.top + r.height / 2;
  await page.mouse.move(r.left + 20, y);
  await page.mouse.down();
  for (let k = 0; k < 40; k++) {
    await page.mouse.move(r.left + 20 + k * (r.width - 40) / 40, y);
    await new Promise((done) => setTimeout(done, 8));
  }
  await page.mouse.move(r.right - 20, y);
  await settle(page);
  const dragging = await page.evaluate(() => window.statTimes.slice());
  await page.mouse.up();
  await settle(page);
  const s = await state(page);
  const gaps = dragging.slice(1).map((t, k) => t - dragging[k]);
  assert.ok(dragging.length >= 2, `the statistics did not follow the drag (${dragging.length} updates)`);
  assert.ok(gaps.every((g) => g >= 95), `updates ${gaps.map((g) => g.toFixed(0)).join(', ')} ms apart`);
  // Released: the slope shown is the one of the terrain on screen.
  const want = await page.evaluate(async () => {
    const { viewer } = await import('./viewer.js');
    return JSON.parse(viewer.lessonStats()).slope;
  });
  const shown = await page.$eval('#lesson-slope', (e) => e.textContent);
  assert.ok(shown.includes(`measured ${Number(want.toPrecision(3))}`), `${shown} is not slope ${want} at H ${s.h}`);
  await page.close();
});

// Each kind of control, and how the test reaches it: a click, or (for links,
// whose click would leave the page) the focus, as Tab gives it. The toggles
// come last, as they close what the others are in.
const CONTROLS = [
  ['a lesson button', 'click', '#lesson-back'], ['a Compare H panel', 'click', '#lesson-compare-grid button:last-child'],
  ['the statistics download', 'click', '#lesson-download'], ['a Download button', 'click', 'button[data-download="png"]'],
  ['a Download size', 'click', 'input[name="download-size"]:not(:checked)'], ['the summary', 'click', '#banner summary'],
  ['the H slider', 'click', '#h-slider'], ['the view link', 'focus', '#link'],
  ['the comparison link', 'focus', '#lesson-compare-link'], ['the Compare H toggle', 'click', '#lesson-compare-toggle'],
  ['the lesson toggle', 'click', '#lesson-toggle'],
];

test('after every kind of control the viewer has its keys; in a typing field they stay the field\'s', { timeout: 240000 }, async () => {
  const page = await openPage(session, '?seed=' + SEED, { width: 1366, height: 768 });
  await page.keyboard.press('4');
  await page.click('#lesson-toggle');
  await page.click('#lesson-forward');
  await page.click('#lesson-compare-toggle');
  await page.waitForFunction(() => document.getElementById('lesson-compare').dataset.ready === 'true', { timeout: 20000 });
  const faults = [];
  const ready = () => page.waitForFunction(() => document.getElementById('lesson-compare').hidden ||
                                           document.getElementById('lesson-compare').dataset.ready === 'true');
  for (const [what, how, selector] of CONTROLS) {
    await ready();   // the panels, drawn anew after the last keys
    await page.$eval(selector, (e) => e.scrollIntoView({ block: 'center' }));
    if (how === 'click') await page.click(selector);
    else await page.focus(selector);
    await settle(page);
    const focused = await page.evaluate(() => document.activeElement.id || document.activeElement.tagName);
    const s = await state(page);
    await page.keyboard.press('c');
    await settle(page);
    // Taken from the browser, which would scroll the page by it.
    await page.evaluate(() => {
      window.addEventListener('keydown', (e) => { window.kept = !e.defaultPrevented; }, { once: true });
    });
    await page.keyboard.press('ArrowDown');
    await settle(page);
    const kept = await page.evaluate(() => window.kept);
    await page.keyboard.press('5');
    await settle(page);
    const t = await state(page);
    // On the slider the arrows are its own: a hundredth down, the same hills.
    const h = selector === '#h-slider' ? Math.fround(Math.round(s.h * 100 - 1) / 100) : Math.fround(s.h + Math.fround(-0.2));
    const want = { coloured: 1 - s.coloured, level: 5, h, kept: selector === '#h-slider' };
    const got = { coloured: t.coloured, level: t.level, h: t.h, kept };
    if (JSON.stringify(got) !== JSON.stringify(want)) faults.push(`${what} (${focused}): ${JSON.stringify(got)}, not ${JSON.stringify(want)}`);
    // Back to a state where H can step down again.
    await page.focus('#canvas');
    await page.keyboard.press('ArrowUp');
  }
  // A number field keeps them all.
  await page.focus('#download-width');
  const s = await state(page);
  for (const k of ['c', 'ArrowDown', '3']) await page.keyboard.press(k);
  assert.deepStrictEqual(await state(page), s);
  assert.deepStrictEqual(faults, []);
  await page.close();
});

test('opening the lesson, stepping and opening Compare H leave the pressed control where it was', { timeout: 300000 }, async () => {
  const faults = [];
  for (const v of VIEWPORTS) {
    const page = await openPage(session, '?seed=' + SEED, v);
    await page.keyboard.press('6');
    const stays = async (selector) => {
      await page.$eval(selector, (e) => e.scrollIntoView({ block: 'center' }));
      await settle(page);
      const before = await rect(page, selector);
      await page.click(selector);
      await settle(page);
      const after = await rect(page, selector);
      if (Math.abs(after.top - before.top) > 1) faults.push(`${vname(v)} ${selector}: ${before.top} -> ${after.top}`);
    };
    await stays('#lesson-toggle');
    for (let k = 0; k < 3; k++) await stays('#lesson-forward');
    await stays('#lesson-back');
    await stays('#lesson-compare-toggle');
    await page.close();
  }
  assert.deepStrictEqual(faults, []);
});

test('with Forward in view, at the bottom edge or the top, the step\'s numbers and 80 % of the canvas are too', { timeout: 300000 }, async () => {
  const faults = [];
  for (const v of VIEWPORTS) {
    const page = await openPage(session, '?seed=' + SEED, v);
    await page.keyboard.press('6');
    await page.click('#lesson-toggle');
    await page.click('#lesson-forward');
    await page.click('#lesson-forward');
    await settle(page);
    const stats = await page.evaluate(async () => {
      const { viewer } = await import('./viewer.js');
      return JSON.parse(viewer.lessonStats()).passes[1];
    });
    for (const edge of ['bottom', 'top']) {
      await page.evaluate((at) => {
        const f = document.getElementById('lesson-forward').getBoundingClientRect();
        // The box that scrolls Forward: the panel, where it scrolls on its own
        // below a pinned canvas (what shows of it starts at its top), else the window.
        const panel = document.getElementById('panel');
        const own = panel.scrollHeight > panel.clientHeight;
        const stage = document.getElementById('stage').getBoundingClientRect();
        const pinned = own ? panel.getBoundingClientRect().top : document.body.classList.contains('wide') ? 0 : stage.bottom;
        (own ? panel : window).scrollBy(0, at === 'bottom' ? f.top - innerHeight + 2 : f.bottom - pinned - 2);
      }, edge);
      await settle(page);
      const forward = await rect(page, '#lesson-forward');
      const canvas = await rect(page, '#canvas');
      const where = `${vname(v)}, Forward at the ${edge} (${forward.top.toFixed(0)}..${forward.bottom.toFixed(0)})`;
      if (forward.bottom < 0 || forward.top >= v.height) faults.push(`${where}: Forward off screen`);
      // The step's words above the buttons or its line below them: wholly in
      // the window, not under the pinned canvas, with the pass's numbers.
      const seen = await page.evaluate((viewport) => ['lesson-detail', 'lesson-numbers'].filter((id) => {
        const e = document.getElementById(id);
        const r = e.getBoundingClientRect();
        const panel = document.getElementById('panel');
        const pinned = panel.scrollHeight > panel.clientHeight ? panel.getBoundingClientRect().top
          : document.body.classList.contains('wide') ? 0 : document.getElementById('stage').getBoundingClientRect().bottom;
        const top = document.elementFromPoint(r.left + 2, r.top + 2);
        const bottom = document.elementFromPoint(r.left + 2, r.bottom - 2);
        return r.top >= pinned && r.bottom <= viewport.height && e.contains(top) && e.contains(bottom);
      }).map((id) => document.getElementById(id).textContent), v);
      const numbers = [new RegExp(`\\b${stats.count}\\b`), `spread ${Number(stats.spread.toPrecision(3))}`,
                       `rms ${Number(stats.rms.toPrecision(3))}`];
      if (!seen.some((text) => numbers.every((n) => (typeof n === 'string' ? text.includes(n) : n.test(text))))) {
        faults.push(`${where}: the step's numbers are not on screen (${JSON.stringify(seen)})`);
      }
      if (shownShare(canvas, v) < 0.8) faults.push(`${where}: ${(shownShare(canvas, v) * 100).toFixed(0)} % of the canvas`);
    }
    await page.close();
  }
  assert.deepStrictEqual(faults, []);
});

test('a compare=1 link opens with the comparison\'s panels in view', { timeout: 240000 }, async () => {
  const faults = [];
  const link = `?seed=${SEED}&rng=1531277722&level=6&h=0.6&mountain=1&colours=0&compare=1`;
  for (const v of VIEWPORTS) {
    const page = await openPage(session, link, v);
    await page.waitForFunction(() => document.getElementById('lesson-compare').dataset.ready === 'true', { timeout: 20000 });
    await settle(page);
    const panels = await page.$$eval('#lesson-compare-grid button', (bs) => bs.map((b) => {
      const r = b.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    }));
    const shown = panels.filter((r) => onScreen(r, v)).length;
    if (shown < Math.min(2, panels.length)) faults.push(`${vname(v)}: ${shown} of ${panels.length} panels in view`);
    await page.close();
  }
  assert.deepStrictEqual(faults, []);
});

test('Measure it as a landscape shows the landscape of the same stream state, as its short link does', async () => {
  const page = await openPage(session, '?seed=' + SEED, { width: 1366, height: 768 });
  for (const k of ['5', 'c']) await page.keyboard.press(k);
  await page.click('#lesson-toggle');
  const mountain = await state(page);
  assert.strictEqual(mountain.mountain, 1);
  await page.click('#lesson-landscape');
  await settle(page);
  const landscape = await state(page);
  assert.deepStrictEqual(landscape, { ...mountain, mountain: 0 });
  const link = await linkOf(page);
  assert.match(link, new RegExp(`rng=${mountain.rng}&.*mountain=0&`));
  const fresh = await openPage(session, link, { width: 1366, height: 768 });
  await settle(fresh);
  assert.strictEqual(differing(await canvasPixels(page), await canvasPixels(fresh), 0), 0);
  const slopes = await Promise.all([page, fresh].map((p) => p.evaluate(async () => {
    const { viewer } = await import('./viewer.js');
    return JSON.parse(viewer.lessonStats()).slope;
  })));
  assert.strictEqual(slopes[0], slopes[1]);
  assert.match(await page.$eval('#lesson-hurst', (e) => e.textContent), /twice the Hurst exponent.*H\/2/);
  await fresh.close();
  await page.close();
});
