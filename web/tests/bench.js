// The browser benchmark: a level-6 frame of the viewer in the page (display
// handler through the CPU GL layer to WebGL) against a bare WebGL loop that
// draws the frame's own captured vertices and draw calls, in the same page,
// at drawing-buffer sides 600 (pixel ratio 1) and 1170 (a phone's ratio 3).
// Usage: node web/tests/bench.js   (BENCH_ITERATIONS frames a run, default 30;
// BENCH_RUNS runs a side and mode, default 7)
// Prints milliseconds per frame and the ratio, each the median of the runs,
// and exits 1 if the median viewer / bare is over 1.25 at either side: one
// run on a loaded machine does not decide it.
'use strict';
const os = require('os');
const { startBrowser, openPage, settle } = require('./browser.js');

const SEED = 1767225600;
const TARGET = 1.25;
const ITERATIONS = Number(process.env.BENCH_ITERATIONS || 30);
const RUNS = Math.max(3, Number(process.env.BENCH_RUNS || 7));
const WARMUP = 5;
// Drawing-buffer sides and the pixel ratio giving each.
const SIZES = [[600, 1], [1170, 3]];

// A viewport whose canvas has a drawing buffer of n pixels at `ratio`: the
// narrow layout with room for the heading, n / ratio CSS px between 12 px margins.
function viewportFor(n, ratio) {
  const width = n / ratio + 2 * 12;
  return { width, height: 2 * width, deviceScaleFactor: ratio };
}

// Runs in the page. Captures the GL calls of one viewer frame, checks that
// replaying them gives the viewer's pixels, then times interleaved frames.
// Each frame ends with a 1-pixel readPixels so the GPU work is inside it.
// The viewer's frame through viewer.js, the page's one way into the wasm
// (the page's own module instance: the same address).
async function measure(iterations, warmup) {
  const { viewer: page } = await import('./viewer.js');
  const display = () => page.draw();
  const gl = Module.webgl.gl;
  const proto = Object.getPrototypeOf(gl);
  const pixel = new Uint8Array(4);
  const finish = () => gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);

  // Capture: own properties on the context shadow its prototype's methods
  // while one frame runs; the viewer's calls still go through.
  const uploads = [];   // per flush: the bytes, and the draws that follow it
  let clearColour = null, clearMask = 0;
  gl.clearColor = function (r, g, b, a) { clearColour = [r, g, b, a]; proto.clearColor.call(gl, r, g, b, a); };
  gl.clear = function (mask) { clearMask = mask; proto.clear.call(gl, mask); };
  gl.bufferSubData = function (target, offset, data) {
    if (offset !== 0) throw new Error('an upload at offset ' + offset);
    uploads.push({ bytes: data.slice(), draws: [] });
    proto.bufferSubData.call(gl, target, offset, data);
  };
  gl.drawArrays = function (mode, first, count) {
    uploads[uploads.length - 1].draws.push(mode, first, count);
    proto.drawArrays.call(gl, mode, first, count);
  };
  try {
    display();
  } finally {
    delete gl.clearColor; delete gl.clear; delete gl.bufferSubData; delete gl.drawArrays;
  }
  // Flat, so the loop allocates nothing: per flush its bytes and its draws.
  const batches = uploads.map((u) => ({ bytes: u.bytes, draws: Int32Array.from(u.draws) }));

  function viewer() {
    display();
    finish();
  }
  function bare() {
    gl.clearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    gl.clear(clearMask);
    for (let b = 0; b < batches.length; b++) {
      gl.bufferSubData(gl.ARRAY_BUFFER, 0, batches[b].bytes);
      const d = batches[b].draws;
      for (let k = 0; k < d.length; k += 3) gl.drawArrays(d[k], d[k + 1], d[k + 2]);
    }
    finish();
  }

  // The replay must be the viewer's frame, byte for byte.
  const w = gl.drawingBufferWidth, h = gl.drawingBufferHeight;
  const whole = (f) => {
    f();
    const p = new Uint8Array(w * h * 4);
    gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, p);
    return p;
  };
  const a = whole(viewer), b = whole(bare);
  let differ = 0;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) differ++;

  // The wasm and its JS glue alone: the same display with the context's
  // clear, upload and draw calls doing nothing.
  function wasmOnly() {
    const nothing = () => {};
    gl.clear = nothing; gl.bufferSubData = nothing; gl.drawArrays = nothing;
    try {
      display();
    } finally {
      delete gl.clear; delete gl.bufferSubData; delete gl.drawArrays;
    }
  }

  const times = { viewer: [], bare: [], wasm: [] };
  const timed = (f) => { const t0 = performance.now(); f(); return performance.now() - t0; };
  for (let i = 0; i < warmup + iterations; i++) {
    // Alternating the order, so neither side always follows the other.
    const first = i % 2 ? viewer : bare, second = i % 2 ? bare : viewer;
    const t1 = timed(first), t2 = timed(second), t3 = timed(wasmOnly);
    if (i < warmup) continue;
    times[first === viewer ? 'viewer' : 'bare'].push(t1);
    times[second === viewer ? 'viewer' : 'bare'].push(t2);
    times.wasm.push(t3);
  }
  // The canvas shows the viewer's frame again.
  viewer();
  const median = (v) => {
    const s = v.slice().sort((x, y) => x - y);
    const m = s.length >> 1;
    return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
  };
  let vertices = 0, draws = 0;
  for (const b of batches) {
    vertices += b.bytes.length / 20;
    draws += b.draws.length / 3;
  }
  return {
    viewer: median(times.viewer), bare: median(times.bare), wasm: median(times.wasm),
    flushes: batches.length, vertices, draws, differ,
  };
}

function median(v) {
  const s = v.slice().sort((x, y) => x - y);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

async function main() {
  const session = await startBrowser();
  let status = 0;
  try {
    const cpus = os.cpus();
    console.log(`machine: ${cpus.length} x ${cpus[0].model}, ${os.platform()} ${os.release()}; ` +
                `${await session.browser.version()} headless; ${RUNS} runs of ${ITERATIONS} frames a side ` +
                'and mode, medians of the runs\' medians');
    for (const [n, ratio] of SIZES) {
      const page = await openPage(session, `?seed=${SEED}`, viewportFor(n, ratio));
      const about = await page.evaluate(() => {
        const gl = Module.webgl.gl;
        const info = gl.getExtension('WEBGL_debug_renderer_info');
        return { renderer: info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER),
                 width: gl.drawingBufferWidth, height: gl.drawingBufferHeight };
      });
      if (about.width !== n || about.height !== n) {
        throw new Error(`the page's drawing buffer is ${about.width} x ${about.height}, not ${n} x ${n}`);
      }
      console.log(`canvas ${n} x ${n} (pixel ratio ${ratio}); WebGL: ${about.renderer}`);
      await settle(page);
      await page.keyboard.press('6');
      await settle(page);
      console.log(`level 6, ${String(n).padStart(4)}  viewer ms   bare ms   ratio   wasm-only ms   vertices   draws`);
      for (const mountain of [1, 0]) {
        const state = await page.evaluate(() => window.terrainPage.state());
        if (state.level !== 6) throw new Error('the page is at level ' + state.level + ', not 6');
        if (state.mountain !== mountain) {
          await page.keyboard.press('m');
          await settle(page);
        }
        const runs = [];
        for (let k = 0; k < RUNS; k++) runs.push(await page.evaluate(measure, ITERATIONS, WARMUP));
        const mid = (f) => median(runs.map(f));
        const r = { viewer: mid((x) => x.viewer), bare: mid((x) => x.bare), wasm: mid((x) => x.wasm),
                    vertices: runs[0].vertices, draws: runs[0].draws,
                    differ: Math.max(...runs.map((x) => x.differ)) };
        const ratioMs = mid((x) => x.viewer / x.bare);
        const name = mountain ? 'mountain' : 'landscape';
        console.log(`${name.padEnd(14)} ${r.viewer.toFixed(2).padStart(9)} ${r.bare.toFixed(2).padStart(9)} ` +
                    `${ratioMs.toFixed(2).padStart(7)} ${r.wasm.toFixed(2).padStart(14)} ` +
                    `${String(r.vertices).padStart(10)} ${String(r.draws).padStart(7)}   ` +
                    `(ratios ${runs.map((x) => (x.viewer / x.bare).toFixed(2)).join(' ')})`);
        if (r.differ !== 0) {
          console.log(`${name} at ${n}: the bare loop's frame differs from the viewer's in ${r.differ} bytes`);
          status = 1;
        }
        const met = ratioMs <= TARGET;
        if (!met) status = 1;
        console.log(`target: level-6 ${name} frame at ${n} x ${n} at most ${TARGET} x the bare WebGL loop, ` +
                    `median of ${RUNS} runs: ${ratioMs.toFixed(2)}, ${met ? 'met' : 'MISSED'}`);
      }
      if (page.errors.length) {
        console.log(`page errors at ${n}: ` + page.errors.join('; '));
        status = 1;
      }
      await page.close();
    }
  } finally {
    await session.close();
  }
  return status;
}

main().then((status) => process.exit(status), (e) => {
  console.error(e);
  process.exit(1);
});
