// The page's one way into the viewer: every call into the wasm goes through
// here, with the state read back after it (the settings, the camera and the
// terrain's origin, which the viewer records), frames once per animation
// frame, and stopping once the viewer quits. Other modules listen.

import { KEY, LINK_CAPACITY, LINK_REQUEST, STATE, SPECIAL_KEY } from './contract.js';

let module = null;        // the emscripten Module, once started
let stopped = false;
let frames = 0;
let frameRequested = false;
let frameId = 0;          // the animation frame asked for, while frameRequested
const firstFrameListeners = [];
let display = null;       // a feature's own display, or null for the viewer's
let lastState = null;     // the state last read, kept once the viewer has stopped
const changeListeners = [];
const stopListeners = [];
let failureHandler = (e) => { throw e; };

function stop() {
  if (stopped) return;
  stopped = true;
  for (const fn of stopListeners) fn();
}

// Every call into the wasm: entry `name` (its export, such as '_webDraw')
// with args. Once the viewer has stopped nothing is called and the answer is
// undefined. The viewer's quit ends in an exit, thrown as ExitStatus, which
// stops it; any other throw, and an answer equal to `refused` (the entry's
// answer to a value out of range, with reason() saying why), go to the failure handler.
function call(name, args = [], refused = undefined, reason = () => '') {
  if (stopped) return undefined;
  let result;
  try {
    result = module[name](...args);
  } catch (e) {
    if (e && e.name === 'ExitStatus') {
      stop();
      return undefined;
    }
    failureHandler(e);
    return undefined;
  }
  if (refused !== undefined && (Number.isNaN(refused) ? Number.isNaN(result) : result === refused)) {
    const why = reason();
    failureHandler(new RangeError(`${name.slice(1)}(${args.join(', ')}) was refused${why ? ': ' + why : ''}`));
    return undefined;
  }
  return result;
}

// The NUL-terminated text at p in the wasm's memory; '' for none (null, or no call made).
function cText(p) {
  if (!p) return '';
  const heap = module.HEAPU8;
  let end = p;
  while (heap[end] !== 0) end++;
  return new TextDecoder().decode(heap.subarray(p, end));
}

// The record at p whose layout (contract.js) gives each field's byte offset: every field a double.
function record(layout, p) {
  const out = {};
  for (const [name, at] of Object.entries(layout)) out[name] = module.HEAPF64[(p + at) >> 3];
  return out;
}

function readState() {
  const p = call('_webState');
  if (p) lastState = record(STATE, p);
  return lastState;
}

function changed() {
  const s = readState();
  for (const fn of changeListeners) fn(s);
}

// A key by its code (undefined: a key the viewer does not take, a failure), with the state read back after it.
function command(name, code, key) {
  if (stopped) return;
  if (code === undefined) {
    failureHandler(new RangeError(`the key ${JSON.stringify(key)} is none the viewer takes`));
    return;
  }
  call(name, [code], -1);
  if (!stopped) changed();
}

function frame() {
  frameRequested = false;
  if (stopped) return;
  if (display) {
    try { display(); } catch (e) { failureHandler(e); }
  } else {
    call('_webDraw');
  }
  frames++;
  if (frames === 1) {
    // For tools: when the first frame was drawn, not when it is next looked at.
    performance.mark('terrain-first-frame');
    for (const fn of firstFrameListeners.splice(0)) setTimeout(fn, 0);
  }
}

// Why the last link, restore or short link was refused, by the viewer's grammar.
const linkError = () => cText(call('_webLinkError'));

// The keys by KeyboardEvent.key ('c', '6', 'ArrowUp'): those the viewer takes, or undefined.
const keyCode = (name) => (Object.hasOwn(KEY, name) ? KEY[name] : undefined);
const specialCode = (name) => (Object.hasOwn(SPECIAL_KEY, name) ? SPECIAL_KEY[name] : undefined);

export const viewer = {
  state: () => readState(),
  stopped: () => stopped,
  // Whether the runtime found a WebGL context to draw with.
  hasWebGL: () => Boolean(module && module.webgl),
  frames: () => frames,
  seed: () => readState().seed,
  onChange(fn) { changeListeners.push(fn); },
  onStop(fn) { stopListeners.push(fn); },
  // A command key by its KeyboardEvent.key, one of contract.js's KEY ('1'..'6', 'c', 'C', 'm', 'M', 'q', 'Q').
  key(name) { command('_webKey', keyCode(name), name); },
  // A special key by its KeyboardEvent.key, one of contract.js's SPECIAL_KEY ('ArrowUp', 'ArrowDown').
  // An H step the page refuses (past 0.2 or 1.8 from a hundredth the slider set,
  // which the viewer's own rule would take) changes nothing, as a refused step.
  specialKey(name) {
    const delta = { ArrowUp: 0.2, ArrowDown: -0.2 }[name];
    if (delta !== undefined && !stopped && !viewer.hStepAccepted(readState().h, delta)) return;
    command('_webSpecialKey', specialCode(name), name);
  },
  // Mouse buttons: 0 left, 1 middle, 2 right, 3 and 4 the wheel; up true for a release.
  button(b, up, x, y) {
    call('_webButton', [b, up ? 1 : 0, x, y], -1);
    if (!stopped) changed();
  },
  // The pointer at (x, y) drawing-buffer pixels; a motion event while a button is held.
  pointer(x, y) {
    call('_webPointer', [x, y], -1);
    if (!stopped) changed();
  },
  // Resizes the drawing buffer to side x side pixels, through the reshape handler.
  reshape(side) { call('_webReshape', [side, side], -1); },
  // The window's side as the viewer's reshape handler last heard it.
  windowSide: () => call('_webWindowSide'),
  // A linked view (values a short link may hold; others are a failure): one
  // synthesis from the stream's state v.rng.
  restore(v) {
    call('_webRestore', [v.rng >>> 0, v.level, v.h, v.mountain, v.coloured, v.azimuth, v.elevation, v.twist,
                         v.zoom, v.lastX, v.lastY], -1, linkError);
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
  // for a link, { status: -1, problem } for one refused, { status: 1 } for none;
  // undefined once the viewer has stopped.
  parseLink(search) {
    const bytes = new TextEncoder().encode(search);
    if (bytes.length < LINK_CAPACITY) module.HEAPU8.set(bytes, call('_webLinkBuffer'));
    const status = call('_webParseLink', [bytes.length]);
    if (status === undefined) return undefined;
    if (status !== 0) return { status, problem: linkError() };
    return { status, request: { ...record(LINK_REQUEST, call('_webLinkRequest')), keys: cText(call('_webLinkKeys')) } };
  },
  // Whether the viewer takes the H step delta (+-0.2) from the float h, by its own rule.
  hStepAccepted: (h, delta) => call('_webHStepAccepted', [h, delta], -1) === 1,
  // The shortest decimal that reads back as the float h, by the viewer's
  // own printer (the one the export, the lesson and links use).
  floatText: (h) => cText(call('_webFloatText', [h], 0)),
  // The H a link may carry that is nearest h, by the grammar's own rule (NaN if none within half a step).
  nearestH: (h) => call('_webNearestH', [h]),
  // The lesson's JSON of the terrain on screen, or of its stream state at another H the keys reach.
  lessonStats(h = readState().h) { return cText(call('_webLessonStats', [h], 0)); },
  // The steps of the terrain on screen's synthesis: its start, passes and cone.
  lessonStepCount: () => call('_webLessonStepCount'),
  // Chooses step k (0..lessonStepCount()-1) of the synthesis at H h for lessonDraw.
  lessonStep(k, h = readState().h) { call('_webLessonStep', [h, k], -1); },
  // The lesson's Fourier surface of the terrain on screen's stream state at H h,
  // chosen for lessonDraw as lessonStep chooses a step.
  lessonFourier(h = readState().h) { call('_webLessonFourier', [h], -1); },
  // Draws the chosen step now, as the viewer draws its frames.
  lessonDraw() { call('_webLessonDraw'); },
  // Draws the viewer's own frame now.
  draw() { call('_webDraw'); },
  // The short link's query of a state as readState gives it.
  linkOf(s) {
    return cText(call('_webLinkOf', [s.seed >>> 0, s.rng >>> 0, s.level, s.h, s.mountain, s.coloured,
                                         s.azimuth, s.elevation, s.twist, s.zoom, s.lastX, s.lastY], 0, linkError));
  },
};

// Called by the boot once the runtime is there.
export function attach(m, onFailure) {
  module = m;
  failureHandler = onFailure;
}

// Runs the viewer's main with the clock reading `startSeed` (whole seconds).
export function start(startSeed) {
  call('_webStartSeed', [startSeed >>> 0]);
  call('callMain', [[]]);
}

export function announceStart() { changed(); }
