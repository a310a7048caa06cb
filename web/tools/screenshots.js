// Takes the README's pictures of the page in headless chromium, into docs/:
// the level-6 mountain with height colours at H 0.8, its buttons showing that
// state, at 1366 x 768 (web-page.png), on a phone at 390 x 844 with the
// controls scrolled into sight (web-phone.png) and on a tablet at 1180 x 820
// (web-tablet.png); the H slider moved to 1.35 on the same hills, on the
// phone's first screen (web-slider-phone.png) and at 1366 x 768 with Compare
// H open (web-slider-desktop.png); half the device pixels and 256 colours
// where the ratio is 2 or 3.
// Usage: node web/tools/screenshots.js [DOCS_FOLDER]   (needs ImageMagick's convert)
'use strict';
const path = require('path');
const os = require('os');
const fs = require('fs');
const { execFileSync } = require('child_process');
const { startBrowser, openPage, settle } = require('../tests/browser.js');

const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const SHOTS = [
  { file: 'web-page.png', viewport: { width: 1366, height: 768 }, scroll: null },
  { file: 'web-phone.png', viewport: PHONE, scroll: '#commands' },
  { file: 'web-tablet.png', viewport: { width: 1180, height: 820, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
    scroll: null },
  { file: 'web-slider-phone.png', viewport: PHONE, scroll: null, slider: '1.35' },
  { file: 'web-slider-desktop.png', viewport: { width: 1366, height: 768 }, scroll: null, slider: '1.35', compare: true },
];

// The slider moved to h as a drag moves it: its value, then its input and change events.
async function slide(page, h) {
  await page.evaluate((value) => {
    const e = document.getElementById('h-slider');
    e.value = value;
    e.dispatchEvent(new Event('input', { bubbles: true }));
    e.dispatchEvent(new Event('change', { bubbles: true }));
  }, h);
}

(async () => {
  const docs = path.resolve(process.argv[2] || path.join(__dirname, '../../docs'));
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'terrain-shot-'));
  const session = await startBrowser();
  try {
    for (const { file, viewport, scroll, slider, compare } of SHOTS) {
      const page = await openPage(session, '?seed=1767225600', viewport);
      for (const k of ['6', 'c', 'ArrowUp']) await page.keyboard.press(k);
      if (slider) await slide(page, slider);
      if (compare) {
        await page.click('#lesson-compare-toggle');
        await page.waitForFunction(() => document.getElementById('lesson-compare').dataset.ready === 'true');
        await page.evaluate(() => window.scrollTo(0, 0));
      }
      await page.evaluate((selector) => {
        document.activeElement.blur();
        if (selector) document.querySelector(selector).scrollIntoView({ block: 'end' });
      }, scroll);
      await settle(page);
      const full = path.join(work, file);
      await page.screenshot({ path: full });
      const args = (viewport.deviceScaleFactor || 1) > 1 ? ['-resize', '50%', '-colors', '256', '-strip'] : ['-strip'];
      const out = path.join(docs, file);
      execFileSync('convert', [full, ...args, ((viewport.deviceScaleFactor || 1) > 1 ? 'PNG8:' : '') + out]);
      console.log(out);
      await page.close();
    }
  } finally {
    await session.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
})().catch((e) => { console.error(e); process.exit(1); });
