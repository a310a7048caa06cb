// The page's one way into the viewer: every call into the wasm goes through
// here, with the state read back after it, the random stream's state before
// the current terrain's synthesis, frames once per animation frame, and
// stopping once the viewer quits. Other modules listen; none calls the wasm.

let module = null;        // the emscripten Module, once started
let stopped = false;
let seed = 0;             // the clock seed the page started with, whole seconds
let rng = 0;              // the stream's state before the current terrain's synthesis
let frames = 0;
let frameRequested = false;
let frameId = 0;          // the animation frame asked for, while frameRequested
const firstFrameListeners = [];
let display = null;       // a feature's own display, or null for the viewer's
const changeListeners = [];
const stopListeners = [];
let failureHandler = (e) => { throw e; };

function readState() {
  const p = module._webReadout() >> 3;
  const v = module.HEAPF64.subarray(p, p + 10);
  return { level: v[0], h: v[1], mountain: v[2], coloured: v[3], azimuth: v[4], elevation: v[5],
           twist: v[6], zoom: v[7], lastX: v[8], lastY: v[9], seed, rng };
}

function changed() {
  const s = readState();
  for (const fn of changeListeners) fn(s);
}

function stop() {
  if (stopped) return;
  stopped = true;
  for (const fn of stopListeners) fn();
}

// Calls a wasm entry point; the viewer's quit ends in an exit, thrown as
// ExitStatus, after which nothing of it is called again.
function call(name, ...args) {
  if (stopped) return undefined;
  try {
    return module[name](...args);
  } catch (e) {
    if (e && e.name === 'ExitStatus') {
      stop();
      return undefined;
    }
    failureHandler(e);
    return undefined;
  }
}

// A call that may synthesize: the state before it is the new terrain's.
function command(name, code) {
  if (stopped) return;
  const before = module._webRandomState() >>> 0;
  call(name, code);
  if (stopped) return;
  if ((module._webRandomState() >>> 0) !== before) rng = before;
  changed();
}

function frame() {
  frameRequested = false;
  if (stopped) return;
  if (display) {
    try { display(); } catch (e) { failureHandler(e); }
  } else {
    call('_webDisplay');
  }
  frames++;
  if (frames === 1) {
    // For tools: when the first frame was drawn, not when it is next looked at.
    performance.mark('terrain-first-frame');
    for (const fn of firstFrameListeners.splice(0)) setTimeout(fn, 0);
  }
}

export const viewer = {
  get module() { return module; },
  heapU8: () => module.HEAPU8,
  heapF64: () => module.HEAPF64,
  state: () => readState(),
  stopped: () => stopped,
  frames: () => frames,
  seed: () => seed,
  onChange(fn) { changeListeners.push(fn); },
  onStop(fn) { stopListeners.push(fn); },
  key(code) { command('_webKey', code); },
  specialKey(code) { command('_webSpecialKey', code); },
  // Mouse buttons: 0 left, 1 middle, 2 right, 3 and 4 the wheel; up true for a release.
  button(b, up, x, y) {
    call('_webButton', b, up ? 1 : 0, x, y);
    if (!stopped) changed();
  },
  // The pointer at (x, y) drawing-buffer pixels; a motion event while a button is held.
  pointer(x, y) {
    call('_webPointer', x, y);
    if (!stopped) changed();
  },
  // Resizes the drawing buffer to side x side pixels, through the reshape handler.
  reshape(side) { call('_webReshape', side, side); },
  canvasSide: () => document.getElementById('canvas').width,
  // The shortest decimal that reads back as the float h, by the viewer's
  // own printer (the one the export and the lesson use).
  floatText(h) {
    const heap = module.HEAPU8;
    let text = '';
    for (let i = module._webFloatText(h); heap[i]; i++) text += String.fromCharCode(heap[i]);
    return text;
  },
  // The window's side as the viewer's reshape handler last heard it.
  windowSide: () => module._webWindowWidth(),
  // A linked view, checked by the caller: one synthesis from the stream's state v.rng.
  restore(v) {
    rng = v.rng >>> 0;
    call('_webRestore', rng, v.level, v.h, v.mountain, v.coloured, v.azimuth, v.elevation, v.twist,
         v.zoom, v.lastX, v.lastY);
    if (!stopped) changed();
  },
  redraw() {
    if (frameRequested || stopped) return;
    frameRequested = true;
    frameId = requestAnimationFrame(frame);
  },
  // The frame asked for, drawn now rather than at the next animation frame
  // (the start's first frame: the picture is then ready for that one).
  drawNow() {
    if (!frameRequested) return;
    cancelAnimationFrame(frameId);
    frame();
  },
  // `fn` runs once, in a task of its own after the first frame.
  afterFirstFrame(fn) {
    if (frames > 0) setTimeout(fn, 0);
    else firstFrameListeners.push(fn);
  },
  setDisplay(fn) { display = fn; },
  link: () => '',   // set by the link module
};

// Called by the boot once the runtime is there; `start` runs the program's main.
export function attach(m, startSeed, onFailure) {
  module = m;
  seed = startSeed >>> 0;
  rng = seed;
  failureHandler = onFailure;
}

export function announceStart() { changed(); }
