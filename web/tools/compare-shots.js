// Takes the README's pictures of the lesson's "Compare H" in headless chromium:
// the level-6 landscape with height colours, the comparison scrolled into
// view, on a 390 x 844 phone and a 1366 x 768 screen, half the device pixels
// and 256 colours. Usage: node web/tools/compare-shots.js DOCS_FOLDER
'use strict';
const path = require('path');
const os = require('os');
const fs = require('fs');
const { execFileSync } = require('child_process');
const { startBrowser, openPage, settle } = require('../tests/browser.js');

const LINK = '?seed=1767225600&rng=1767225600&level=6&h=1&mountain=0&colours=1&view=30,60,0,-11&pointer=0,0' +
  '&compare=1';
const SHOTS = [
  [{ width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true }, 'lesson-compare-phone.png'],
  [{ width: 1366, height: 768, deviceScaleFactor: 1 }, 'lesson-compare-desktop.png'],
];

(async () => {
  const out = process.argv[2];
  if (!out) throw new Error('usage: node web/tools/compare-shots.js DOCS_FOLDER');
  const session = await startBrowser();
  try {
    for (const [viewport, file] of SHOTS) {
      const page = await openPage(session, LINK, viewport);
      await page.waitForFunction(() => document.getElementById('lesson-compare').dataset.ready === 'true',
                                 { timeout: 20000 });
      await page.$eval('#lesson-compare-grid', (e) => e.scrollIntoView({ block: 'start' }));
      await page.evaluate(() => document.activeElement.blur());
      await settle(page);
      const full = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'terrain-shot-')), file);
      await page.screenshot({ path: full });
      const scale = viewport.deviceScaleFactor > 1 ? `${100 / viewport.deviceScaleFactor}%` : '100%';
      execFileSync('convert', [full, '-resize', scale, '-strip', '-colors', '256', 'PNG8:' + path.join(out, file)]);
      await page.close();
      console.log(path.join(out, file));
    }
  } finally {
    await session.close();
  }
})().catch((e) => { console.error(e); process.exit(1); });
