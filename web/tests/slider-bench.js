// The H slider's cost per input event against the page's own level-6 frame:
// one event through the slider's handler and its animation frame (a
// synthesis at the new H, every listener of the change, the frame drawn),
// against the viewer's frame alone, in the same page, at drawing-buffer
// sides 600 (pixel ratio 1) and 1170 (a phone's ratio 3).
// Usage: node web/tests/slider-bench.js   (BENCH_ITERATIONS events a run,
// default 30; BENCH_RUNS runs a side, default 7)
// Prints milliseconds and the ratio, medians of the runs, and exits 1 if the
// median ratio is over 2: the event then takes the time of more than two
// frames, and the picture would lag the thumb.
'use strict';
const { startBrowser, openPage, settle } = require('./browser.js');

const SEED = 1767225600;
const TARGET = 2;
const ITERATIONS = Number(process.env.BENCH_ITERATIONS || 30);
const RUNS = Math.max(3, Number(process.env.BENCH_RUNS || 7));
const SIZES = [[600, 1], [1170, 3]];

// As web/tests/bench.js: the narrow layout with room for the heading and slider.
const viewportFor = (n, ratio) => ({ width: n / ratio + 24, height: 2 * (n / ratio + 24), deviceScaleFactor: ratio });

// Runs in the page. The slider's animation frame is taken from
// requestAnimationFrame and run at once, so that each event is timed whole;
// each side ends with a 1-pixel readPixels so the GPU work is inside it.
async function measure(iterations) {
  const { viewer } = await import('./viewer.js');
  const gl = Module.webgl.gl;
  const pixel = new Uint8Array(4);
  const finish = () => gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
  const slider = document.getElementById('h-slider');
  const realFrame = window.requestAnimationFrame;
  let asked = null;
  window.requestAnimationFrame = (fn) => { asked = fn; return 0; };
  const times = { event: [], frame: [] };
  let h = 40;
  try {
    for (let i = 0; i < iterations + 5; i++) {
      h = h === 40 ? 41 : 40;
      asked = null;
      let t0 = performance.now();
      slider.value = String(h / 100);
      slider.dispatchEvent(new Event('input', { bubbles: true }));
      asked();   // the slider's frame, which draws at once
      finish();
      const event = performance.now() - t0;
      t0 = performance.now();
      viewer.draw();
      finish();
      const frame = performance.now() - t0;
      if (i < 5) continue;
      times.event.push(event);
      times.frame.push(frame);
    }
  } finally {
    window.requestAnimationFrame = realFrame;
    slider.dispatchEvent(new Event('change', { bubbles: true }));
  }
  const median = (v) => v.slice().sort((a, b) => a - b)[v.length >> 1];
  return { event: median(times.event), frame: median(times.frame), h: viewer.state().h, level: viewer.state().level };
}

async function main() {
  const session = await startBrowser();
  let status = 0;
  try {
    for (const [n, ratio] of SIZES) {
      const page = await openPage(session, `?seed=${SEED}`, viewportFor(n, ratio));
      await page.keyboard.press('6');
      await settle(page);
      const runs = [];
      for (let k = 0; k < RUNS; k++) runs.push(await page.evaluate(measure, ITERATIONS));
      if (runs.some((r) => r.level !== 6 || r.h !== Math.fround(0.41) && r.h !== Math.fround(0.4))) {
        throw new Error('the slider did not reach the viewer: ' + JSON.stringify(runs[0]));
      }
      const mid = (f) => runs.map(f).sort((a, b) => a - b)[runs.length >> 1];
      const ratioMs = mid((r) => r.event / r.frame);
      console.log(`H slider, level 6 at ${n} x ${n}: ${mid((r) => r.event).toFixed(2)} ms an event, ` +
                  `${mid((r) => r.frame).toFixed(2)} ms the page's frame; ratio ${ratioMs.toFixed(2)} ` +
                  `(runs ${runs.map((r) => (r.event / r.frame).toFixed(2)).join(' ')})`);
      const met = ratioMs <= TARGET;
      if (!met) status = 1;
      console.log(`target: an H slider event (synthesis, listeners, frame) at ${n} x ${n} at most ${TARGET} x ` +
                  `the page's level-6 frame, median of ${RUNS} runs: ${ratioMs.toFixed(2)}, ${met ? 'met' : 'MISSED'}`);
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
