// Takes the README's pictures of the page in headless chromium: the level-6
// mountain with height colours of seed 1767225600 on a 1366 x 768 desktop, a
// 390 x 844 phone and a 1180 x 820 tablet, into docs/ (the phone and tablet
// at half their device pixels, 256 colours). Needs a built site
// (web/build.sh --driver) and ImageMagick. Usage: node web/tools/screenshots.js
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { startBrowser, openPage, settle } = require('../tests/browser.js');

const DOCS = path.join(__dirname, '../../docs');
const SHOTS = [
  { file: 'web-page.png', viewport: { width: 1366, height: 768 }, clip: true },
  { file: 'web-phone.png', viewport: { width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true } },
  { file: 'web-tablet.png', viewport: { width: 1180, height: 820, deviceScaleFactor: 2, hasTouch: true, isMobile: true } },
];

(async () => {
  const session = await startBrowser();
  try {
    for (const shot of SHOTS) {
      const page = await openPage(session, '?seed=1767225600', shot.viewport);
      for (const k of ['6', 'c']) await page.keyboard.press(k);
      await page.evaluate(() => document.activeElement.blur());
      await settle(page);
      const out = path.join(DOCS, shot.file);
      if (shot.clip) {
        await page.screenshot({ path: out, clip: { x: 0, y: 0, width: 1366, height: 768 } });
      } else {
        const full = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'terrain-shot-')), shot.file);
        await page.screenshot({ path: full });
        execFileSync('convert', [full, '-resize', '50%', '-strip', '-colors', '256', 'PNG8:' + out]);
      }
      console.log(`wrote ${out}`);
      await page.close();
    }
  } finally {
    await session.close();
  }
})().catch((e) => { console.error(e); process.exit(1); });
