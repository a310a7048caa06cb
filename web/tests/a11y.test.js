// The page's accessibility: axe-core's WCAG A/AA and best-practice rules at phone, tablet and desktop
// sizes running and stopped, the names in Chromium's accessibility tree, the live region's pace
// during a drag, and the keyboard path through the controls.
'use strict';
const { test, before, after, drawn } = require('./browser.js');
const assert = require('node:assert');
const { startBrowser, openPage, settle, canvasOrigin } = require('./browser.js');
const { HtmlValidate } = require('html-validate');

const AXE = require.resolve('axe-core/axe.min.js');
const SEED = 1767225600;
const VIEWPORTS = [
  [320, 568, 1, false], [390, 844, 3, true], [844, 390, 3, true], [820, 1180, 2, true],
  [1180, 820, 2, true], [683, 657, 1, false], [1366, 768, 1, false], [1920, 1080, 1, false],
].map(([width, height, deviceScaleFactor, touch]) => ({ width, height, deviceScaleFactor, hasTouch: touch, isMobile: touch }));
const DESKTOP = VIEWPORTS[6];
const COMMANDS = ['Level 1', 'Level 2', 'Level 3', 'Level 4', 'Level 5', 'Level 6', 'Rougher (H down)',
                  'Smoother (H up)', 'Height colours', 'Mountain'];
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
  await drawn(page, { ready: true });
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

// What the command buttons show, as Chromium's accessibility tree and the
// page's own text say it: the levels pressed, the toggles, the H, which H
// steps are refused, and the look of a pressed button.
async function shownState(page) {
  const cdp = await page.createCDPSession();
  const { root } = await cdp.send('DOM.getDocument', { depth: 0 });
  const { nodeIds } = await cdp.send('DOM.querySelectorAll', { nodeId: root.nodeId, selector: '#commands button' });
  const ax = {};
  for (const nodeId of nodeIds) {
    const { nodes: [n] } = await cdp.send('Accessibility.getPartialAXTree', { nodeId, fetchRelatives: false });
    const prop = (name) => { const p = (n.properties || []).find((q) => q.name === name); return p ? p.value.value : undefined; };
    ax[n.name.value] = { pressed: prop('pressed'), disabled: prop('disabled') === true };
  }
  await cdp.detach();
  const page_ = await page.evaluate(() => {
    const look = (b) => getComputedStyle(b).backgroundColor;
    const plain = look(document.querySelector('#camera button'));
    return { h: document.getElementById('h-now').textContent,
             looksPressed: [...document.querySelectorAll('#commands button')]
               .filter((b) => look(b) !== plain).map((b) => b.dataset.key || b.dataset.special),
             modeWord: [...document.querySelectorAll('#commands .mode.on')].map((m) => m.textContent) };
  });
  return { ax, ...page_ };
}

// What they must show for the viewer's state s.
function expectedShown(s) {
  const ax = {};
  for (let n = 1; n <= 6; n++) ax['Level ' + n] = { pressed: s.level === n ? 'true' : 'false', disabled: false };
  // H steps by 0.2 from 0.6 within 0.2 .. 1.8.
  ax['Rougher (H down)'] = { pressed: undefined, disabled: s.h < 0.3 };
  ax['Smoother (H up)'] = { pressed: undefined, disabled: s.h > 1.7 };
  ax['Height colours'] = { pressed: s.coloured ? 'true' : 'false', disabled: false };
  ax['Mountain'] = { pressed: s.mountain ? 'true' : 'false', disabled: false };
  const looksPressed = [String(s.level), ...(s.coloured ? ['c'] : []), ...(s.mountain ? ['m'] : [])].sort();
  return { ax, h: 'H ' + s.h.toFixed(1), looksPressed, modeWord: [s.mountain ? 'Mountain' : 'landscape'] };
}

async function checkShown(page, what) {
  const got = await shownState(page);
  got.looksPressed.sort();
  assert.deepStrictEqual(got, expectedShown(await state(page)), what);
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

// The text whose contrast axe could not check because something lies over it.
const obscured = (page) => page.evaluate(async () => {
  const r = await window.axe.run(document, { runOnly: ['color-contrast'], resultTypes: ['incomplete'] });
  return r.incomplete.flatMap((x) => x.nodes.map((n) => `${n.target.join(' ')}: ` +
    n.any.map((a) => (a.data && a.data.messageKey) || a.message).join(', ')));
});

for (const v of VIEWPORTS) {
  test(`axe at ${name(v)}: no violation, nothing to review, running, with the lesson open and stopped`, async () => {
    const page = await open(v);
    const found = {};
    for (const phase of ['running', 'lesson', 'stopped']) {
      if (phase === 'lesson') {
        await page.click('#lesson-toggle');
        await page.click('#lesson-forward');
        // The Download group last: below the lesson, where the pinned canvas once lay over it.
        await page.$eval('#download', (e) => e.scrollIntoView({ block: 'end' }));
        await settle(page);
      }
      if (phase === 'stopped') {
        await page.focus('#canvas');
        await page.keyboard.press('q');
        await page.waitForFunction(() => window.terrainPage.stopped());
        await settle(page);
      }
      const r = await audit(page);
      found[phase] = { violations: r.violations, review: r.review, obscured: await obscured(page),
                       bestPracticeNotPassed: BEST_PRACTICE.filter((rule) => !r.passed.includes(rule)),
                       // No file is being made: the Download group's progress bar is out of sight.
                       progressShown: await page.$eval('#download-progress', (e) => e.checkVisibility()) };
    }
    const clean = { violations: [], review: [], obscured: [], bestPracticeNotPassed: [], progressShown: false };
    assert.deepStrictEqual(found, { running: clean, lesson: clean, stopped: clean });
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

test('the buttons show the state through keys, clicks, links and touch; axe stays clean', { timeout: 180000 }, async () => {
  const page = await open(DESKTOP);
  await checkShown(page, 'at the start');
  const H = (dir) => `#commands button[data-special="${dir === 'up' ? 'ArrowUp' : 'ArrowDown'}"]`;
  // Keys, with the focus on the canvas and on a button.
  const steps = [['key', '3'], ['key', 'c'], ['key', 'm'], ['click', '#commands button[data-key="6"]'],
                 ...Array(6).fill(['key', 'ArrowUp']), ['click', H('up')], ['key', '2'],
                 ['click', '#commands button[data-key="c"]'], ['key', 'M'],
                 ...Array(4).fill(['click', H('down')]), ...Array(4).fill(['key', 'ArrowDown']),
                 ['click', H('down')], ['key', 'C'], ['key', '5'], ['click', '#commands button[data-key="m"]']];
  let audits = 0;
  for (const [how, what] of steps) {
    if (how === 'key') await page.keyboard.press(what);
    else await page.click(what);
    await checkShown(page, `after ${how} ${what}`);
    const s = await state(page);
    // axe where a level, both toggles and a refused step are on show.
    if ((s.h > 1.7 || s.h < 0.3) && audits < 2) {
      audits++;
      const r = await audit(page);
      assert.deepStrictEqual([r.violations, r.review], [[], []], `axe at H ${s.h}`);
    }
  }
  assert.strictEqual(audits, 2, 'H never reached both ends');
  // A refused step is no command: the viewer's state stays.
  const end = await state(page);
  assert.ok(end.h < 0.3, `H ${end.h}`);
  await page.click(H('down'));
  assert.deepStrictEqual(await state(page), end);
  await page.close();
  // Links, of both forms.
  for (const query of ['&rng=77&level=4&h=1.8&mountain=0&colours=1&view=30,60,0,-11&pointer=0,0',
                       '&keys=6cmuuuuuu', '&keys=2dd']) {
    const linked = await open(DESKTOP, '?seed=' + SEED + query);
    await checkShown(linked, query);
    await linked.close();
  }
  // Touch: taps on a phone, whose hover look stays off the last button tapped.
  const phone = await open(VIEWPORTS[1]);
  for (const b of ['#commands button[data-key="2"]', '#commands button[data-key="c"]', H('up'),
                   '#commands button[data-key="m"]', '#commands button[data-key="6"]']) {
    await phone.$eval(b, (e) => e.scrollIntoView({ block: 'center' }));
    const r = await phone.$eval(b, (e) => { const q = e.getBoundingClientRect(); return { x: q.x + q.width / 2, y: q.y + q.height / 2 }; });
    await phone.touchscreen.tap(r.x, r.y);
    await checkShown(phone, `after a tap on ${b}`);
  }
  const borders = await phone.evaluate(() => [getComputedStyle(document.querySelector('button[data-special="ArrowUp"]')).borderColor,
                                              getComputedStyle(document.querySelector('button[data-camera="nearer"]')).borderColor]);
  assert.strictEqual(borders[0], borders[1], 'the button tapped last keeps a hover look');
  const r = await audit(phone);
  assert.deepStrictEqual([r.violations, r.review], [[], []], 'axe on the phone');
  await phone.close();
});

// Headless chromium reports no hover, as a touch screen does; a second one
// is told its pointer hovers, as a mouse's does.
test('hover looks only where a pointer hovers', { timeout: 180000 }, async () => {
  const looks = {};
  const mouse = await startBrowser({ args: ['--blink-settings=primaryHoverType=2,availableHoverTypes=2,' +
                                            'primaryPointerType=4,availablePointerTypes=4'] });
  try {
    for (const [what, s] of [['hover', mouse], ['none', session]]) {
      const page = await s.browser.newPage();
      await page.setViewport(DESKTOP);
      await page.goto(s.base + '?seed=' + SEED, { waitUntil: 'load' });
      await drawn(page);
      const hovers = await page.evaluate(() => matchMedia('(hover: hover)').matches);
      const plain = await page.$eval('button[data-camera="farther"]', (b) => getComputedStyle(b).borderColor);
      await page.hover('button[data-camera="nearer"]');
      const [hovered, border] = await page.$eval('button[data-camera="nearer"]',
                                                  (b) => [b.matches(':hover'), getComputedStyle(b).borderColor]);
      looks[what] = { hovers, hovered, looksHovered: border !== plain };
      await page.close();
    }
  } finally {
    await mouse.close();
  }
  assert.deepStrictEqual(looks, { hover: { hovers: true, hovered: true, looksHovered: true },
                                  none: { hovers: false, hovered: true, looksHovered: false } });
});

test('the viewer\'s controls fold under a disclosure triangle that says Show or Hide', { timeout: 180000 }, async () => {
  const page = await open(DESKTOP);
  const seen = [];
  for (let i = 0; i < 3; i++) {
    const look = await page.$eval('#banner summary', (s) => {
      const style = getComputedStyle(s);
      return { display: style.display, marker: style.listStyleType, open: s.parentElement.open,
               shown: document.getElementById('controls').checkVisibility() };
    });
    seen.push({ ...look, name: (await axNode(page, '#banner summary')).name });
    await page.focus('#banner summary');
    await page.keyboard.press('Enter');
  }
  const closed = { display: 'list-item', marker: 'disclosure-closed', open: false, shown: false,
                   name: 'Show the viewer\'s controls, as it prints them' };
  const opened = { display: 'list-item', marker: 'disclosure-open', open: true, shown: true,
                   name: 'Hide the viewer\'s controls, as it prints them' };
  assert.deepStrictEqual(seen, [closed, opened, closed]);
  await page.close();
});

// Drags that change one camera value each, by amounts that leave the four
// values apart, so that a field showing another's value shows a wrong one.
test('the readout and the canvas\'s name follow each camera value on its own', { timeout: 180000 }, async () => {
  const page = await open(DESKTOP);
  const o = await canvasOrigin(page);
  // From the last motion position the viewer holds (drawing-buffer pixels,
  // CSS pixels here), which the first motion is measured from.
  const drag = async (button, moves) => {
    const { lastX, lastY } = await state(page);
    await page.mouse.move(o.x + lastX, o.y + lastY);
    await page.mouse.down({ button });
    for (const [x, y] of moves) await page.mouse.move(o.x + lastX + x, o.y + lastY + y);
    await page.mouse.up({ button });
  };
  const steps = (n, dx, dy) => Array.from({ length: n }, (_, i) => [(i + 1) * dx, (i + 1) * dy]);
  const drags = [['azimuth', 'left', steps(5, 1, 0)], ['elevation', 'left', steps(2, 0, 1)],
                 ['twist', 'right', steps(4, 1, 0)], ['zoom', 'right', steps(3, 0, 1)]];
  const CAMERA_KEYS = ['azimuth', 'elevation', 'twist', 'zoom'];
  let before = await state(page);
  for (const [what, button, moves] of drags) {
    await drag(button, moves);
    const s = await state(page);
    assert.deepStrictEqual(CAMERA_KEYS.filter((k) => s[k] !== before[k]), [what], `the ${what} drag`);
    before = s;
    const colours = s.coloured ? 'on' : 'off';
    const readout = `level ${s.level} · H ${s.h.toFixed(1)} · ${s.mountain ? 'mountain' : 'landscape'} · colours ${colours} · ` +
      `seed ${s.seed} · azimuth ${s.azimuth}°, elevation ${s.elevation}°, twist ${s.twist}°, zoom ${s.zoom.toFixed(1)}`;
    const name = `level ${s.level} ${s.mountain ? 'mountain' : 'landscape'}, H ${s.h.toFixed(1)}, ` +
      `${s.coloured ? 'height colours' : 'all green'}, seen from azimuth ${s.azimuth}°, elevation ${s.elevation}°, ` +
      `twist ${s.twist}°, zoom ${s.zoom.toFixed(1)}`;
    assert.deepStrictEqual([await page.$eval('#readout', (e) => e.textContent), (await axNode(page, '#canvas')).name],
                           [readout, name], `after the ${what} drag`);
  }
  // Four values, all apart.
  assert.strictEqual(new Set(CAMERA_KEYS.map((k) => before[k])).size, 4, JSON.stringify(before));
  await page.close();
});

test('the live region speaks at most once a second during a fast drag, and once it settles', async () => {
  const page = await open(DESKTOP);
  const [live, readoutLive] = await page.evaluate(() => {
    const announce = document.getElementById('announce');
    window.liveChanges = [];
    new MutationObserver((records) => { window.liveChanges.push(...records.map(() => performance.now())); })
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
    for (const k of words.querySelectorAll('kbd, [aria-hidden="true"]')) k.remove();
    return { what: e.id === 'canvas' ? 'canvas' : e.getAttribute('aria-label') || words.textContent.trim(), id: e.id,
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
  await drawn(page, { ready: true });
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

// The lesson open, on a step, in the comparison and at its tables, light and
// dark: no violation, and no text that axe could not check for being obscured.
for (const v of [VIEWPORTS[1], DESKTOP]) {
  for (const scheme of ['light', 'dark']) {
    test(`axe with the lesson open at ${name(v)}, ${scheme}: steps, comparison, plots and tables`, { timeout: 120000 }, async () => {
      const page = await session.browser.newPage();
      await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
      page.errors = [];
      page.on('pageerror', (e) => page.errors.push(String(e)));
      await page.setBypassCSP(true);
      await page.setViewport(v);
      await page.goto(session.base + '?seed=' + SEED, { waitUntil: 'load' });
      await drawn(page);
      await page.addScriptTag({ path: AXE });
      await page.keyboard.press('6');
      await page.click('#lesson-toggle');
      await page.click('#lesson-forward');
      await page.click('#lesson-forward');
      await settle(page);
      const found = {};
      found.step = { ...(await audit(page)), obscured: await obscured(page) };
      await page.click('#lesson-compare-toggle');
      await page.waitForFunction(() => document.getElementById('lesson-compare').dataset.ready === 'true');
      for (const where of ['#lesson-compare-grid', '#lesson-spectrum', '#lesson-histogram']) {
        await page.$eval(where, (e) => e.scrollIntoView({ block: 'end' }));
        await settle(page);
        found[where] = { ...(await audit(page)), obscured: await obscured(page) };
      }
      const clean = { violations: [], review: [], obscured: [] };
      for (const k of Object.keys(found)) delete found[k].passed;
      assert.deepStrictEqual(found, { step: clean, '#lesson-compare-grid': clean, '#lesson-spectrum': clean,
                                      '#lesson-histogram': clean });
      assert.deepStrictEqual(page.errors, []);
      await page.close();
    });
  }
}

// html-validate on the page as its scripts leave it: the Download group, the
// lesson on a step with its comparison and plots, and the page stopped.
test('html-validate: the page as its scripts leave it, running with the lesson open and stopped', async () => {
  const validator = new HtmlValidate(require('../htmlvalidate-dom.config.js'));
  const page = await openPage(session, '?seed=' + SEED, DESKTOP);
  const found = {};
  const check = async (phase) => {
    const html = await page.evaluate(() => '<!DOCTYPE html>\n' + document.documentElement.outerHTML);
    const lines = html.split('\n');
    const report = await validator.validateString(html);
    found[phase] = report.results.flatMap((r) => r.messages.map((m) =>
      `${m.ruleId}: ${m.message} at …${lines[m.line - 1].slice(Math.max(0, m.column - 60), m.column + 40)}…`));
  };
  await page.click('#lesson-toggle');
  await page.click('#lesson-forward');
  await page.click('#lesson-compare-toggle');
  await page.waitForFunction(() => document.getElementById('lesson-compare').dataset.ready === 'true');
  await check('lesson');
  await page.focus('#canvas');
  await page.keyboard.press('q');
  await page.waitForFunction(() => window.terrainPage.stopped());
  await check('stopped');
  assert.deepStrictEqual(found, { lesson: [], stopped: [] });
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});
