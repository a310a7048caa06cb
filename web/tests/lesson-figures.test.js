// The lesson's log-log figures in a real browser: their width on a phone and on
// desktops, and the rule's line drawn with the rule's slope through the mean of
// the fitted points, in the plots and in the tables alike.
'use strict';
const { test, before, after } = require('./browser.js');
const assert = require('node:assert');
const { startBrowser, openPage, settle } = require('./browser.js');

const SEED = 1767225600;
const PLOTS = ['lesson-structure-plot', 'lesson-spectrum-plot', 'lesson-windowed-plot'];

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session.close(); });

async function openLesson(query, viewport) {
  const page = await openPage(session, query, viewport);
  await page.click('#lesson-toggle');
  await settle(page);
  return page;
}

test('plots take their column up to a readable size; from 1366 x 768 up the drawing area is 320 px or more',
     { timeout: 90000 }, async () => {
  for (const [width, height] of [[360, 740], [1366, 768], [1920, 1080], [2560, 1440]]) {
    const page = await openLesson(`?seed=${SEED}&keys=6`, { width, height });
    const m = await page.evaluate((ids) => ids.filter((id) => document.getElementById(id)?.querySelector('svg'))
      .map((id) => {
        const box = document.getElementById(id);
        return { id, svg: box.querySelector('svg').getBoundingClientRect().width,
                 frame: box.querySelector('.plot-frame').getBoundingClientRect().width,
                 column: box.parentElement.getBoundingClientRect().width };
      }), PLOTS);
    assert.ok(m.length >= 2, JSON.stringify(m));
    for (const p of m) {
      const what = `${width}x${height} ${JSON.stringify(p)}`;
      assert.ok(p.frame <= p.column + 0.5 && p.frame <= 560, what);
      // The frame fills its figure's column until it reaches the readable size.
      assert.ok(p.frame >= Math.min(p.column, 560) - 0.5, what);
      if (width >= 1366) assert.ok(p.svg >= 320, what);
    }
    await page.close();
  }
});

// The dashed line's points in the plot's own coordinates, and the filled
// markers (those the fit uses).
function plotGeometry(page, id) {
  return page.$eval('#' + id, (box) => {
    const pts = (d) => [...d.matchAll(/[ML]([-\d.e]+),([-\d.e]+)/g)].map((m) => [Number(m[1]), Number(m[2])]);
    const rule = box.querySelector('.rule-line');
    const dots = [...box.querySelectorAll('circle.point')].filter((c) => !c.classList.contains('outside'))
      .map((c) => [Number(c.getAttribute('cx')), Number(c.getAttribute('cy'))]);
    return { rule: rule ? pts(rule.getAttribute('d')) : [], dots };
  });
}

// The table's rows as numbers: [x, measured, rule, in the fit].
function tableRows(page, id) {
  return page.$$eval(`#${id} tbody tr`, (trs) => trs.map((tr) => [...tr.children].map((c) => c.textContent))
    .map((r) => [Number(r[0]), Number(r[1].replace('−', '-')), Number(r[2].replace('−', '-')), r[3] !== 'no']));
}

for (const [query, what] of [[`?seed=${SEED}&keys=6m`, 'a level-6 landscape'], [`?seed=${SEED}&keys=6`, 'a level-6 mountain'],
                             [`?seed=${SEED}&keys=4md`, 'a level-4 landscape at H 0.4']]) {
  test(`${what}: the rule's line has the rule's slope and passes through the fitted points' mean`, async () => {
    const page = await openLesson(query, { width: 1366, height: 768 });
    const h = await page.evaluate(() => window.terrainPage.state().h);
    const tables = { 'lesson-structure-plot': ['lesson-structure', h],
                     'lesson-spectrum-plot': ['lesson-spectrum', -(h + 2)],
                     'lesson-windowed-plot': ['lesson-spectrum-windowed', -(h + 2)] };
    let checked = 0;
    for (const id of PLOTS) {
      const g = await plotGeometry(page, id);
      if (!g.dots.length) continue;
      checked++;
      // On log-log axes every line is straight in the plot's pixels: the fitted
      // points' mean there is the mean of their logarithms.
      assert.ok(g.rule.length >= 2, `${id}: no rule line`);
      const [a, b] = [g.rule[0], g.rule.at(-1)];
      const mean = [0, 1].map((i) => g.dots.reduce((t, d) => t + d[i], 0) / g.dots.length);
      const yOnRule = a[1] + (b[1] - a[1]) * (mean[0] - a[0]) / (b[0] - a[0]);
      assert.ok(Math.abs(yOnRule - mean[1]) < 0.05, `${id}: the rule passes ${yOnRule - mean[1]} px from the mean`);
      for (const p of g.rule) {
        assert.ok(Math.abs(a[1] + (b[1] - a[1]) * (p[0] - a[0]) / (b[0] - a[0]) - p[1]) < 0.05, `${id}: not straight`);
      }
      // The table: the rule's values in the ratio of the rule's slope, and
      // their logarithms' mean over the fitted rows that of the measurements.
      const [table, slope] = tables[id];
      const rows = await tableRows(page, table);
      const fitted = rows.filter((r) => r[3]);
      assert.strictEqual(fitted.length, g.dots.length, `${table}: rows in the fit`);
      for (const r of rows) {
        const want = rows[0][2] * (r[0] / rows[0][0]) ** slope;
        assert.ok(Math.abs(r[2] / want - 1) < 2e-3, `${table} k=${r[0]}: rule ${r[2]} against ${want}`);
      }
      const meanLog = (i) => fitted.reduce((t, r) => t + Math.log(r[i]), 0) / fitted.length;
      assert.ok(Math.abs(meanLog(2) - meanLog(1)) < 2e-3, `${table}: the rule's mean ${meanLog(2)}, the points' ${meanLog(1)}`);
    }
    assert.ok(checked >= 2);
    assert.deepStrictEqual(page.errors, []);
    await page.close();
  });
}
