// The page's Download group in headless chromium: its four buttons save real
// files (DevTools download behaviour into a temporary folder), and each file
// holds what terrain-export writes for the page's own link, decoded by Pillow.
'use strict';
const { test, before, after } = require('./browser.js');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { startBrowser, openPage, terrainExport } = require('./browser.js');


// Pillow's reading of a PNG: mode, size, every pixel and the text chunks.
function decodePng(file) {
  const script = 'import json, sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n' +
    'print(json.dumps({"mode": im.mode, "size": im.size, "bits": im.info.get("bits"), ' +
    '"pixels": list(im.getdata()), "text": im.text}))';
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, file]).toString());
}

let session;
before(async () => { session = await startBrowser(); });
after(async () => { if (session) await session.close(); });

async function waitForFiles(folder, names) {
  const deadline = Date.now() + 20000;
  for (;;) {
    const present = fs.readdirSync(folder);
    if (names.every((n) => present.includes(n)) && !present.some((n) => n.endsWith('.crdownload'))) return present;
    if (Date.now() > deadline) throw new Error('downloads missing: have ' + present.join(', '));
    await new Promise((r) => setTimeout(r, 100));
  }
}

async function typeInto(page, selector, value) {
  await page.click(selector, { clickCount: 3 });
  await page.keyboard.press('Backspace');
  await page.keyboard.type(value);
}

for (const [query, clicks, width, base] of [
  ['?seed=31337', ['button[data-key="5"]', 'button[data-key="c"]', 'button[data-special="ArrowUp"]'], '120', '3'],
  ['?seed=7', ['button[data-key="6"]', 'button[data-key="m"]'], '100', '5'],
  ['?seed=4294967295', ['button[data-special="ArrowDown"]', 'button[data-special="ArrowDown"]'], '62.5', '0.5'],
]) {
  test(`downloads of ${query} after ${clicks.length} commands equal terrain-export's for the page's link`,
       { timeout: 120000 }, async () => {
    const page = await openPage(session, query);
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'terrain-download-'));
    const cli = fs.mkdtempSync(path.join(os.tmpdir(), 'terrain-export-'));
    try {
      const cdp = await page.target().createCDPSession();
      await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
      for (const c of clicks) await page.click(c);
      const labels = await page.$$eval('#download button', (bs) => bs.map((b) => b.textContent));
      assert.deepStrictEqual(labels, ['Height map (16-bit PNG)', 'Heights for GIS (GeoTIFF)',
                                      'Raw height map (.r16 + .json)', 'Mesh (.obj)',
                                      'Mesh for 3-D tools (.glb)', 'Solid for printing (.stl)']);
      for (const id of ['download-width', 'download-base']) {
        assert.ok(await page.$eval(`label:has(> #${id})`, (l) => l.textContent.includes('(mm)')));
      }
      await typeInto(page, '#download-width', width);
      await typeInto(page, '#download-base', base);
      const link = await page.$eval('#link', (a) => a.href);
      const state = await page.evaluate(() => window.terrainPage.state());

      const out = execFileSync(terrainExport(), ['--link', link, '--width-mm', width, '--base-mm', base],
                               { cwd: cli }).toString().trim().split('\n');
      const names = out.map((p) => path.basename(p));
      assert.strictEqual(names.includes(names[0].replace(/\.png$/, '.mtl')), state.coloured === 1);

      for (const kind of ['png', 'tif', 'r16', 'obj', 'glb', 'stl']) {
        await page.click(`button[data-download="${kind}"]`);
      }
      const saved = await waitForFiles(folder, names);
      assert.deepStrictEqual(saved.sort(), [...names].sort());
      assert.match(await page.$eval('#download-status', (e) => e.textContent), /^Saved .*\.stl \(/);

      for (const name of names) {
        const mine = fs.readFileSync(path.join(folder, name));
        const theirs = fs.readFileSync(path.join(cli, name));
        if (name.endsWith('.png')) {
          const a = decodePng(path.join(folder, name));
          const b = decodePng(path.join(cli, name));
          assert.deepStrictEqual(a, b, name);
          assert.strictEqual(a.size[0], 2 ** state.level + 1);
          assert.strictEqual(a.text.level, String(state.level));
          assert.strictEqual(Math.max(...a.pixels), 65535);
          assert.strictEqual(mine.readUInt8(24), 16);   // IHDR bit depth
          assert.strictEqual(mine.readUInt8(25), 0);    // grey, no alpha
        } else {
          assert.ok(mine.equals(theirs), name + ' differs from terrain-export\'s');
        }
      }
      assert.deepStrictEqual(page.errors, []);
    } finally {
      await page.close();
      fs.rmSync(folder, { recursive: true, force: true });
      fs.rmSync(cli, { recursive: true, force: true });
    }
  });
}

test('the solid\'s fields: 44 px, the page\'s font and colours, labelled in mm, before the STL button',
     { timeout: 60000 }, async () => {
  for (const viewport of [{ width: 1366, height: 768 }, { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true }]) {
    const page = await openPage(session, '?seed=3', viewport);
    const got = await page.evaluate(() => {
      const stl = document.querySelector('button[data-download="stl"]').getBoundingClientRect();
      const body = getComputedStyle(document.body);
      const button = getComputedStyle(document.querySelector('button[data-download="stl"]'));
      return ['download-width', 'download-base'].map((id) => {
        const input = document.getElementById(id);
        const r = input.getBoundingClientRect();
        const style = getComputedStyle(input);
        const label = document.querySelector(`label:has(> #${id})`);
        return { height: r.height >= 44, font: style.fontFamily === body.fontFamily && style.fontSize === button.fontSize,
                 colour: style.color === body.color,
                 units: /\(mm\)/.test(label.textContent) && label.contains(input),
                 before: !!(input.compareDocumentPosition(document.querySelector('button[data-download="stl"]')) &
                            Node.DOCUMENT_POSITION_FOLLOWING) && (r.bottom <= stl.top || (r.right <= stl.left && r.top < stl.bottom)) };
      });
    });
    const good = { height: true, font: true, colour: true, units: true, before: true };
    assert.deepStrictEqual(got, [good, good], JSON.stringify(viewport));
    await page.close();
  }
});

test('an impossible solid size is refused on the page and nothing is saved', { timeout: 60000 }, async () => {
  const page = await openPage(session, '?seed=3');
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'terrain-download-'));
  try {
    const cdp = await page.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
    // Which field is wrong, by its own mark and message, and the button's reason.
    const marks = () => page.evaluate(() => {
      const field = (id) => {
        const input = document.getElementById(id);
        const said = (input.getAttribute('aria-describedby') || '').split(' ').filter(Boolean)
          .map((m) => document.getElementById(m)).filter((m) => m && !m.hidden && m.getClientRects().length)
          .map((m) => m.textContent);
        return { invalid: input.getAttribute('aria-invalid'), said };
      };
      const stl = document.querySelector('button[data-download="stl"]');
      const why = (stl.getAttribute('aria-describedby') || '').split(' ').filter(Boolean)
        .map((m) => document.getElementById(m).textContent);
      return { width: field('download-width'), base: field('download-base'), why };
    });
    const WIDTH = 'A width above 0 and at most 10000 mm.';
    const BASE = 'A base above 0 and at most 1000 mm.';
    for (const [width, base, wrong] of [['0', '5', 'width'], ['100', '-1', 'base'], ['10001', '5', 'width'],
                                        ['100', '1000.5', 'base'], ['', '0', 'both'], ['1e400', '5', 'width']]) {
      await typeInto(page, '#download-width', width);
      await typeInto(page, '#download-base', base);
      await page.click('button[data-download="stl"]');
      assert.match(await page.$eval('#download-status', (e) => e.textContent), /^No STL: .*needs a width above 0/);
      const w = wrong !== 'base', b = wrong !== 'width';
      assert.deepStrictEqual(await marks(), {
        width: { invalid: String(w), said: w ? [WIDTH] : [] }, base: { invalid: String(b), said: b ? [BASE] : [] },
        why: [...(w ? [WIDTH] : []), ...(b ? [BASE] : [])] }, `${width}, ${base}`);
    }
    // Put right, the marks go as the value is typed.
    await typeInto(page, '#download-width', '80');
    await typeInto(page, '#download-base', '2');
    assert.deepStrictEqual(await marks(), { width: { invalid: 'false', said: [] }, base: { invalid: 'false', said: [] },
                                            why: [] });
    await new Promise((r) => setTimeout(r, 500));
    assert.deepStrictEqual(fs.readdirSync(folder), []);
  } finally {
    await page.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
});
