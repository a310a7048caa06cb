// The lesson's measures in a real browser against the command line's JSON
// (terrain-export --stats, with --refine 10, --ensemble 100 and --method
// fourier): the windowed spectrum, "Measure it finer", the crease figures and
// the ensembles' slopes, the Fourier surface beside the terrain; and all of it
// laid out at the eight viewports of the layout tests with axe clean.
'use strict';
const { test, before, after } = require('./browser.js');
const assert = require('node:assert');
const { execFileSync } = require('child_process');
const { startBrowser, openPage, settle, canvasPixels, pixelsOf, differing, terrainExport } = require('./browser.js');

const AXE = require.resolve('axe-core/axe.min.js');
const SEED = 1767225600;
const VIEWPORTS = [
  [320, 568, 1, false], [390, 844, 3, true], [844, 390, 3, true], [820, 1180, 2, true],
  [1180, 820, 2, true], [683, 657, 1, false], [1366, 768, 1, false], [1920, 1080, 1, false],
].map(([width, height, deviceScaleFactor, touch]) => ({ width, height, deviceScaleFactor, hasTouch: touch, isMobile: touch }));

// x to n significant figures as the page prints it.
function sig(x, n = 4) {
  if (x === 0) return '0';
  if (Math.abs(x) < 1e-3 || Math.abs(x) >= 1e6) return x.toExponential(n - 1).replace('e+', 'e').replace(/-/g, '−');
  return Number(x.toPrecision(n)).toString().replace('-', '−');
}

let session;
let exporter;
before(async () => {
  exporter = terrainExport();
  session = await startBrowser();
});
after(async () => { await session.close(); });

const cli = (link, ...args) => execFileSync(exporter, ['--link', link, '--stats', ...args]).toString();
const text = (page, sel) => page.$eval(sel, (e) => e.textContent);

// Opens the lesson on a terrain and waits for both ensembles.
async function openLesson(query, viewport = { width: 1366, height: 768 }) {
  const page = await openPage(session, query, viewport);
  await page.click('#lesson-toggle');
  await page.waitForFunction(() => ['lesson-creases', 'lesson-fourier'].every((id) =>
    document.getElementById(id).dataset.ready === 'true'), { timeout: 60000 });
  await settle(page);
  return page;
}

async function measureFiner(page) {
  await page.click('#lesson-finer-button');
  await page.waitForFunction(() => !document.getElementById('lesson-finer-table').hidden &&
    !document.getElementById('lesson-finer-button').disabled, { timeout: 60000 });
}

// The worker's JSON text for a job, asked as the page asks it.
const workerText = (page, job) => page.evaluate(async (j) => {
  const { askWorker } = await import('./lesson_worker.js');
  return askWorker(j);
}, job);

// The crease map's canvas, grey per vertex, against the map's own: v / max to 8 bits.
async function checkCreaseMap(page, id, map) {
  const grey = await page.$eval(id, (c) => {
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const out = [];
    for (let i = 0; i < d.length; i += 4) out.push([d[i], d[i + 1], d[i + 2]]);
    return { side: c.width, out };
  });
  assert.strictEqual(grey.side, map.length);
  const top = Math.max(...map.flat());
  map.flat().forEach((v, i) => {
    const want = Math.round(255 * v / top);
    assert.deepStrictEqual(grey.out[i], [want, want, want], `${id} vertex ${i}`);
  });
}

const TERRAINS = [
  ['a level-6 landscape at H 0.6', `?seed=${SEED}&keys=6m`],
  ['a level-6 mountain at H 1.8', `?seed=${SEED}&keys=6uuuuuu`],
  ['a level-4 landscape at H 0.2', `?seed=${SEED}&keys=4mdd`],
];

for (const [what, query] of TERRAINS) {
  test(`${what}: the windowed spectrum, the finer lattice, the creases and the Fourier surface are the command line's`,
       { timeout: 180000 }, async () => {
    const page = await openLesson(query);
    const link = await page.$eval('#link', (a) => a.href);
    const s = await page.evaluate(() => window.terrainPage.state());
    const terrain = { seed: s.seed >>> 0, rng: s.rng >>> 0, level: s.level, h: s.h, mountain: s.mountain };
    const plain = JSON.parse(cli(link));

    // The windowed rings in their table, their slope in the words, the fit's rings marked.
    const rows = await page.$$eval('#lesson-spectrum-windowed tbody tr', (trs) =>
      trs.map((tr) => [...tr.children].map((c) => c.textContent)));
    const n = 2 ** plain.level;
    assert.deepStrictEqual(rows.map((r) => [Number(r[0]), r[1], r[3]]),
                           plain.spectrumWindowed.map((p) => [p.k, sig(p.p), p.k >= 2 && p.k <= n / 4 ? 'yes' : 'no']));
    const legend = await text(page, '#lesson-windowed-plot .plot-legend');
    if (plain.spectrumWindowedSlope === null) assert.doesNotMatch(legend, /fitted/);
    else assert.ok(legend.includes(`slope ${sig(plain.spectrumWindowedSlope, 3)}`), legend);
    const causes = await page.$eval('#lesson-spectrum-causes', (e) => ({ hidden: e.hidden, text: e.textContent }));
    assert.strictEqual(causes.hidden, plain.mountain || plain.spectrumWindowedSlope === null);
    if (!causes.hidden) {
      for (const x of [plain.spectrumSlope, plain.spectrumWindowedSlope]) assert.ok(causes.text.includes(sig(x, 3)), causes.text);
      assert.match(causes.text, /k\^−2\.74/);
    }

    // Measure it finer: the worker's text is the command line's with --refine 10, and the table shows it.
    const finerWant = cli(link, '--refine', '10');
    assert.strictEqual(await workerText(page, { what: 'finer', terrain, lattice: 10, fourier: 0 }) + '\n', finerWant);
    const finer = JSON.parse(finerWant);
    assert.strictEqual(finer.spectrum.length, 512);
    await measureFiner(page);
    const finerRows = await page.$$eval('#lesson-finer-table tbody tr', (trs) =>
      trs.map((tr) => [...tr.children].map((c) => c.textContent)));
    assert.deepStrictEqual(finerRows.map((r) => r[2]), [sig(finer.slope, 3), sig(3 - finer.slope / 2, 3),
                                                          sig(finer.spectrumSlope, 3), sig(finer.spectrumWindowedSlope, 3)]);
    if (!plain.mountain && plain.spectrumWindowedSlope !== null) {
      assert.ok((await text(page, '#lesson-spectrum-causes')).includes(`1025 a side, ${sig(finer.spectrumWindowedSlope, 3)}`));
    }

    // The creases: the ensemble of 100 is the command line's, byte for byte, and the figure and words show it.
    for (const [fourier, args, id] of [[0, [], '#lesson-creases-figure'], [1, ['--method', 'fourier'], '#lesson-fourier-creases']]) {
      const want = cli(link, ...args, '--ensemble', '100');
      assert.strictEqual(await workerText(page, { what: 'ensemble', terrain, fourier, terrains: 100 }) + '\n', want,
                         `${id}: the worker's ensemble`);
      const e = JSON.parse(want).ensemble;
      await checkCreaseMap(page, id + '-map', e.creaseMap);
      const ratio = await text(page, id + '-ratio');
      if (e.creaseRatio === null) assert.match(ratio, /no crease ratio/);
      else assert.ok(ratio.startsWith(`Crease ratio ${sig(e.creaseRatio, 3)}:`), ratio);
      const slopes = await text(page, id + '-slopes');
      assert.ok(slopes.includes('Over 100 terrains like this one'), slopes);
      assert.ok(slopes.includes(`S(r) slope ${sig(e.slope.mean, 3)} ± ${sig(e.slope.sd, 3)}`), slopes);
      if (e.spectrumWindowedSlope.mean !== null) {
        const pm = `${sig(e.spectrumWindowedSlope.mean, 3)} ± ${sig(e.spectrumWindowedSlope.sd, 3)}`;
        assert.ok(slopes.includes(`windowed P(k) slope ${pm}`), slopes);
        // The causes cite the midpoint ensemble's mean where the method has room.
        if (!fourier && !causes.hidden) assert.ok((await text(page, '#lesson-spectrum-causes')).includes(pm));
      }
    }

    // The Fourier surface's slopes beside the terrain's, and always a landscape.
    const fourier = JSON.parse(cli(link, '--method', 'fourier', '--ensemble', '100'));
    assert.strictEqual(fourier.mountain, false);
    const table = await page.$$eval('#lesson-fourier-table tbody tr', (trs) =>
      trs.map((tr) => [...tr.children].map((c) => c.textContent)));
    const dash = (x) => (x === null ? '—' : sig(x, 3));
    assert.deepStrictEqual(table.map((r) => r[2]), [dash(fourier.slope), dash(fourier.spectrumSlope),
                                                     dash(fourier.spectrumWindowedSlope), dash(fourier.ensemble.creaseRatio)]);
    assert.deepStrictEqual(table.map((r) => r[1]).slice(0, 3), [dash(plain.slope), dash(plain.spectrumSlope),
                                                                dash(plain.spectrumWindowedSlope)]);
    assert.strictEqual(await page.$eval('#lesson-fourier-mountain', (e) => e.hidden), !s.mountain);
    if (s.mountain) assert.match(await text(page, '#lesson-fourier-mountain'), /always a landscape/);
    assert.deepStrictEqual(page.errors, []);
    await page.close();
  });
}

// The picture of an <img> as RGB, to compare with the canvas's.
async function imagePixels(page, id) {
  await page.waitForFunction((i) => { const e = document.getElementById(i); return e && e.complete && e.naturalWidth > 0; },
                             { timeout: 20000 }, id);
  return pixelsOf(page, '#' + id);
}

test('the Fourier surface is drawn by the viewer\'s drawing beside the terrain, which its panel shows as the canvas does',
     { timeout: 90000 }, async () => {
  const page = await openLesson(`?seed=${SEED}&keys=6mc`);
  await page.click('#lesson-last');
  await settle(page);
  await page.waitForFunction(() => document.getElementById('lesson-fourier-image')?.src.startsWith('blob:'));
  const live = await canvasPixels(page);
  const midpoint = await imagePixels(page, 'lesson-fourier-midpoint');
  const fourier = await imagePixels(page, 'lesson-fourier-image');
  assert.strictEqual(differing(midpoint, live, 0), 0, 'the midpoint panel is not the canvas\'s picture');
  // Another surface, drawn from the same camera: the same black background
  // around a picture that differs over much of the terrain.
  assert.ok(differing(fourier, live, 8) > live.width * live.height / 20, 'the Fourier panel is the terrain on screen');
  // Leaving gives back the live picture, untouched by the panels' drawing.
  await page.click('#lesson-toggle');
  await settle(page);
  assert.strictEqual(differing(await canvasPixels(page), live, 0), 0);
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

// axe's violations and serious "needs review" findings.
async function audit(page) {
  return page.evaluate(async () => {
    const r = await window.axe.run(document, { resultTypes: ['violations', 'incomplete'] });
    const brief = (x) => `${x.id} (${x.impact}): ${x.nodes.map((n) => n.target.join(' ')).join(', ')}`;
    return { violations: r.violations.map(brief),
             review: r.incomplete.filter((x) => x.impact === 'serious' || x.impact === 'critical').map(brief) };
  });
}

for (const v of VIEWPORTS) {
  test(`the lesson's measures at ${v.width}x${v.height}: they fit the width, targets keep their size, axe is clean`,
       { timeout: 120000 }, async () => {
    const page = await session.browser.newPage();
    page.errors = [];
    page.on('pageerror', (e) => page.errors.push(String(e)));
    await page.setBypassCSP(true);
    await page.setViewport(v);
    await page.goto(`${session.base}?seed=${SEED}&keys=6`, { waitUntil: 'load' });
    await page.waitForFunction(() => window.terrainPage && window.terrainPage.frames() > 0 && window.terrainPage.ready(),
                               { timeout: 20000 });
    await page.addScriptTag({ path: AXE });
    await page.click('#lesson-toggle');
    await page.waitForFunction(() => ['lesson-creases', 'lesson-fourier'].every((id) =>
      document.getElementById(id).dataset.ready === 'true'), { timeout: 60000 });
    await measureFiner(page);
    const found = {};
    for (const where of ['#lesson-spectrum-causes', '#lesson-finer', '#lesson-creases', '#lesson-fourier']) {
      await page.$eval(where, (e) => e.scrollIntoView({ block: 'start' }));
      await settle(page);
      const m = await page.evaluate(() => ({
        scrollWidth: document.documentElement.scrollWidth,
        past: [...document.querySelectorAll('#lesson *')].filter((e) => e.getClientRects().length &&
          e.getBoundingClientRect().right > document.documentElement.clientWidth + 0.5).map((e) => e.tagName + '#' + e.id),
        small: [...document.querySelectorAll('#lesson button')].filter((b) => b.getClientRects().length)
          .map((b) => b.getBoundingClientRect()).filter((r) => r.width < 44 || r.height < 44).length,
      }));
      assert.deepStrictEqual(m, { scrollWidth: v.width, past: [], small: 0 }, where);
      found[where] = await audit(page);
    }
    const clean = { violations: [], review: [] };
    assert.deepStrictEqual(found, { '#lesson-spectrum-causes': clean, '#lesson-finer': clean, '#lesson-creases': clean,
                                    '#lesson-fourier': clean });
    assert.deepStrictEqual(page.errors, []);
    await page.close();
  });
}

test('terrains that come while an ensemble is measured wait for it: one job at a time, the last terrain measured',
     { timeout: 90000 }, async () => {
  const page = await session.browser.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  // Counts the lesson's jobs as they are posted to the worker.
  await page.evaluateOnNewDocument(() => {
    window.lessonJobs = 0;
    const post = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function (m, ...rest) {
      if (m && m.op === 'lesson') window.lessonJobs++;
      return post.call(this, m, ...rest);
    };
  });
  await page.setViewport({ width: 1366, height: 768 });
  await page.goto(`${session.base}?seed=${SEED}&keys=6m`, { waitUntil: 'load' });
  await page.waitForFunction(() => window.terrainPage && window.terrainPage.frames() > 0 && window.terrainPage.ready());
  await page.click('#lesson-toggle');
  await page.focus('#canvas');
  for (let i = 0; i < 6; i++) await page.keyboard.press(i % 2 ? 'ArrowUp' : 'ArrowDown');
  await page.keyboard.press('ArrowDown');
  const ready = () => ['lesson-creases', 'lesson-fourier'].every((id) => document.getElementById(id).dataset.ready === 'true');
  await page.waitForFunction(ready, { timeout: 60000 });
  await new Promise((r) => setTimeout(r, 500));
  assert.ok(await page.evaluate(ready), 'a later job made the figures stale again');
  const s = await page.evaluate(() => window.terrainPage.state());
  const link = await page.$eval('#link', (a) => a.href);
  const e = JSON.parse(cli(link, '--ensemble', '100')).ensemble;
  assert.ok((await text(page, '#lesson-creases-figure-ratio')).startsWith(`Crease ratio ${sig(e.creaseRatio, 3)}:`));
  assert.strictEqual(s.h, await page.evaluate(() => window.terrainPage.state().h));
  // Two ensembles for the first terrain, two for the last, and at most two for one between.
  const jobs = await page.evaluate(() => window.lessonJobs);
  assert.ok(jobs >= 4 && jobs <= 6, `${jobs} jobs for 8 terrains`);
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});
