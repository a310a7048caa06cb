// The Download group's refined sizes in headless chromium: the sizes shown
// before saving are the saved files', the files are terrain-export --refine's
// for the page's link (the PNG by Pillow's decoding), a progress bar shows for
// the slow ones, and the page's thread never runs a task of 50 ms or more meanwhile.
'use strict';
const { test, before, after } = require('./browser.js');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { startBrowser, openPage } = require('./browser.js');

const ROOT = path.join(__dirname, '../..');
const EXPORT = process.env.TERRAIN_EXPORT || path.join(ROOT, 'build/export/terrain-export');

function decodePng(file) {
  const script = 'import json, sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n' +
    'print(json.dumps({"size": im.size, "pixels": list(im.getdata()), "text": im.text}))';
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, file], { maxBuffer: 1 << 28 }).toString());
}

let session;
before(async () => { session = await startBrowser(); });
after(async () => { if (session) await session.close(); });

async function waitFor(check, what, ms = 60000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const v = await check();
    if (v) return v;
    if (Date.now() > deadline) throw new Error('timed out waiting for ' + what);
    await new Promise((r) => setTimeout(r, 100));
  }
}

const filesIn = (folder) => fs.readdirSync(folder).filter((n) => !n.endsWith('.crdownload'));

// The sizes line parsed: { png, tif, r16, obj, stl, glb } in bytes as shown (kB or MB, one decimal).
function shownSizes(text) {
  const sizes = {};
  for (const [, name, value, unit] of text.matchAll(/(PNG|GeoTIFF|\.r16 \+ \.json|\.obj|\.stl|\.glb) ([\d.]+) (kB|MB)/g))
    sizes[name] = Number(value) * (unit === 'MB' ? 1e6 : 1e3);
  return sizes;
}

for (const [query, clicks, n] of [
  ['?seed=31337', ['button[data-key="5"]', 'button[data-key="m"]', 'button[data-key="c"]'], 8],
  ['?seed=7', ['button[data-key="6"]'], 8],
  ['?seed=12', ['button[data-key="4"]', 'button[data-key="c"]'], 0],
]) {
  test(`${query} at ${n ? 2 ** n + 1 : 'the viewer\'s'} a side: sizes shown, then terrain-export's files`,
       { timeout: 240000 }, async () => {
    const page = await openPage(session, query);
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'terrain-refined-'));
    const cli = fs.mkdtempSync(path.join(os.tmpdir(), 'terrain-export-'));
    try {
      const cdp = await page.target().createCDPSession();
      await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
      for (const c of clicks) await page.click(c);
      await page.$eval('#download', (e) => e.scrollIntoView());
      // The viewer's size is measured once the group is reached; a refined one once chosen.
      if (n) await page.click(`label:has(> #download-size-${n})`);
      else await page.hover('#download button[data-download="png"]');
      const side = n ? 2 ** n + 1 : 2 ** (await page.evaluate(() => window.terrainPage.state().level)) + 1;
      const line = await waitFor(() => page.$eval('#download-sizes', (e) => e.textContent)
        .then((t) => (t.startsWith(`${side} × ${side}: `) ? t : null)), 'the sizes');
      const link = await page.$eval('#link', (a) => a.href);
      const out = execFileSync(EXPORT, ['--link', link].concat(n ? ['--refine', String(n)] : []),
                               { cwd: cli, stdio: ['ignore', 'pipe', 'ignore'] })
        .toString().trim().split('\n').map((p) => path.basename(p));
      for (const kind of ['png', 'tif', 'r16', 'obj', 'stl', 'glb']) {
        await page.click(`button[data-download="${kind}"]`);
        await waitFor(() => page.$eval('#download-status', (e) => e.textContent).then((t) => t.startsWith('Saved')),
                      kind);
        await page.$eval('#download-status', (e) => { e.textContent = ''; });
      }
      await waitFor(() => out.every((name) => filesIn(folder).includes(name)), 'the files');
      assert.deepStrictEqual(filesIn(folder).sort(), [...out].sort());
      const bytes = (name) => fs.statSync(path.join(folder, name)).size;
      const shown = shownSizes(line);
      const ext = (e) => out.find((name) => name.endsWith(e));
      const mtl = ext('.mtl') ? bytes(ext('.mtl')) : 0;
      const actual = { PNG: bytes(ext('.png')), GeoTIFF: bytes(ext('.tif')),
                       '.r16 + .json': bytes(ext('.r16')) + bytes(ext('.json')),
                       '.obj': bytes(ext('.obj')) + mtl, '.stl': bytes(ext('.stl')), '.glb': bytes(ext('.glb')) };
      for (const [name, size] of Object.entries(actual)) {
        const step = size >= 1e6 ? 1e5 : 100;   // one decimal of MB or kB
        assert.ok(Math.abs(shown[name] - size) <= step / 2 + 1e-6, `${name}: shown ${shown[name]}, saved ${size}`);
      }
      for (const name of out) {
        if (name.endsWith('.png')) {
          const a = decodePng(path.join(folder, name));
          assert.deepStrictEqual(a, decodePng(path.join(cli, name)));
          assert.strictEqual(a.size[0], side);
          assert.strictEqual(a.text['refined-level'], n ? String(n) : undefined);
        } else {
          assert.ok(fs.readFileSync(path.join(folder, name)).equals(fs.readFileSync(path.join(cli, name))),
                    name + ' differs from terrain-export --refine\'s');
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

test('1025 a side: a progress bar, and no task of 50 ms on the page while the worker writes',
     { timeout: 240000 }, async () => {
  const page = await openPage(session, '?seed=99');
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'terrain-refined-'));
  try {
    const cdp = await page.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
    await page.click('button[data-key="6"]');
    await page.$eval('#download', (e) => e.scrollIntoView());
    await page.click('label:has(> #download-size-10)');
    await page.evaluate(() => {
      window.seenProgress = false;
      window.longTasks = [];
      const bar = document.getElementById('download-progress');
      new MutationObserver(() => { if (!bar.hidden) window.seenProgress = true; })
        .observe(bar, { attributes: true });
      new PerformanceObserver((list) => { for (const e of list.getEntries()) window.longTasks.push(e.duration); })
        .observe({ type: 'longtask' });
    });
    await waitFor(() => page.$eval('#download-sizes', (e) => e.textContent)
      .then((t) => t.startsWith('1025 × 1025: ')), 'the sizes', 120000);
    await page.click('button[data-download="obj"]');
    await waitFor(() => page.$eval('#download-status', (e) => e.textContent).then((t) => t.startsWith('Saved')),
                  'the OBJ', 120000);
    await waitFor(() => filesIn(folder).some((n) => n.endsWith('-1025.obj')), 'the saved OBJ');
    const state = await page.evaluate(() => ({ seen: window.seenProgress, long: window.longTasks }));
    assert.ok(state.seen, 'no progress bar for a 1025 OBJ');
    assert.deepStrictEqual(state.long, [], 'tasks of 50 ms or more on the page while the worker wrote');
    const name = filesIn(folder).find((n) => n.endsWith('-1025.obj'));
    assert.ok(fs.statSync(path.join(folder, name)).size > 100e6);
    assert.deepStrictEqual(page.errors, []);
  } finally {
    await page.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
});
