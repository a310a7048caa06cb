// The "How it was made" panel in a real browser: stepping by mouse and by
// keyboard, each pass's picture against the viewer's own landscape of that
// level from the same random state, playing and pausing, reduced motion,
// leaving (the picture as before), a new terrain while open, and the tables
// against the native build's JSON for the same terrain.
'use strict';
const { test, before, after, drawn } = require('./browser.js');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { startBrowser, openPage, settle, canvasPixels, canvasOrigin, differing, terrainExport } = require('./browser.js');

const SEED = 1767225600;
const ROOT = path.join(__dirname, '../..');
// The native lesson's JSON printer (tests/lesson/print_json.cpp), when built.
const NATIVE = process.env.LESSON_PRINT_JSON || path.join(ROOT, 'build/tests/lesson_print_json');

// x to 4 (or n) significant figures as the page prints it.
function sig(x, n = 4) {
  if (x === 0) return '0';
  if (Math.abs(x) < 1e-3 || Math.abs(x) >= 1e6) return x.toExponential(n - 1).replace('e+', 'e').replace(/-/g, '−');
  return Number(x.toPrecision(n)).toString().replace('-', '−');
}

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session.close(); });

const same = (a, b) => differing(a, b, 0) === 0;
const state = (page) => page.evaluate(() => window.terrainPage.state());
const label = (page) => page.$eval('#lesson-step', (e) => e.textContent);

async function picture(page) {
  await settle(page);
  return canvasPixels(page);
}

async function click(page, selector) {
  await (await page.$(selector)).click();
  await settle(page);
}

async function openPanel(page) {
  await click(page, '#lesson-toggle');
  assert.strictEqual(await page.$eval('#lesson-toggle', (e) => e.getAttribute('aria-expanded')), 'true');
}

// The page's short link for its view with another level and mode.
async function linkFor(page, level, mountain) {
  const href = await page.$eval('#link', (a) => a.href);
  const url = new URL(href);
  url.searchParams.set('level', String(level));
  url.searchParams.set('mountain', String(mountain));
  return url.search;
}

test('each pass is drawn as the viewer draws that level from the same stream; the last is the terrain', async () => {
  const page = await openPage(session, '?seed=' + SEED);
  await page.keyboard.press('4');
  await page.keyboard.press('c');
  const live = await picture(page);
  await openPanel(page);
  assert.strictEqual(await label(page), 'Step 1 of 6: the start: four corners at height 0');
  const steps = [await picture(page)];
  for (let k = 1; k <= 5; k++) {
    await click(page, '#lesson-forward');
    steps.push(await picture(page));
  }
  assert.match(await label(page), /^Step 6 of 6: after the pull onto the cone \(the terrain on screen\)$/);
  assert.ok(same(steps[5], live), 'the last step is not the terrain on screen');
  for (let k = 1; k <= 4; k++) {
    const other = await openPage(session, await linkFor(page, k, 0));
    assert.ok(same(steps[k], await picture(other)), `pass ${k} differs from the level-${k} landscape`);
    await other.close();
  }
  assert.ok(!same(steps[0], steps[1]) && !same(steps[4], steps[5]), 'steps that should differ do not');
  await click(page, '#lesson-first');
  assert.ok(same(await picture(page), steps[0]));
  await click(page, '#lesson-last');
  await click(page, '#lesson-back');
  assert.ok(same(await picture(page), steps[4]));
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test('keyboard alone opens, steps and leaves; disabled ends hand the focus on', async () => {
  const page = await openPage(session, '?seed=' + SEED);
  await page.keyboard.press('2');
  const live = await picture(page);
  await page.focus('#lesson-toggle');
  await page.keyboard.press('Enter');
  await settle(page);
  assert.strictEqual(await label(page), 'Step 1 of 4: the start: four corners at height 0');
  // First and Back are off at the start, so Tab goes to Forward.
  await page.keyboard.press('Tab');
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'lesson-forward');
  await page.keyboard.press(' ');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  await settle(page);
  assert.match(await label(page), /^Step 4 of 4/);
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'lesson-back');
  const s = await state(page);
  assert.strictEqual(s.level, 2, 'keys in the panel reached the viewer');
  await page.keyboard.press('Enter');
  await settle(page);
  assert.match(await label(page), /^Step 3 of 4: after pass 2$/);
  await page.focus('#lesson-toggle');
  await page.keyboard.press('Enter');
  assert.ok(same(await picture(page), live), 'leaving did not give back the picture as it was');
  assert.strictEqual(await page.$eval('#lesson-body', (e) => e.hidden), true);
  await page.close();
});

test('drags turn a step view; leaving shows the live terrain from the new camera, untouched', async () => {
  const page = await openPage(session, '?seed=' + SEED);
  await page.keyboard.press('5');
  await openPanel(page);
  await click(page, '#lesson-forward');
  await click(page, '#lesson-forward');
  // The buttons' clicks may have scrolled the canvas away: back to it.
  await page.$eval('#canvas', (c) => c.scrollIntoView({ block: 'start' }));
  const before = await picture(page);
  const o = await canvasOrigin(page);
  await page.mouse.move(o.x + 300, o.y + 300);
  await page.mouse.down();
  for (let i = 1; i <= 5; i++) await page.mouse.move(o.x + 300 + 4 * i, o.y + 300);
  await page.mouse.up();
  const turned = await picture(page);
  assert.ok(!same(before, turned), 'the drag did not turn the step view');
  assert.match(await label(page), /^Step 3 of 7: after pass 2$/);
  await click(page, '#lesson-toggle');
  const left = await picture(page);
  const fresh = await openPage(session, (new URL(await page.$eval('#link', (a) => a.href))).search);
  assert.ok(same(left, await picture(fresh)), 'the live terrain or view changed behind the panel');
  for (const p of [page, fresh]) await p.close();
});

test('Play steps once a second and stops at the last step; Pause holds it', async () => {
  const page = await openPage(session, '?seed=' + SEED);
  await page.keyboard.press('2');
  await openPanel(page);
  // When each step is shown, in the page's own clock, beside a bare timer of
  // one second started with Play, whose lateness is the machine's own load.
  await page.evaluate(() => {
    window.steps = [];
    const step = document.getElementById('lesson-step');
    new MutationObserver(() => window.steps.push([performance.now(), step.textContent]))
      .observe(step, { childList: true, characterData: true, subtree: true });
    document.getElementById('lesson-play').addEventListener('click', () => {
      window.late = [];
      let last = performance.now();
      const bare = setInterval(() => {
        const now = performance.now();
        window.late.push(now - last - 1000);
        last = now;
        if (window.late.length === 3) clearInterval(bare);
      }, 1000);
      window.steps.push([last, 'Play']);
    }, { once: true, capture: true });
  });
  await click(page, '#lesson-play');
  assert.strictEqual(await page.$eval('#lesson-play', (e) => e.textContent), 'Pause');
  await page.waitForFunction(() => document.getElementById('lesson-step').textContent.startsWith('Step 4 of 4')).catch(() => {});
  await page.waitForFunction(() => window.late.length === 3).catch(() => {});
  const { steps, late } = await page.evaluate(() => ({ steps: window.steps, late: window.late }));
  const shown = steps.map(([, text]) => text.slice(0, 11));
  // From the last step (the terrain on screen), Play starts at once at the first.
  assert.deepStrictEqual(shown, ['Play', 'Step 1 of 4', 'Step 2 of 4', 'Step 3 of 4', 'Step 4 of 4'], 'the steps Play showed');
  const slack = 500 + Math.max(0, ...late);
  for (let k = 1; k < steps.length; k++) {
    const gap = steps[k][0] - steps[k - 1][0];
    const [least, most] = k === 1 ? [-1, slack] : [950, 1000 + slack];
    assert.ok(gap > least && gap < most, `${shown[k]} came ${gap.toFixed(0)} ms after ${shown[k - 1]} ` +
              `(a bare one-second timer was late by up to ${Math.max(0, ...late).toFixed(0)} ms)`);
  }
  await new Promise((r) => setTimeout(r, 1500));
  assert.match(await label(page), /^Step 4 of 4/);
  assert.strictEqual(await page.$eval('#lesson-play', (e) => e.textContent), 'Play');
  // From the last step Play starts again at the first; Pause holds the step.
  await click(page, '#lesson-play');
  await page.waitForFunction(() => document.getElementById('lesson-step').textContent.startsWith('Step 2 '));
  await click(page, '#lesson-play');
  const held = await label(page);
  await new Promise((r) => setTimeout(r, 2200));
  assert.strictEqual(await label(page), held);
  assert.strictEqual(await page.$eval('#lesson-play', (e) => e.getAttribute('aria-pressed')), 'false');
  await page.close();
});

test('under reduced motion there is no playing, only stepping', async () => {
  const page = await session.browser.newPage();
  await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
  await page.goto(session.base + '?seed=' + SEED, { waitUntil: 'load' });
  await drawn(page, { ready: true });
  await openPanel(page);
  assert.strictEqual(await page.$eval('#lesson-play', (e) => e.disabled), true);
  assert.strictEqual(await page.$eval('#lesson-motion', (e) => e.hidden), false);
  await click(page, '#lesson-forward');
  await new Promise((r) => setTimeout(r, 1500));
  assert.match(await label(page), /^Step 2 of 3: after pass 1$/);
  await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'no-preference' }]);
  await settle(page);
  assert.strictEqual(await page.$eval('#lesson-play', (e) => e.disabled), false);
  await page.close();
});

// The JSON for the terrain the page shows: from the native build when it is
// there (the command line's numbers), else from the page's own wasm.
async function expectedStats(page) {
  const s = await state(page);
  if (fs.existsSync(NATIVE)) {
    const h = await page.evaluate((x) => {
      for (let p = 1; p <= 9; p++) {
        const t = String(Number(x.toPrecision(p)));
        if (Math.fround(Number(t)) === x) return t;
      }
      return String(x);
    }, s.h);
    const out = execFileSync(NATIVE, [String(s.rng), String(s.level), h, String(s.mountain)]).toString();
    return { source: 'native', json: JSON.parse(out.split('\n')[0]) };
  }
  const json = await page.evaluate(async () => {
    const { viewer } = await import('./viewer.js');
    return viewer.lessonStats();
  });
  return { source: 'wasm', json: JSON.parse(json) };
}

const rows = (page, id) => page.$$eval(`#${id} tbody tr`, (trs) =>
  trs.map((tr) => [...tr.children].map((c) => c.textContent.replace('▶ ', ''))));

test('the tables hold the JSON numbers to 4 figures, a new terrain while open recomputes them, the plots say so',
     { timeout: 120000 }, async () => {
  const page = await openPage(session, '?seed=' + SEED);
  await page.keyboard.press('6');
  await openPanel(page);
  for (const key of [null, 'ArrowDown', 'm']) {
    if (key) {
      await page.focus('#canvas');
      await page.keyboard.press(key);
      await settle(page);
      assert.match(await label(page), /\(the terrain on screen\)$/, `after ${key} the panel shows no new terrain`);
    }
    const { source, json } = await expectedStats(page);
    const s = await state(page);
    assert.strictEqual(json.level, s.level);
    assert.strictEqual(json.mountain, !!s.mountain);
    const steps = await rows(page, 'lesson-steps');
    assert.strictEqual(steps.length, json.level + 1 + (json.mountain ? 1 : 0));
    json.passes.forEach((p, i) => {
      const [, , spread, count, rms] = steps[i + 1];
      assert.strictEqual(spread, sig(p.spread), `${source} pass ${p.pass} spread`);
      assert.strictEqual(Number(count), p.count);
      assert.strictEqual(rms, sig(p.rms), `${source} pass ${p.pass} rms`);
    });
    if (json.mountain) assert.strictEqual(steps[json.level + 1][4], sig(json.shaping.rms));
    const structure = await rows(page, 'lesson-structure');
    assert.deepStrictEqual(structure.map((r) => [Number(r[0]), r[1]]), json.structure.map((p) => [p.lag, sig(p.s)]));
    const spectrum = await rows(page, 'lesson-spectrum');
    // The rule's line: slope -(H + 2) through the mean of the rings' logarithms.
    const meanLog = (f) => json.spectrum.reduce((t, p) => t + Math.log(f(p)), 0) / json.spectrum.length;
    const through = meanLog((p) => p.p) + (json.h + 2) * meanLog((p) => p.k);
    assert.deepStrictEqual(spectrum.map((r) => [Number(r[0]), r[1], r[2]]),
                           json.spectrum.map((p) => [p.k, sig(p.p), sig(Math.exp(through) * p.k ** -(json.h + 2))]));
    assert.strictEqual(json.spectrum.length, 2 ** (json.level - 1));
    const hist = await rows(page, 'lesson-histogram');
    assert.deepStrictEqual(hist, json.histogram.counts.map((c, i) =>
      [sig(json.histogram.edges[i]), sig(json.histogram.edges[i + 1]), String(c)]));
    // No number in the tables or the prose longer than 4 significant figures.
    const texts = await page.$$eval('#lesson-body td, #lesson-body p', (es) => es.map((e) => e.textContent));
    for (const text of texts) {
      for (const n of text.match(/\d+\.\d+/g) || []) {
        assert.ok(n.replace('.', '').replace(/^0+/, '').length <= 4, `${n} in "${text}"`);
      }
    }
    const slope = await page.$eval('#lesson-slope', (e) => e.textContent);
    assert.ok(slope.includes(`measured ${sig(json.slope, 3)} over r = 1…32`), slope);
    assert.ok(slope.includes(`the spread rule gives ${sig(json.h, 3)}`), slope);
    const spectral = await page.$eval('#lesson-spectrum-slope', (e) => e.textContent);
    assert.ok(spectral.includes(`measured ${sig(json.spectrumSlope, 3)} over k = 1…32`), spectral);
    assert.ok(spectral.includes(`−(H + 2) = ${sig(-(json.h + 2), 3)}`), spectral);
    const d = await page.$eval('#lesson-dimension', (e) => e.textContent);
    assert.ok(d.includes(sig(3 - json.slope / 2, 3)) && d.includes(sig(3 - json.h / 2, 3)), d);
    // Mountain mode says why the cone spoils the measure, in two sentences, and offers the way out.
    const note = await page.$eval('#lesson-mountain', (e) => ({ hidden: e.hidden, text: e.querySelector('p').textContent }));
    assert.strictEqual(note.hidden, !json.mountain);
    assert.strictEqual(note.text.split('. ').length, 2, note.text);
    // Every plot has a name and its table a caption.
    const plots = await page.$$eval('#lesson-body svg', (s) => s.map((e) => [e.getAttribute('role'),
      document.getElementById(e.getAttribute('aria-labelledby')).textContent.length > 0]));
    assert.deepStrictEqual(plots, [['img', true], ['img', true], ['img', true], ['img', true]]);
    const captions = await page.$$eval('#lesson-body table caption', (c) => c.filter((e) => e.getClientRects().length)
      .map((e) => e.textContent.length > 20));
    assert.ok(captions.length > plots.length && captions.every(Boolean), JSON.stringify(captions));
    const marks = await page.$$eval('#lesson-histogram-plot .plot-label', (t) => t.map((e) => e.textContent));
    for (const m of json.histogram.marks) {
      const inside = m > json.histogram.edges[0] && m < json.histogram.edges.at(-1);
      assert.strictEqual(marks.some((t) => t.startsWith(`${m} `)), inside, `mark ${m}`);
    }
    // The histogram's bars in the viewer's bands; the legend names the bands drawn.
    const bars = await page.$$eval('#lesson-histogram-plot rect', (rs) => rs.map((r) => [r.getAttribute('fill'),
      Number(r.getAttribute('width'))]));
    const want = json.histogram.counts.map((c, i) => [c, json.histogram.edges[i], json.histogram.edges[i + 1]])
      .filter(([c]) => c > 0)
      .map(([, a, b]) => (b <= 0.5 ? 'rgb(153, 128, 77)' : a >= 1.7 ? 'rgb(255, 255, 255)' : 'rgb(26, 204, 26)'));
    assert.deepStrictEqual(bars.map((b) => b[0]), want);
    const legend = await page.$eval('#lesson-histogram-plot .plot-legend', (e) => e.textContent);
    for (const [colour, word] of [['rgb(153, 128, 77)', 'brown'], ['rgb(26, 204, 26)', 'green'], ['rgb(255, 255, 255)', 'white']]) {
      assert.strictEqual(legend.includes(word + ':'), want.includes(colour), `${word} in the legend: ${legend}`);
    }
    assert.match(legend, /no bin is split/);
    // The log-log plots draw the fit and the rule, and their legends say so.
    for (const id of ['lesson-structure-plot', 'lesson-spectrum-plot']) {
      const p = await page.$eval('#' + id, (e) => ({ fit: !!e.querySelector('.fit-line'), rule: !!e.querySelector('.rule-line'),
                                                     legend: e.querySelector('.plot-legend').textContent,
                                                     smallest: Math.min(...[...e.querySelectorAll('.plot-label')].map((l) => parseFloat(getComputedStyle(l).fontSize))) }));
      assert.ok(p.fit && p.rule, id);
      assert.match(p.legend, /measured.*fitted, slope.*rule/, id);
      assert.ok(p.smallest >= 12, `${id} labels of ${p.smallest} px`);
    }
  }
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test("plots take the width they have: a phone's column and a desktop's", { timeout: 60000 }, async () => {
  const widths = [];
  for (const viewport of [{ width: 320, height: 568 }, { width: 1920, height: 1080 }]) {
    const page = await openPage(session, '?seed=' + SEED, viewport);
    await page.keyboard.press('5');
    await openPanel(page);
    const m = await page.evaluate(() => {
      const frame = document.querySelector('#lesson-spectrum-plot .plot-frame').getBoundingClientRect();
      const column = document.getElementById('lesson-body').getBoundingClientRect();
      return { frame: frame.width, right: frame.right, column: column.width, columnRight: column.right };
    });
    assert.ok(m.right <= m.columnRight + 0.5 && m.frame >= Math.min(240, m.column), JSON.stringify(m));
    widths.push(m.frame);
    await page.close();
  }
  assert.ok(widths[1] > widths[0] + 40, `plots ${widths.join(' and ')} px wide`);
});

test('"Download statistics (JSON)" saves what terrain-export --stats prints for the page\'s link', { timeout: 120000 }, async () => {
  const exporter = terrainExport();
  for (const keys of ['4c', '6md', '1']) {
    const page = await openPage(session, '?seed=' + SEED);
    for (const k of keys) await page.keyboard.press(k === 'd' ? 'ArrowDown' : k);
    await openPanel(page);
    const folder = fs.mkdtempSync(path.join(require('os').tmpdir(), 'terrain-stats-'));
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
    await click(page, '#lesson-download');
    const deadline = Date.now() + 20000;
    let files = [];
    while (!(files.length === 1 && !files[0].endsWith('.crdownload'))) {
      assert.ok(Date.now() < deadline, 'no download: ' + files.join(', '));
      await new Promise((r) => setTimeout(r, 100));
      files = fs.readdirSync(folder);
    }
    const link = await page.$eval('#link', (a) => a.href);
    const want = execFileSync(exporter, ['--link', link, '--stats']).toString();
    assert.strictEqual(fs.readFileSync(path.join(folder, files[0]), 'utf8'), want, keys);
    assert.match(files[0], /^terrain-seed\d+-L\d-H[0-9.]+-(mountain|landscape)-stats\.json$/);
    await cdp.detach();
    await page.close();
  }
});

test('"Measure it as a landscape" measures the landscape of the same stream state, not m\'s new one', { timeout: 60000 }, async () => {
  const page = await openPage(session, '?seed=' + SEED);
  await page.keyboard.press('5');
  await openPanel(page);
  const before = await state(page);
  await click(page, '#lesson-landscape');
  const s = await state(page);
  assert.deepStrictEqual(s, { ...before, mountain: 0 }, 'not the same stream state as a landscape');
  assert.strictEqual(await page.$eval('#lesson-mountain', (e) => e.hidden), true);
  assert.match(await label(page), /\(the terrain on screen\)$/);
  await page.close();
});
