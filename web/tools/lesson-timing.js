// Times the lesson in headless chromium: from the click on "Show how it was
// made" to the end of the first frame that draws its first step (the stats
// read, tables and plots built, the step replayed and drawn), and from the
// click on "Compare H" until every panel's image is there; medians of five,
// at 390 x 844 (2x) and 1366 x 768. Usage: node web/tools/lesson-timing.js
'use strict';
const { startBrowser, openPage, settle } = require('../tests/browser.js');

const RUNS = 5;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function once(session, viewport) {
  const page = await openPage(session, '?seed=1767225600', viewport);
  await page.keyboard.press('6');
  await settle(page);
  const firstDraw = await page.evaluate(() => new Promise((resolve) => {
    const t0 = performance.now();
    document.getElementById('lesson-toggle').click();
    // The frame the click asked for runs in the next animation frame; the one after it starts once it is done.
    requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now() - t0)));
  }));
  const compare = await page.evaluate(() => new Promise((resolve) => {
    const t0 = performance.now();
    document.getElementById('lesson-compare-toggle').click();
    const look = () => (document.getElementById('lesson-compare').dataset.ready === 'true'
      ? resolve(performance.now() - t0) : setTimeout(look, 5));
    look();
  }));
  await page.close();
  return { firstDraw, compare };
}

(async () => {
  const session = await startBrowser();
  try {
    for (const viewport of [{ width: 390, height: 844, deviceScaleFactor: 2 }, { width: 1366, height: 768, deviceScaleFactor: 1 }]) {
      const runs = [];
      for (let i = 0; i < RUNS; i++) runs.push(await once(session, viewport));
      const f = runs.map((r) => r.firstDraw), c = runs.map((r) => r.compare);
      console.log(`${viewport.width}x${viewport.height}@${viewport.deviceScaleFactor}: lesson first draw median ` +
        `${median(f).toFixed(0)} ms (${f.map((x) => x.toFixed(0)).join(' ')}); Compare H panels ready median ` +
        `${median(c).toFixed(0)} ms (${c.map((x) => x.toFixed(0)).join(' ')})`);
    }
  } finally {
    await session.close();
  }
})().catch((e) => { console.error(e); process.exit(1); });
