// The page's accessibility: axe-core's WCAG A/AA and best-practice rules at phone, tablet and desktop
// sizes running and stopped, the names in Chromium's accessibility tree, the live region's pace
// during a drag, and the keyboard path through the controls.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const { startBrowser, settle, canvasOrigin } = require('./browser.js');

const AXE = require.resolve('axe-core/axe.min.js');
const SEED = 1767225600;
const VIEWPORTS = [
  [320, 568, 1, false], [390, 844, 3, true], [844, 390, 3, true], [820, 1180, 2, true],
  [1180, 820, 2, true], [683, 657, 1, false], [1366, 768, 1, false], [1920, 1080, 1, false],
].map(([width, height, deviceScaleFactor, touch]) => ({ width, height, deviceScaleFactor, hasTouch: touch, isMobile: touch }));
const DESKTOP = VIEWPORTS[6];
const COMMANDS = ['Level 1', 'Level 2', 'Level 3', 'Level 4', 'Level 5', 'Level 6', 'H up (smoother)',
                  'H down (rougher)', 'Height colours', 'Mountain / landscape'];
const CAMERA = ['Turn left', 'Turn right', 'Turn up', 'Turn down', 'Twist left', 'Twist right', 'Nearer', 'Farther'];
// Best-practice rules that must have run and passed: axe's defaults include them.
const BEST_PRACTICE = ['page-has-heading-one', 'landmark-one-main', 'region', 'heading-order'];
const name = (v) => `${v.width}x${v.height}@${v.deviceScaleFactor}${v.hasTouch ? ' touch' : ''}`;

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session.close(); });

// The page at viewport v with axe-core in it. The server's CSP allows no
// injected script, so the page is opened with CSP bypassed for the tool.
async function open(v, query = '?seed=' + SEED) {
  const page = await session.browser.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  await page.setBypassCSP(true);
  await page.setViewport(v);
  await page.goto(session.base + query, { waitUntil: 'load' });
  await page.waitForFunction(() => window.terrainPage && window.terrainPage.frames() > 0 &&
                                   window.terrainPage.ready(), { timeout: 20000 });
  await page.addScriptTag({ path: AXE });
  await settle(page);
  return page;
}

// axe's findings that fail the page: every violation, and any "needs review"
// of serious or critical impact; and the ids of the rules that passed.
async function audit(page) {
  const r = await page.evaluate(async () => {
    const r = await window.axe.run(document, { resultTypes: ['violations', 'incomplete'] });
    const brief = (x) => `${x.id} (${x.impact}): ${x.nodes.map((n) => n.target.join(' ')).join(', ')}`;
    return { violations: r.violations.map(brief),
             review: r.incomplete.filter((x) => x.impact === 'serious' || x.impact === 'critical').map(brief),
             passed: r.passes.map((x) => x.id) };
  });
  return r;
}

// Chromium's accessibility nodes (role, name; ignored: hidden from it) of the elements `selector` matches, in document order.
async function axNodes(page, selector) {
  const cdp = await page.createCDPSession();
  const { root } = await cdp.send('DOM.getDocument', { depth: 0 });
  const { nodeIds } = await cdp.send('DOM.querySelectorAll', { nodeId: root.nodeId, selector });
  const out = [];
  for (const nodeId of nodeIds) {
    const { nodes: [n] } = await cdp.send('Accessibility.getPartialAXTree', { nodeId, fetchRelatives: false });
    out.push({ role: n.role && n.role.value, name: n.name ? n.name.value : '', ...(n.ignored ? { ignored: true } : {}) });
  }
  await cdp.detach();
  return out;
}
const axNode = async (page, selector) => (await axNodes(page, selector))[0];

const state = (page) => page.evaluate(() => window.terrainPage.state());

for (const v of VIEWPORTS) {
  test(`axe at ${name(v)}: no violation, nothing serious to review, running and stopped`, async () => {
    const page = await open(v);
    const found = {};
    for (const phase of ['running', 'stopped']) {
      if (phase === 'stopped') {
        await page.keyboard.press('q');
        await page.waitForFunction(() => window.terrainPage.stopped());
        await settle(page);
      }
      const r = await audit(page);
      found[phase] = { violations: r.violations, review: r.review,
                       bestPracticeNotPassed: BEST_PRACTICE.filter((rule) => !r.passed.includes(rule)) };
    }
    const clean = { violations: [], review: [], bestPracticeNotPassed: [] };
    assert.deepStrictEqual(found, { running: clean, stopped: clean });
    assert.deepStrictEqual(page.errors, []);
    await page.close();
  });
}

test('names: every button in words, the canvas an image named for what it shows, an h1', async () => {
  const page = await open(DESKTOP);
  for (const [selector, expected] of [['#commands button', COMMANDS], ['#camera button', CAMERA], ['#quit', ['Quit']]]) {
    const got = await axNodes(page, selector);
    assert.deepStrictEqual(got, expected.map((n) => ({ role: 'button', name: n })), selector);
  }
  // Buttons of the other panels: words too, never a bare symbol.
  const shown = (await axNodes(page, 'button')).filter((b) => !b.ignored);
  for (const b of shown) assert.match(b.name, /\p{L}{2,}/u, `button named ${JSON.stringify(b.name)}`);
  assert.deepStrictEqual(await axNode(page, '#link'), { role: 'link', name: 'Link to this view' });
  assert.deepStrictEqual(await axNode(page, 'h1'), { role: 'heading', name: await page.$eval('h1', (h) => h.textContent) });

  // role="img" is Chromium's "image".
  assert.strictEqual(await page.$eval('#canvas', (c) => c.getAttribute('role')), 'img');
  const first = await axNode(page, '#canvas');
  assert.strictEqual(first.role, 'image');
  assert.match(first.name, /level 1 mountain.*all green.*azimuth 30°/);
  await page.keyboard.press('6');
  await page.keyboard.press('c');
  await page.click('button[data-camera="turn-left"]');
  const s = await state(page);
  assert.notStrictEqual(s.azimuth, 30);
  const now = await axNode(page, '#canvas');
  assert.strictEqual(now.role, 'image');
  assert.match(now.name, new RegExp(`level 6 mountain.*height colours.*azimuth ${s.azimuth}°`));
  await page.close();
});

test('the live region speaks at most once a second during a fast drag, and once it settles', async () => {
  const page = await open(DESKTOP);
  const [live, readoutLive] = await page.evaluate(() => {
    const announce = document.getElementById('announce');
    window.liveChanges = [];
    new MutationObserver((records) => { for (const r of records) window.liveChanges.push(performance.now()); })
      .observe(announce, { childList: true, characterData: true, subtree: true });
    const LIVE = '[aria-live], [role=status], [role=log], [role=alert], [role=marquee], [role=timer]';
    return [announce.getAttribute('aria-live'), document.getElementById('readout').closest(LIVE) !== null];
  });
  assert.strictEqual(live, 'polite');
  assert.strictEqual(readoutLive, false, 'the readout is inside a live region');
  const o = await canvasOrigin(page);
  const t0 = await page.evaluate(() => performance.now());
  await page.mouse.move(o.x + 100, o.y + 150);
  await page.mouse.down();
  for (let i = 1; i <= 40; i++) await page.mouse.move(o.x + 100 + 3 * i, o.y + 150);
  await page.mouse.up();
  const t1 = await page.evaluate(() => performance.now());
  await new Promise((r) => setTimeout(r, 1500));
  const [changes, said] = await page.evaluate(() => [window.liveChanges, document.getElementById('announce').textContent]);
  const allowed = Math.ceil((t1 - t0) / 1000) + 1;
  assert.ok(changes.length <= allowed, `${changes.length} changes in a ${(t1 - t0).toFixed(0)} ms drag`);
  assert.ok(changes.some((t) => t > t1 && t <= t1 + 1500), 'nothing said within 1.5 s of the drag');
  const s = await state(page);
  assert.notStrictEqual(s.azimuth, 30);
  assert.match(said, new RegExp(`azimuth ${s.azimuth}°`), 'the last thing said is not the view now');
  await page.close();
});

test('Tab reaches commands, camera, link and Quit in order with a focus ring; Enter acts', async () => {
  const page = await open(DESKTOP);
  const wanted = [...COMMANDS, ...CAMERA, 'Link to this view', 'Quit'];
  const focused = () => page.evaluate(() => {
    const e = document.activeElement;
    const style = getComputedStyle(e);
    const words = e.cloneNode(true);
    for (const k of words.querySelectorAll('kbd')) k.remove();
    return { what: e.id === 'canvas' ? 'canvas' : words.textContent.trim(), id: e.id,
             ring: e.matches(':focus-visible') && style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0 };
  });
  const order = [];
  for (let i = 0; i < 200 && !order.some((f) => f.id === 'quit'); i++) {
    await page.keyboard.press('Tab');
    const f = await focused();
    order.push(f);
    assert.ok(f.ring, `no focus ring on ${f.what}`);
    if (f.what === 'Level 3') {
      await page.keyboard.press('Enter');
      assert.strictEqual((await state(page)).level, 3, 'Enter on Level 3');
    }
  }
  assert.deepStrictEqual(order.map((f) => f.what).filter((w) => wanted.includes(w)), wanted);
  // Back to the link by keyboard; Enter follows it to the view it holds.
  for (let i = 0; i < 200 && (await focused()).id !== 'link'; i++) {
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
  }
  const [href, held] = [await page.$eval('#link', (a) => a.href), await state(page)];
  await Promise.all([page.waitForNavigation(), page.keyboard.press('Enter')]);
  assert.strictEqual(page.url(), href);
  await page.waitForFunction(() => window.terrainPage && window.terrainPage.frames() > 0 &&
                                   window.terrainPage.ready());
  assert.deepStrictEqual(await state(page), held);
  await page.close();
});

test('axe with the lesson panel open on a step and the quit question asked', async () => {
  const page = await open(DESKTOP, '?seed=' + SEED + '&rng=' + SEED + '&level=4&h=0.6&mountain=1&colours=1' +
                                   '&view=30,60,0,-11&pointer=0,0');
  const [show] = await page.$$('xpath/.//button[normalize-space()="Show how it was made"]');
  await show.click();
  const [forward] = await page.$$('xpath/.//button[normalize-space()="Forward"]');
  await forward.click();
  await forward.click();
  await settle(page);
  const lesson = await audit(page);
  assert.deepStrictEqual([lesson.violations, lesson.review], [[], []], 'lesson panel');
  await page.click('#quit');
  assert.ok(await page.$eval('#quit-dialog', (d) => d.open));
  const dialog = await audit(page);
  assert.deepStrictEqual([dialog.violations, dialog.review], [[], []], 'quit question');
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});
