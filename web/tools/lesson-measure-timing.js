// Times the lesson's worker measures in headless chromium, at level 6: from
// the click on "Show how it was made" until the ensemble of 100 terrains is
// drawn (the worker started, its module compiled: the first one), again after a
// new terrain (the worker warm), and from the click on "Measure it finer" until
// its table shows the 1025 x 1025 lattice's slopes; medians of five, at
// 1366 x 768 and 390 x 844 (2x). Usage: node web/tools/lesson-measure-timing.js
'use strict';
const { startBrowser, openPage, settle } = require('../tests/browser.js');

const RUNS = 5;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Clicks `id` (or presses `key` on the canvas) and waits, in the page, for done() to hold.
function timed(page, action, done) {
  return page.evaluate((a, d) => new Promise((resolve) => {
    const t0 = performance.now();
    const check = new Function(`return (${d})();`);
    if (a.id) document.getElementById(a.id).click();
    else window.dispatchEvent(new KeyboardEvent('keydown', { key: a.key, code: a.key, bubbles: true }));
    const look = () => (check() ? resolve(performance.now() - t0) : setTimeout(look, 2));
    setTimeout(look, 0);
  }), action, done.toString());
}

const creasesReady = () => document.getElementById('lesson-creases').dataset.ready === 'true';
const finerShown = () => !document.getElementById('lesson-finer-table').hidden &&
  !document.getElementById('lesson-finer-button').disabled;

async function once(session, viewport) {
  const page = await openPage(session, '?seed=1767225600&keys=6m', viewport);
  await settle(page);
  const first = await timed(page, { id: 'lesson-toggle' }, creasesReady);
  await page.waitForFunction(() => document.getElementById('lesson-fourier').dataset.ready === 'true');
  await page.focus('#canvas');
  await page.keyboard.press('ArrowDown');
  await page.waitForFunction(() => document.getElementById('lesson-creases').dataset.ready === 'false');
  await page.waitForFunction(creasesReady);
  // The section's own clock: from the new terrain's change to its figure drawn.
  const warm = Number(await page.$eval('#lesson-creases', (e) => e.dataset.ms));
  await page.waitForFunction(() => document.getElementById('lesson-fourier').dataset.ready === 'true');
  const finer = await timed(page, { id: 'lesson-finer-button' }, finerShown);
  await page.close();
  return { first, warm, finer };
}

(async () => {
  const session = await startBrowser();
  try {
    for (const viewport of [{ width: 1366, height: 768, deviceScaleFactor: 1 }, { width: 390, height: 844, deviceScaleFactor: 2 }]) {
      const runs = [];
      for (let i = 0; i < RUNS; i++) runs.push(await once(session, viewport));
      const line = (k) => `median ${median(runs.map((r) => r[k])).toFixed(0)} ms (${runs.map((r) => r[k].toFixed(0)).join(' ')})`;
      console.log(`${viewport.width}x${viewport.height}@${viewport.deviceScaleFactor}: ensemble of 100, first ` +
        `${line('first')}; after a new terrain ${line('warm')}; Measure it finer ${line('finer')}`);
    }
  } finally {
    await session.close();
  }
})().catch((e) => { console.error(e); process.exit(1); });
