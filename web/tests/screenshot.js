// Takes the README's picture of the page in headless chromium: the level-6
// mountain with height colours, beside the controls, on a 1366 x 768 screen.
// Usage: node web/tests/screenshot.js OUT.png
'use strict';
const { startBrowser, openPage, settle } = require('./browser.js');

(async () => {
  const session = await startBrowser();
  try {
    const page = await openPage(session, '?seed=1767225600', { width: 1366, height: 768 });
    for (const k of ['6', 'c']) await page.keyboard.press(k);
    await settle(page);
    await page.screenshot({ path: process.argv[2], clip: { x: 0, y: 0, width: 1366, height: 768 } });
  } finally {
    await session.close();
  }
})().catch((e) => { console.error(e); process.exit(1); });
