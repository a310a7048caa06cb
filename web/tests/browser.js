// Shared harness for the browser tests: serves the built site, starts
// Debian's chromium headless with WebGL on SwiftShader, opens the page and
// waits for its frames. Input goes through the DevTools protocol's own
// input events, as a user's would.
'use strict';
const path = require('path');
const fs = require('fs');
const os = require('os');
const { execFileSync } = require('child_process');
const nodeTest = require('node:test');
const puppeteer = require('puppeteer-core');
const { serve } = require('../serve.js');

const SITE = path.resolve(process.env.WEB_SITE || path.join(__dirname, '../../build-web/site'));

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch (e) { /* try the next */ }
  }
  throw new Error('no chromium on PATH (Debian package chromium; or set CHROMIUM)');
}

// Options: `site`, another folder to serve; `args`, more chromium switches.
async function startBrowser({ site = SITE, args: extra = [] } = {}) {
  const server = await new Promise((resolve) => {
    const s = serve(site, 0, () => resolve(s));
  });
  // Scrolling is instant: a key's or the wheel's animated scroll, still
  // running, would move an element away after a test has scrolled it into
  // view, or undo a test's own scroll back to the top.
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                '--disable-smooth-scrolling',
                '--disable-gpu-driver-bug-workarounds', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--disable-quic',
                '--force-device-scale-factor=1', '--window-size=1400,900', ...extra];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: findChromium(), args, headless: true,
    userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), 'terrain-chromium-')),
    defaultViewport: { width: 1400, height: 900 },
  });
  const base = `http://127.0.0.1:${server.address().port}/`;
  const newPage = browser.newPage.bind(browser);
  browser.newPage = async (...options) => patient(await newPage(...options));
  let closed = false;
  const session = {
    browser, base,
    async close() {
      if (closed) return;
      closed = true;
      sessions.delete(session);
      await browser.close();
      server.close();
    },
  };
  sessions.add(session);
  return session;
}
// The browsers this test file has open, closed at once when the run stops.
const sessions = new Set();

// A page whose waits allow what a busy machine may need (WAIT_MS, unless a
// test asks for more) and fail with what they waited for.
const WAIT_MS = 60000;
function patient(page) {
  page.setDefaultTimeout(WAIT_MS);
  for (const name of ['waitForFunction', 'waitForSelector']) {
    const wait = page[name].bind(page);
    page[name] = async (what, ...rest) => {
      try {
        return await wait(what, ...rest);
      } catch (e) {
        const text = String(what).replace(/\s+/g, ' ').slice(0, 240);
        throw new Error(`waited in vain for ${name === 'waitForSelector' ? 'the element ' : ''}${text}: ${e.message}`);
      }
    };
  }
  return page;
}

// Waits for the page's first frame (and, with `ready`, for the features it
// loads after it): on a busy machine this may take long, so the limit is
// generous, and a page that never gets there fails with what it showed.
async function drawn(page, { ready = false, timeout = WAIT_MS } = {}) {
  try {
    await page.waitForFunction((ready) => window.terrainPage && window.terrainPage.frames() > 0 &&
                                           (!ready || window.terrainPage.ready()), { timeout }, ready);
  } catch (e) {
    const seen = await page.evaluate(() => {
      const t = window.terrainPage;
      const text = (id) => { const e = document.getElementById(id); return e && !e.hidden ? e.textContent : ''; };
      return { address: location.href, started: !!t, frames: t ? t.frames() : 0, ready: t ? t.ready() : false,
               failed: text('failed'), loading: text('loading') };
    }).catch((err) => ({ unreadable: String(err) }));
    throw new Error(`waited ${timeout / 1000} s for the first frame${ready ? ' and the features after it' : ''}: ` +
                    `${JSON.stringify(seen)}; errors ${JSON.stringify(page.errors || [])} (${e.message})`);
  }
}

// Opens the page (query e.g. '?seed=5'), in a viewport of puppeteer's form
// { width, height, deviceScaleFactor } if given, and waits for its first frame
// and for the features it loads after it (lesson, downloads, offline copy).
async function openPage(session, query = '', viewport = null) {
  const page = await session.browser.newPage();
  if (viewport) await page.setViewport(viewport);
  page.errors = [];
  page.consoleLines = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  page.on('console', (m) => page.consoleLines.push({ type: m.type(), text: m.text() }));
  await page.goto(session.base + query, { waitUntil: 'load' });
  await drawn(page, { ready: true });
  return page;
}

// Waits until every event sent so far has been handled and drawn: two
// animation frames after the page has gone idle. A page in a background
// tab gets no animation frames: it comes to the front.
async function settle(page) {
  await page.bringToFront();
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

// The pixels, RGB, rows from the top, of what `selector` names: a canvas, or
// an <img> at its natural size.
async function pixelsOf(page, selector) {
  const data = await page.$eval(selector, (e) => {
    const width = e.naturalWidth ?? e.width, height = e.naturalHeight ?? e.height;
    const copy = document.createElement('canvas');
    copy.width = width;
    copy.height = height;
    const g = copy.getContext('2d');
    g.drawImage(e, 0, 0);
    const rgba = g.getImageData(0, 0, width, height).data;
    let s = '';
    for (let i = 0; i < rgba.length; i += 4) s += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
    return { width, height, rgb: btoa(s) };
  });
  return { width: data.width, height: data.height, rgb: Buffer.from(data.rgb, 'base64') };
}

// The canvas's pixels, RGB, rows from the top.
const canvasPixels = (page) => pixelsOf(page, '#canvas');

// Where the canvas's pixel (x, y) is on the page.
async function canvasOrigin(page) {
  return page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { x: r.left, y: r.top };
  });
}

// Pixels differing by more than `tolerance` in any channel.
function differing(a, b, tolerance = 8) {
  if (a.width !== b.width || a.height !== b.height) throw new Error('sizes differ');
  let n = 0;
  for (let i = 0; i < a.rgb.length; i += 3) {
    if (Math.abs(a.rgb[i] - b.rgb[i]) > tolerance || Math.abs(a.rgb[i + 1] - b.rgb[i + 1]) > tolerance ||
        Math.abs(a.rgb[i + 2] - b.rgb[i + 2]) > tolerance) n++;
  }
  return n;
}

// A small fixed-seed generator in [0, 1), so that a failing run can be replayed.
function seededRandom(seed) {
  return () => {
    seed = (seed + 0x6D2B79F5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// The command line the page is checked against: $TERRAIN_EXPORT (web/test.sh
// builds it before any test file starts), the main build's, or one built
// here in a folder of its own, under a lock, since test files run side by side.
function terrainExport() {
  if (process.env.TERRAIN_EXPORT) return process.env.TERRAIN_EXPORT;
  const root = path.join(__dirname, '../..');
  const built = path.join(root, 'build/export/terrain-export');
  if (fs.existsSync(built)) return built;
  const own = path.join(root, 'build-web-export');
  fs.mkdirSync(own, { recursive: true });
  execFileSync('flock', [path.join(own, '.lock'), 'sh', '-c',
    'cmake -S "$1" -B "$2" -DTERRAIN_BUILD_TESTS=OFF >/dev/null && cmake --build "$2" -j 4 --target terrain-export >/dev/null',
    'sh', root, own], { stdio: ['ignore', 'ignore', 'inherit'] });
  return path.join(own, 'export/terrain-export');
}

// Every browser test and hook has a time limit of its own, so that a fault
// (a page that never draws, a gesture that never ends) fails that test with
// its reason instead of holding up the run; a test may ask for a longer one.
const TIME_LIMIT_MS = 120000;
// The run's failures, one line each, in $WEB_TEST_FAILURES, a file that every
// test file of the run shares (web/test.sh): once FAIL_LIMIT tests have
// failed, the page is broken for all of them, and the tests still running or
// yet to start stop at once instead of each waiting out its limit.
const FAILURES = process.env.WEB_TEST_FAILURES;
const FAIL_LIMIT = 5;
const failures = () => {
  try { return fs.readFileSync(FAILURES, 'utf8').split('\n').filter(Boolean).length; } catch (e) { return 0; }
};
class RunStopped extends Error {}
// A test that has not ended a second before its limit fails here, so that
// its time-out is counted too (the runner's own would end it unheard).
function stopping(name, limit, fn) {
  if (!FAILURES) return fn;
  const file = path.basename(require.main ? require.main.filename : '?');
  return async (t) => {
    if (failures() >= FAIL_LIMIT) return t.skip(`the run stops: ${FAIL_LIMIT} tests have failed`);
    let poll, late;
    const stopped = new Promise((resolve, reject) => {
      poll = setInterval(() => {
        if (failures() < FAIL_LIMIT) return;
        reject(new RunStopped(`the run stops: ${FAIL_LIMIT} tests have failed`));
        // What the test still waits for ends with its browser.
        for (const s of [...sessions]) s.close().catch(() => {});
      }, 1000);
      late = setTimeout(() => reject(new Error(`not done within ${limit / 1000 - 1} s`)), limit - 1000);
    });
    try {
      return await Promise.race([fn(t), stopped]);
    } catch (e) {
      if (!(e instanceof RunStopped)) {
        const why = String((e && e.message) || e).split('\n').slice(0, 6).join(' | ');
        fs.appendFileSync(FAILURES, `${file}: ${name}: ${why}\n`);
      }
      throw e;
    } finally {
      clearInterval(poll);
      clearTimeout(late);
    }
  };
}
function test(name, options, fn) {
  if (typeof options === 'function') [options, fn] = [{}, options];
  const limit = options.timeout || TIME_LIMIT_MS;
  return nodeTest.test(name, { ...options, timeout: limit }, stopping(name, limit, fn));
}
const before = (fn, options = {}) => nodeTest.before(fn, { timeout: TIME_LIMIT_MS, ...options });
const after = (fn, options = {}) => nodeTest.after(fn, { timeout: TIME_LIMIT_MS, ...options });

module.exports = { test, before, after, drawn, WAIT_MS, terrainExport, seededRandom, startBrowser, openPage, settle, canvasPixels, pixelsOf, canvasOrigin, differing, SITE };
