// The link to this view after a long session: 5,000 random commands and
// drags later it is still short, opens at once on the same picture, and the
// page it opens goes on exactly as the original does.
'use strict';
const { test, drawn } = require('./browser.js');
const assert = require('node:assert');
const { startBrowser, openPage, settle, canvasPixels, canvasOrigin, differing, seededRandom } = require('./browser.js');

const EVENTS = 5000;
const KEYS = ['1', '2', '3', '4', '5', '6', 'c', 'm', 'ArrowUp', 'ArrowDown'];

async function picture(page) {
  await page.bringToFront();
  await settle(page);
  return canvasPixels(page);
}

test(`after ${EVENTS} commands and drags the link is short, opens within 1 s of the seed alone, and goes on alike`, { timeout: 300000 }, async () => {
  const session = await startBrowser();
  try {
    const page = await openPage(session, '?seed=1767225600');
    const o = await canvasOrigin(page);
    const rnd = seededRandom(17);
    const pick = (list) => list[Math.floor(rnd() * list.length)];
    for (let n = 0; n < EVENTS; n++) {
      if (rnd() < 0.6) {
        await page.keyboard.press(pick(KEYS));
      } else {
        const button = pick(['left', 'right']);
        await page.mouse.move(o.x + 100 + Math.floor(rnd() * 400), o.y + 100 + Math.floor(rnd() * 400));
        await page.mouse.down({ button });
        for (let k = 0; k < 3; k++)
          await page.mouse.move(o.x + 100 + Math.floor(rnd() * 400), o.y + 100 + Math.floor(rnd() * 400));
        await page.mouse.up({ button });
        n += 4;
      }
    }
    const address = await page.$eval('#link', (a) => a.href);
    const path = address.slice(address.indexOf('?'));
    console.log(`link after ${EVENTS} events: ${path.length} characters of query: ${path}`);
    assert.ok(address.length - session.base.length < 200, `the link's query is ${path.length} characters`);

    // Its open, from navigation to the first frame, against the same page's
    // with the seed alone, opened just before in the same browser: the
    // replay of the commands adds less than a second, however busy the machine.
    const opened = async (url) => {
      const p = await session.browser.newPage();
      await p.bringToFront();
      const started = Date.now();
      await p.goto(url);
      await drawn(p);
      return [p, Date.now() - started];
    };
    const [plain, bare] = await opened(session.base + '?seed=1767225600');
    await plain.close();
    const [fresh, took] = await opened(address);
    console.log(`opened in ${took} ms, the seed alone in ${bare} ms`);
    assert.ok(took < bare + 1000, `it took ${took} ms to open, the seed alone ${bare} ms`);
    assert.deepStrictEqual(await fresh.evaluate(() => window.terrainPage.state()),
                           await page.evaluate(() => window.terrainPage.state()));
    assert.strictEqual(differing(await picture(fresh), await picture(page), 0), 0, 'another picture');

    // The next ten commands, a drag among them, give the same pictures in both.
    const next = ['6', 'ArrowUp', 'drag', 'm', '3', 'ArrowDown', 'c', '5', 'm', '2'];
    for (const k of next) {
      for (const p of [page, fresh]) {
        await p.bringToFront();
        if (k === 'drag') {
          await p.mouse.move(o.x + 300, o.y + 300);
          await p.mouse.down({ button: 'left' });
          await p.mouse.move(o.x + 290, o.y + 310);
          await p.mouse.move(o.x + 280, o.y + 320);
          await p.mouse.up({ button: 'left' });
        } else {
          await p.keyboard.press(k);
        }
      }
      assert.strictEqual(differing(await picture(fresh), await picture(page), 0), 0, `after ${k}`);
    }
  } finally {
    await session.close();
  }
});

// The older form at its replay limit comes through the local server (its
// request line is about 20 kB) and replays; one command more reaches the page
// too, which says why it replays none of them.
test('the older form\'s longest link opens through the local server; one command more is refused with the reason', { timeout: 120000 }, async () => {
  const session = await startBrowser();
  try {
    // 20,000 commands: height colours and the mode back and forth, then level 3.
    const keys = 'cm'.repeat(9999) + 'm3';
    const view = '&view=-357,357,-3,-15.5';
    const page = await openPage(session, `?seed=1767225600&keys=${keys}${view}`);
    const s = await page.evaluate(() => window.terrainPage.state());
    assert.deepStrictEqual([s.level, s.coloured, s.mountain, s.azimuth, s.elevation, s.twist, s.zoom],
                           [3, 1, 1, -357, 357, -3, -15.5], 'the 20,000 commands and the view replayed');
    assert.strictEqual(await page.$eval('#failed', (e) => e.hidden), true, 'no problem shown');
    assert.deepStrictEqual(page.errors, []);
    await page.close();

    const over = await openPage(session, `?seed=1767225600&keys=${keys}c${view}`);
    const text = await over.$eval('#failed', (e) => (e.hidden ? '' : e.textContent));
    assert.match(text, /more than the 20000 command letters that are replayed/);
    const o = await over.evaluate(() => window.terrainPage.state());
    assert.deepStrictEqual([o.level, o.coloured, o.azimuth], [1, 0, 30], 'a refused link: none of it acted on');
    await over.close();
  } finally {
    await session.close();
  }
});
