// The page's one way into the viewer: every call into the wasm goes through
// here, with the state read back after it (the settings, the camera and the
// terrain's origin, which the viewer records), frames once per animation
// frame, and stopping once the viewer quits. Other modules listen.

let module = null;        // the emscripten Module, once started
let stopped = false;
let frames = 0;
let frameRequested = false;
let frameId = 0;          // the animation frame asked for, while frameRequested
const firstFrameListeners = [];
let reachable = null;     // the H values the keys reach, once read
let display = null;       // a feature's own display, or null for the viewer's
const changeListeners = [];
const stopListeners = [];
let failureHandler = (e) => { throw e; };

function readState() {
  const p = module._webReadout() >> 3;
  const v = module.HEAPF64.subarray(p, p + 12);
  return { level: v[0], h: v[1], mountain: v[2], coloured: v[3], azimuth: v[4], elevation: v[5],
           twist: v[6], zoom: v[7], lastX: v[8], lastY: v[9], seed: v[10], rng: v[11] };
}

// The NUL-terminated text at p in the wasm's memory.
function cText(p) {
  const heap = module.HEAPU8;
  let end = p;
  while (heap[end] !== 0) end++;
  return new TextDecoder().decode(heap.subarray(p, end));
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

// A command, with the state read back after it.
function command(name, code) {
  call(name, code);
  if (!stopped) changed();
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
  state: () => readState(),
  stopped: () => stopped,
  // Whether the runtime found a WebGL context to draw with.
  hasWebGL: () => Boolean(module && module.webgl),
  frames: () => frames,
  seed: () => readState().seed,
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
  // The window's side as the viewer's reshape handler last heard it.
  windowSide: () => module._webWindowWidth(),
  // A linked view, checked by the caller: one synthesis from the stream's state v.rng.
  restore(v) {
    call('_webRestore', v.rng >>> 0, v.level, v.h, v.mountain, v.coloured, v.azimuth, v.elevation, v.twist,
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
  // An address's query read by the viewer's link grammar: { status: 0, request }
  // for a link, { status: -1, problem } for one refused, { status: 1 } for none.
  parseLink(search) {
    const bytes = new TextEncoder().encode(search);
    const p = module._webLinkBuffer();
    if (bytes.length < module._webLinkCapacity()) module.HEAPU8.set(bytes, p);
    const status = module._webParseLink(bytes.length);
    if (status !== 0) return { status, problem: cText(module._webLinkError()) };
    const q = module._webLinkRequest() >> 3;
    const v = module.HEAPF64.subarray(q, q + 15);
    return { status, request: { seed: v[0], shortForm: v[1], rng: v[2], level: v[3], h: v[4], mountain: v[5],
      coloured: v[6], hasView: v[7], azimuth: v[8], elevation: v[9], twist: v[10], zoom: v[11],
      hasPointer: v[12], lastX: v[13], lastY: v[14], keys: cText(module._webLinkKeys()) } };
  },
  // Whether the viewer takes the H step delta (+-0.2) from the float h, by its own rule.
  hStepAccepted: (h, delta) => module._webHStepAccepted(h, delta) === 1,
  // The shortest decimal that reads back as the float h, by the viewer's
  // own printer (the one the export, the lesson and links use).
  floatText: (h) => cText(module._webFloatText(h)),
  // The H a link may carry that is nearest h, by the grammar's own rule (NaN if none within half a step).
  nearestH: (h) => module._webNearestH(h),
  // The H values the keys reach from the start's, ascending (read once: they never change).
  reachableH() {
    if (!reachable) {
      reachable = [];
      for (let k = 0, h; (h = module._webReachableH(k)) !== 0; k++) reachable.push(h);
    }
    return reachable;
  },
  // The lesson's JSON of the terrain on screen, or of its stream state at another H.
  lessonStats(h = readState().h) { return cText(call('_webLessonStats', h)); },
  // The steps of the terrain on screen's synthesis: its start, passes and cone.
  lessonStepCount: () => module._webLessonStepCount(),
  // Chooses step k (0..lessonStepCount()-1) of the synthesis at H h for lessonDraw.
  lessonStep(k, h = readState().h) { call('_webLessonStep', h, k); },
  // Draws the chosen step now, as the viewer draws its frames.
  lessonDraw() { call('_webLessonDisplay'); },
  // Draws the viewer's own frame now.
  draw() { call('_webDisplay'); },
  // The short link's query of a state as readState gives it.
  linkOf(s) {
    return cText(module._webFormatLink(s.seed >>> 0, s.rng >>> 0, s.level, s.h, s.mountain, s.coloured,
                                       s.azimuth, s.elevation, s.twist, s.zoom, s.lastX, s.lastY));
  },
};

// Called by the boot once the runtime is there.
export function attach(m, onFailure) {
  module = m;
  failureHandler = onFailure;
}

// Runs the viewer's main with the clock reading `startSeed` (whole seconds).
export function start(startSeed) {
  module._webStartSeed(startSeed >>> 0);
  module.callMain([]);
}

export function announceStart() { changed(); }
