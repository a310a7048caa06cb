// The desktop viewer under test beside the page: a private Xvfb, the built
// terrain-viewer on it with its clock fixed to a seed (libfaketime), input
// through xdotool, resized with xdotool as a user's drag of its border would,
// and pixels, at the window's current size, through ImageMagick's import.
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const VIEWER = path.resolve(process.env.TERRAIN_VIEWER || path.join(__dirname, '../../build/terrain-viewer'));
const FAKETIME = ['/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1',
                  '/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1',
                  '/usr/lib/faketime/libfaketime.so.1'].find((p) => fs.existsSync(p));

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function until(what, fn, seconds = 20) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > deadline) throw new Error(`timed out after ${seconds} s waiting for ${what}`);
    await sleep(20);
  }
}

// Whether the picture shows height colours: brown (red above green) or white.
function coloured(img) {
  let n = 0;
  for (let i = 0; i < img.rgb.length; i += 3) {
    const r = img.rgb[i], g = img.rgb[i + 1], b = img.rgb[i + 2];
    if (r > g + 10 || (r > 120 && g > 120 && b > 120 && Math.abs(r - g) < 20)) n++;
  }
  return n > 50;
}

// The viewer on a server of its own. Xvfb -displayfd picks a free display,
// which another test's or another build's new server can take from it in
// the moment between: a viewer that cannot open the display it was given
// starts again on a new server, up to three times.
async function startDesktop(seed) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await startOnce(seed);
    } catch (e) {
      if (attempt === 3 || !/failed to open display/.test(e.message)) throw e;
    }
  }
}

async function startOnce(seed) {
  if (!fs.existsSync(VIEWER)) throw new Error(`no desktop viewer at ${VIEWER} (build it first)`);
  if (!FAKETIME) throw new Error('libfaketime is not installed (Debian package libfaketime)');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'terrain-desktop-'));
  const fdFile = path.join(dir, 'display');
  const fd = fs.openSync(fdFile, 'w');
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1400x24', '-nolisten', 'tcp'],
                     { stdio: ['ignore', 'ignore', 'ignore', fd] });
  fs.closeSync(fd);
  let viewer = null;
  let said = '';
  // A start that fails leaves no server or viewer behind (a child still
  // running would keep the test file's process alive), and says what the
  // viewer printed.
  const stop = () => {
    if (viewer && viewer.exitCode === null) viewer.kill();
    xvfb.kill();
    fs.rmSync(dir, { recursive: true, force: true });
  };
  try {
    return await started();
  } catch (e) {
    stop();
    throw new Error(`${e.message}${said ? `; the viewer said: ${said.trim()}` : ''}`);
  }

  async function started() {
    const number = await until('Xvfb to start', () => (fs.readFileSync(fdFile, 'utf8').match(/^\d+/) || [null])[0], 60);
    // The clock stands at the seed's second (no '@', which would start it
    // there and let it run): a viewer slow to start on a busy machine reads
    // the same second, and the seed, however late it reads it.
    const env = { ...process.env, DISPLAY: ':' + number, LD_PRELOAD: FAKETIME, TZ: 'UTC',
                  FAKETIME: new Date(seed * 1000).toISOString().replace('T', ' ').slice(0, 19),
                  FAKETIME_DONT_FAKE_MONOTONIC: '1' };
    viewer = spawn(VIEWER, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let exited = null;
    viewer.on('exit', (code) => { exited = code; });
    viewer.stderr.on('data', (d) => { said = (said + d).slice(-2000); });
    viewer.stdout.resume();
    const xenv = { ...process.env, DISPLAY: ':' + number };
    const xdo = (...args) => execFileSync('xdotool', args, { env: xenv }).toString().trim();
    const id = await until('the viewer window', () => {
      if (exited !== null) throw new Error(`the desktop viewer exited at start with status ${exited}`);
      try { return xdo('search', '--onlyvisible', '--name', '^GEO27 TK4 - Solution$').split('\n')[0]; }
      catch (e) { return null; }
    }, 60);
    // No window manager: GLUT's (-1, -1) would leave a row and a column off screen.
    xdo('windowmove', '--sync', id, '20', '20');
    xdo('windowfocus', '--sync', id);

    // The window as it is now, its size read from the same capture (binary PPM).
    const pixels = () => {
      const ppm = execFileSync('import', ['-window', id, '-depth', '8', 'ppm:-'], { env: xenv, maxBuffer: 1 << 26 });
      const head = ppm.subarray(0, 64).toString('latin1').match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
      if (!head) throw new Error('import gave no binary PPM of the window');
      const width = Number(head[1]), height = Number(head[2]);
      return { width, height, rgb: ppm.subarray(head[0].length, head[0].length + 3 * width * height) };
    };
    let side = 0;   // the window's side in pixels: GLUT's initial one, then resize()'s
    // Everything sent so far is handled, at the window's size, once a colour
    // toggle and its undoing have both shown; `was` is whether the settled
    // picture is coloured.
    const toggleTwice = async (was) => {
      const now = (p) => p.width === side && p.height === side;
      xdo('key', 'c');
      await until('the colours to toggle', () => { const p = pixels(); return now(p) && coloured(p) !== was; });
      xdo('key', 'c');
      return until('the colours to toggle back', () => { const p = pixels(); return now(p) && coloured(p) === was && p; });
    };
    const desktop = {
      // Real input through XTEST, to the focused window and the pointer's
      // place: events sent to a window directly carry no button state, and
      // GLUT would take a drag for passive motion.
      key: (name) => xdo('key', name),
      down: (button) => xdo('mousedown', String(button)),
      up: (button) => xdo('mouseup', String(button)),
      move: (x, y) => xdo('mousemove', '--window', id, String(x), String(y)),
      pixels,
      // The picture once everything sent so far has been drawn.
      settle: () => toggleTwice(coloured(pixels())),
      // The window becomes n x n pixels (GLUT calls the viewer's reshape);
      // returns the first settled picture at that size. Called on a settled
      // window: the picture before the resize tells the colouring.
      async resize(n) {
        const was = coloured(pixels());
        if (n === side) return toggleTwice(was);   // xdotool's --sync would wait for a change
        xdo('windowsize', '--sync', id, String(n), String(n));
        side = n;
        return toggleTwice(was);
      },
      async close() { stop(); },
    };
    const first = await until('a first frame', () => { const p = pixels(); return p.rgb.some((v) => v > 0) && p; }, 60);
    side = first.width;
    return desktop;
  }
}

module.exports = { startDesktop, coloured };
