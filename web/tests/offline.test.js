// The page installed and offline, each case on its own copy of the built site:
// it opens and draws with the network really gone, a new build at the same
// address replaces the cached one, it is installable, and it works from a sub-path.
'use strict';
const { test, drawn } = require('./browser.js');
const assert = require('node:assert');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { execFileSync } = require('child_process');
const { startBrowser, settle, canvasPixels, differing, SITE } = require('./browser.js');
const { serve } = require('../serve.js');
const { stamp, filesOf } = require('../tools/stamp-sw.js');

const STAMP = path.join(__dirname, '../tools/stamp-sw.js');
const TEMPLATE = path.join(__dirname, '../page/sw.js');
const LINKS = [
  '?seed=1767225600&keys=6c&view=30,60,0,-11',
  '?seed=1767225600&rng=1767225600&level=1&h=0.6&mountain=1&colours=0&view=30,60,0,-11&pointer=0,0',
];
const NOTE = 'A new version is ready: it opens when you reload this page with no other tab of it open, or now.';
// The whole site as a browser downloads it (gzip), and the icons' share. The
// lesson's measures (spectra, the finer lattice, creases, the Fourier surface)
// and the H slider brought it from 148 to about 172 kB; the first frame needs
// far less, and start.test.js holds its requests to one level.
const SITE_GZIP_LIMIT = 180 * 1024;
const ICONS_LIMIT = 60 * 1024;

function copySite() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'terrain-offline-'));
  fs.cpSync(SITE, dir, { recursive: true });
  return dir;
}

// The real server over `root`, on 127.0.0.1 alone, so that closing it and
// its open connections leaves no way to reach the site.
function listen(root, port = 0) {
  return new Promise((resolve, reject) => {
    const server = serve(root, port, (p) => resolve({ server, port: p }), { host: '127.0.0.1' });
    server.once('error', reject);
  });
}

function down(server) {
  return new Promise((resolve) => {
    server.close(resolve);
    server.closeAllConnections();
  });
}

// A copy of the site behind the real server, and a browser; both closed
// after `body` whatever it does.
async function onSiteCopy(body) {
  const site = copySite();
  const { server, port } = await listen(site);
  const session = await startBrowser();
  try {
    await body({ site, server, base: `http://127.0.0.1:${port}/`, session });
  } finally {
    await session.close();
    server.close();
  }
}

// `prefix` ('/some/path/') in front of every address of the server on `port`,
// as a host serving the site from a folder does; anything else is 404.
// `routes` may add more prefixes and servers; `log` gets [address, status] of each answer.
function underPrefix(prefix, port, { routes = {}, log = null } = {}) {
  const all = { ...routes, [prefix]: port };
  return new Promise((resolve) => {
    const server = http.createServer((req, res) => {
      const at = Object.keys(all).find((p) => req.url.startsWith(p));
      if (at === undefined) {
        res.writeHead(404);
        res.end();
        return;
      }
      const up = http.request({ host: '127.0.0.1', port: all[at], method: req.method, headers: req.headers,
                                path: req.url.slice(at.length - 1) }, (answer) => {
        if (log) log.push([req.url, answer.statusCode]);
        res.writeHead(answer.statusCode, answer.headers);
        answer.pipe(res);
      });
      up.on('error', () => { res.writeHead(502); res.end(); });
      req.pipe(up);
    });
    server.listen(0, '127.0.0.1', () => resolve({ server, port: server.address().port }));
  });
}


async function open(browser, url) {
  const page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  const response = await page.goto(url, { waitUntil: 'load' });
  await drawn(page);
  return { page, response };
}

async function go(page, url) {
  const response = await page.goto(url, { waitUntil: 'load' });
  await drawn(page);
  return response;
}

async function reload(page) {
  const response = await page.reload({ waitUntil: 'load' });
  await drawn(page);
  return response;
}

// Waits for the worker to be active and to control the page: on a first
// visit, by its claim, with no reload; with no note, as nothing older waits.
async function controlled(page) {
  const ready = await page.evaluate(() => Promise.race([
    navigator.serviceWorker.ready.then(() => true),
    new Promise((r) => setTimeout(() => r(false), 20000))]));
  assert.ok(ready, 'no service worker became active');
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  assert.strictEqual(await page.$eval('#update', (e) => e.hidden), true);
}

const cacheNames = (page) => page.evaluate(async () => (await caches.keys()).sort());

async function picture(page) {
  await settle(page);
  return canvasPixels(page);
}

function versionOf(site) {
  return stamp(site, fs.readFileSync(TEMPLATE, 'utf8')).version;
}

// The cache of a build of the copy of the site whose worker's scope is `folder`.
const cacheOf = (version, folder = '/') => `terrain-viewer:${folder}:${version}`;

// A PNG's width and height from its IHDR chunk.
function pngSize(buf) {
  assert.ok(buf.subarray(0, 8).equals(Buffer.from([137, 80, 78, 71, 13, 10, 26, 10])), 'not a PNG');
  assert.strictEqual(buf.toString('latin1', 12, 16), 'IHDR');
  return `${buf.readUInt32BE(16)}x${buf.readUInt32BE(20)}`;
}

function get(url) {
  return new Promise((resolve, reject) => {
    http.get(url, (res) => {
      const parts = [];
      res.on('data', (d) => parts.push(d));
      res.on('end', () => resolve({ status: res.statusCode, type: res.headers['content-type'], body: Buffer.concat(parts) }));
    }).on('error', reject);
  });
}

test('after one visit, the page and links to views open and draw with no network, as online', async () => {
  await onSiteCopy(async ({ site, server, base, session }) => {
    // The pictures online, straight from the network.
    const online = await session.browser.newPage();
    const cdp = await online.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.setBypassServiceWorker', { bypass: true });
    const expected = [];
    for (const link of LINKS) {
      await go(online, base + link);
      expected.push(await picture(online));
    }
    await online.close();
    // The two links are different views: the comparisons below can tell them apart.
    assert.ok(differing(expected[0], expected[1], 0) > 0);

    const { page } = await open(session.browser, base);
    await controlled(page);
    // The cache holds this build, every file of the site, and nothing else.
    const version = versionOf(site);
    assert.deepStrictEqual(await cacheNames(page), [cacheOf(version)]);
    const cached = await page.evaluate(async (name) => {
      const cache = await caches.open(name);
      return (await cache.keys()).map((r) => new URL(r.url).pathname).sort();
    }, cacheOf(version));
    const files = filesOf(site).filter((n) => n !== 'sw.js');
    assert.deepStrictEqual(cached, ['/', ...files.map((n) => '/' + n)].sort());

    await down(server);
    await page.setOfflineMode(true);
    // Really offline: what the cache lacks cannot be had.
    assert.strictEqual(await page.evaluate(() => fetch('not-cached.txt').then(() => 'fetched', () => 'failed')), 'failed');

    const again = await reload(page);
    assert.ok(again.fromServiceWorker(), 'the reload did not come from the worker');
    for (const [i, link] of LINKS.entries()) {
      const response = await go(page, base + link);
      assert.ok(response.fromServiceWorker(), link);
      assert.strictEqual(differing(await picture(page), expected[i], 0), 0, `${link}: pixels differ from online`);
    }
    // The build's files come by the worker's static route, straight from its cache.
    const sources = await page.evaluate(() => performance.getEntriesByType('resource')
      .filter((e) => /\/(boot|main|viewer)\.js$|\.wasm$|\.css$/.test(e.name))
      .map((e) => [e.name.split('/').pop(), e.workerMatchedSourceType]));
    assert.ok(sources.length >= 5, JSON.stringify(sources));
    for (const [name, source] of sources) assert.strictEqual(source, 'cache', name);
    assert.deepStrictEqual(page.errors, []);
  });
});

// The new build: one line more in a page file, the worker stamped again.
const MARK = '/* rebuilt */\n';
function rebuild(site) {
  fs.appendFileSync(path.join(site, 'page.css'), MARK);
  execFileSync(process.execPath, [STAMP, site]);
}
const newBuildAnswers = async (page) =>
  (await page.evaluate(() => fetch('page.css').then((r) => r.text()))).endsWith(MARK);

// Three ways to reach the new build: the note's button, closing every tab,
// or a second reload of the only tab.
for (const how of ['Reload now', 'closing and reopening', 'reloading the only tab']) {
  test(`a new build at the same address replaces the cached one (${how})`, async () => {
    await onSiteCopy(async ({ site, base, session }) => {
      let { page } = await open(session.browser, base);
      await controlled(page);
      const before = versionOf(site);
      assert.deepStrictEqual(await cacheNames(page), [cacheOf(before)]);

      const mark = MARK;
      rebuild(site);
      const after = versionOf(site);
      assert.notStrictEqual(after, before);
      assert.match(fs.readFileSync(path.join(site, 'sw.js'), 'utf8'), new RegExp(`const VERSION = "${after}"`));

      // The reload checks for the new worker; it installs and waits, and the
      // page, still on the old build, says so.
      await reload(page);
      await page.waitForSelector('#update:not([hidden]) button');
      assert.strictEqual(await page.$eval('#update', (e) => e.firstChild.textContent.trim()), NOTE);
      assert.strictEqual(await page.$eval('#update button', (e) => e.textContent), 'Reload now');
      assert.deepStrictEqual(await cacheNames(page), [cacheOf(after), cacheOf(before)].sort());
      assert.ok(!(await page.evaluate(() => fetch('page.css').then((r) => r.text()))).endsWith(mark),
                'the old build already answers with the new bytes');

      if (how === 'Reload now') {
        await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click('#update button')]);
        await drawn(page);
      } else if (how === 'reloading the only tab') {
        // The worker hands over and has the page load again, from the new build.
        await reload(page);
        await page.waitForFunction((name) => caches.keys().then((k) => k.length === 1 && k[0] === name),
                                   {}, cacheOf(after));
      } else {
        const keep = await session.browser.newPage();   // the browser stays open
        await page.close();
        await keep.close();
        ({ page } = await open(session.browser, base));
        await page.waitForFunction((name) => caches.keys().then((k) => k.length === 1 && k[0] === name),
                                   {}, cacheOf(after));
      }
      assert.deepStrictEqual(await cacheNames(page), [cacheOf(after)]);
      assert.ok((await page.evaluate(() => fetch('page.css').then((r) => r.text()))).endsWith(mark));
      assert.strictEqual(await page.$eval('#update', (e) => e.hidden), true);
      assert.deepStrictEqual(page.errors, []);
    });
  });
}

test('with a second tab of the page open, reloads keep the old build, as the note says; closing it lets the next reload take the new one', async () => {
  await onSiteCopy(async ({ site, base, session }) => {
    const { page } = await open(session.browser, base);
    await controlled(page);
    const before = versionOf(site);
    rebuild(site);
    const after = versionOf(site);
    await reload(page);
    await page.waitForSelector('#update:not([hidden]) button');
    // A second tab opened now is no reload of the only one: both stay on the old build.
    const { page: second } = await open(session.browser, base);
    await second.waitForFunction(() => navigator.serviceWorker.controller !== null);
    assert.ok(!(await newBuildAnswers(second)), 'a new tab took the new build from under the first');
    assert.ok(!(await newBuildAnswers(page)), 'the first tab was switched to the new build');
    // The user reloads the tab in front, the first one, again and again.
    await page.bringToFront();
    for (let i = 0; i < 2; i++) {
      await reload(page);
      await page.waitForSelector('#update:not([hidden]) button');
      assert.strictEqual(await page.$eval('#update', (e) => e.firstChild.textContent.trim()), NOTE);
      assert.ok(!(await newBuildAnswers(page)), `reload ${i + 1} with two tabs took the new build`);
      assert.deepStrictEqual(await cacheNames(page), [cacheOf(after), cacheOf(before)].sort());
    }
    await second.close();
    await reload(page);
    await page.waitForFunction((name) => caches.keys().then((k) => k.length === 1 && k[0] === name),
                               {}, cacheOf(after));
    assert.ok(await newBuildAnswers(page), 'the only tab\'s reload did not take the new build');
    assert.strictEqual(await page.$eval('#update', (e) => e.hidden), true);
    assert.deepStrictEqual(page.errors, []);
  });
});

test('a first visit sends each file of the site once: the offline copy revalidates what the page loaded', async () => {
  const site = copySite();
  const inner = await listen(site);
  const log = [];
  const outer = await underPrefix('/', inner.port, { log });
  const session = await startBrowser();
  try {
    const { page } = await open(session.browser, `http://127.0.0.1:${outer.port}/`);
    await controlled(page);
    await page.waitForFunction(() => window.terrainPage.ready());
    const sent = {};
    for (const [address, status] of log) {
      if (status === 200) sent[address] = (sent[address] || 0) + 1;
    }
    const files = ['/', '/sw.js', ...filesOf(site).filter((n) => n !== 'sw.js' && n !== 'index.html').map((n) => '/' + n)];
    assert.deepStrictEqual(sent, Object.fromEntries(files.map((f) => [f, 1])), 'each file sent once');
    assert.ok(log.filter(([, status]) => status === 304).length >= 10, 'the install revalidated the page\'s files');
    assert.deepStrictEqual(page.errors, []);
  } finally {
    await session.close();
    await down(outer.server);
    await down(inner.server);
  }
});

test('a worker for bytes the server no longer has does not install: no cache mixes two builds', async () => {
  await onSiteCopy(async ({ site, base, session }) => {
    const { page } = await open(session.browser, base);
    await controlled(page);
    const before = versionOf(site);
    // A worker stamped for a build whose page.css has one line more, served
    // beside the old page.css: the files changed between the two fetches.
    const next = copySite();
    rebuild(next);
    fs.copyFileSync(path.join(next, 'sw.js'), path.join(site, 'sw.js'));
    const update = () => page.evaluate(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      const states = [];
      const settled = new Promise((resolve) => r.addEventListener('updatefound', () => {
        const w = r.installing;
        w.addEventListener('statechange', () => {
          states.push(w.state);
          if (w.state === 'redundant' || w.state === 'installed') resolve();
        });
      }, { once: true }));
      await r.update();
      await settled;
      return states;
    });
    assert.deepStrictEqual(await update(), ['redundant']);
    assert.deepStrictEqual(await cacheNames(page), [cacheOf(before)]);
    assert.strictEqual(await page.$eval('#update', (e) => e.hidden), true, 'a note for a build that did not install');
    // With the new page.css in place too, the same worker installs, with its bytes.
    fs.copyFileSync(path.join(next, 'page.css'), path.join(site, 'page.css'));
    assert.deepStrictEqual(await update(), ['installed']);
    const after = versionOf(next);
    assert.deepStrictEqual(await cacheNames(page), [cacheOf(after), cacheOf(before)].sort());
    const cachedCss = await page.evaluate(async (name) => (await (await caches.open(name)).match('page.css')).text(), cacheOf(after));
    assert.strictEqual(cachedCss, fs.readFileSync(path.join(next, 'page.css'), 'utf8'));
    fs.rmSync(next, { recursive: true, force: true });
  });
});

test('two copies of the site at two folders of one host keep their offline caches apart', async () => {
  const sites = [copySite(), copySite()];
  const inner = [await listen(sites[0]), await listen(sites[1])];
  const outer = await underPrefix('/a/', inner[0].port, { routes: { '/b/': inner[1].port } });
  const base = `http://127.0.0.1:${outer.port}`;
  const session = await startBrowser();
  try {
    const { page: a } = await open(session.browser, base + '/a/');
    await controlled(a);
    const { page: b } = await open(session.browser, base + '/b/');
    await controlled(b);
    const version = versionOf(sites[0]);
    assert.deepStrictEqual(await cacheNames(a), [cacheOf(version, '/a/'), cacheOf(version, '/b/')]);
    // A new build at /b/, taken by a second reload of its only tab: /a/'s copy stays.
    rebuild(sites[1]);
    await reload(b);
    await b.waitForSelector('#update:not([hidden]) button');
    await reload(b);
    const after = versionOf(sites[1]);
    await b.waitForFunction((names) => caches.keys().then((k) => JSON.stringify(k.sort()) === names),
                            {}, JSON.stringify([cacheOf(version, '/a/'), cacheOf(after, '/b/')]));
    assert.ok(await newBuildAnswers(b));
    assert.ok(!(await newBuildAnswers(a)));
    await reload(a);
    assert.ok(!(await newBuildAnswers(a)), '/a/ took /b/\'s build');
    assert.deepStrictEqual(a.errors, []);
    assert.deepStrictEqual(b.errors, []);
  } finally {
    await session.close();
    await down(outer.server);
    for (const i of inner) await down(i.server);
  }
});

test('the browser finds the page installable: manifest, icons at their sizes, colours of the page', async () => {
  await onSiteCopy(async ({ base, session }) => {
    const { page } = await open(session.browser, base);
    await controlled(page);
    const cdp = await page.createCDPSession();
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepStrictEqual(installabilityErrors, []);
    const manifest = await cdp.send('Page.getAppManifest');
    assert.strictEqual(manifest.url, base + 'manifest.webmanifest');
    assert.deepStrictEqual(manifest.errors, []);
    const data = JSON.parse(manifest.data);
    assert.strictEqual(new URL(data.start_url, manifest.url).href, base);
    assert.strictEqual(new URL(data.scope, manifest.url).href, base);
    assert.strictEqual(data.display, 'standalone');

    // Every icon the manifest and the page name: served, a PNG of its stated size.
    const icons = data.icons.map((i) => ({ url: new URL(i.src, manifest.url).href, sizes: i.sizes, purpose: i.purpose }));
    icons.push(...await page.evaluate(() => [...document.querySelectorAll('link[rel~=icon], link[rel=apple-touch-icon]')]
      .map((l) => ({ url: l.href, sizes: l.sizes.value || '180x180', purpose: l.rel }))));
    assert.deepStrictEqual(icons.map((i) => i.purpose).sort(), ['any', 'any', 'apple-touch-icon', 'icon', 'maskable']);
    for (const icon of icons) {
      const { status, type, body } = await get(icon.url);
      assert.strictEqual(status, 200, icon.url);
      assert.strictEqual(type, 'image/png', icon.url);
      assert.strictEqual(pngSize(body), icon.sizes, icon.url);
    }

    // The maskable icon: the picture within the central circle of 80% of
    // the side, a solid colour outside it.
    const maskable = icons.find((i) => i.purpose === 'maskable').url;
    const zone = await page.evaluate(async (src) => {
      const img = new Image();
      img.src = src;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      const d = g.getImageData(0, 0, c.width, c.height).data;
      const r = 0.4 * c.width;
      const mid = c.width / 2;
      let outsideOff = 0;
      let insideOn = 0;
      for (let y = 0; y < c.height; y++) {
        for (let x = 0; x < c.width; x++) {
          const i = 4 * (y * c.width + x);
          const off = d[i] !== d[0] || d[i + 1] !== d[1] || d[i + 2] !== d[2] || d[i + 3] !== 255;
          if (Math.hypot(x + 0.5 - mid, y + 0.5 - mid) > r) outsideOff += off;
          else insideOn += off;
        }
      }
      return { outsideOff, insideOn, area: Math.PI * r * r };
    }, maskable);
    assert.strictEqual(zone.outsideOff, 0);
    assert.ok(zone.insideOn > 0.2 * zone.area, `only ${zone.insideOn} pixels of picture`);

    // The manifest's colours are the page's own light ones; in the dark
    // scheme the browser's bar takes the page's dark background.
    const rgb = (hex) => `rgb(${[1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(', ')})`;
    const scheme = async (value) => {
      await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value }]);
      return page.evaluate((v) => ({
        background: getComputedStyle(document.body).backgroundColor,
        theme: document.querySelector(`meta[name=theme-color][media*=${v}]`).content,
      }), value);
    };
    const light = await scheme('light');
    assert.strictEqual(rgb(data.background_color), light.background);
    assert.strictEqual(data.theme_color, light.theme);
    const dark = await scheme('dark');
    assert.strictEqual(rgb(dark.theme), dark.background);
    assert.notStrictEqual(dark.background, light.background);
    assert.deepStrictEqual(page.errors, []);
  });
});

test('the whole site stays small as a browser downloads it', (t) => {
  let total = 0;
  let icons = 0;
  for (const name of filesOf(SITE)) {
    const bytes = fs.readFileSync(path.join(SITE, name));
    // PNGs are sent as they are; everything else gzipped (as web/serve.js does).
    const sent = name.endsWith('.png') ? bytes.length : zlib.gzipSync(bytes, { level: 9 }).length;
    total += sent;
    if (name.startsWith('icons/')) icons += sent;
  }
  t.diagnostic(`site ${total} bytes sent, icons ${icons}`);
  assert.ok(icons > 0, 'no icons in the site');
  assert.ok(icons < ICONS_LIMIT, `icons ${icons} bytes`);
  assert.ok(total < SITE_GZIP_LIMIT, `site ${total} bytes`);
});

test('from a sub-path: the worker\'s scope is that folder, and it opens there offline', async () => {
  const site = copySite();
  const inner = await listen(site);
  const prefix = '/some/path/';
  const outer = await underPrefix(prefix, inner.port);
  const base = `http://127.0.0.1:${outer.port}${prefix}`;
  const session = await startBrowser();
  try {
    const { page } = await open(session.browser, base + LINKS[1]);
    await controlled(page);
    const where = await page.evaluate(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      return { scope: r.scope, script: navigator.serviceWorker.controller.scriptURL };
    });
    assert.strictEqual(where.scope, base);
    assert.strictEqual(where.script, base + 'sw.js');
    const expected = await picture(page);

    await down(outer.server);
    await down(inner.server);
    await page.setOfflineMode(true);
    const response = await go(page, base + LINKS[1]);
    assert.ok(response.fromServiceWorker());
    assert.strictEqual(differing(await picture(page), expected, 0), 0);
    assert.deepStrictEqual(page.errors, []);
  } finally {
    await session.close();
  }
});
