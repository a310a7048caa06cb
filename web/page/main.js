// The page's start: lays it out, makes the WebGL context at its size, loads
// the viewer's runtime with the clock (or ?seed=N) as its seed, says in plain
// words why a start failed, and then starts the page's input, controls, link
// and readout, draws the first frame, and after it loads the features. (A
// page opened as a file never gets here: boot.js tells that case.)
import { viewer, attach, start as startViewer, announceStart } from './viewer.js';
import { startLayout, currentLayout, showText } from './layout.js';
import { makeContext } from './context.js';
import { startInput } from './input.js';
import { setEnabled, startControls } from './controls.js';
import { readAddress, startLink } from './link.js';
import { startReadout } from './readout.js';

// Features beside the viewer, not needed for its first frame: loaded after
// it, each exports init(viewer). The offline copy comes last, when the page
// is idle, so that it finds the others in the browser's cache.
const FEATURES = ['./experiment.js', './lesson.js', './download.js'];
const OFFLINE = './install.js';
let featuresReady = false;

const failed = document.getElementById('failed');
const loading = document.getElementById('loading');
const controls = document.getElementById('controls');
let started = false;

function showProblem(text) {
  showText();
  failed.textContent = failed.hidden ? text : failed.textContent + ' ' + text;
  failed.hidden = false;
}

// A start that cannot go on: the message where the picture would be and
// beside it, and every control off.
let cannotGoOn = false;
function cannotStart(text) {
  if (cannotGoOn) return;   // the runtime may report one failure more than once
  cannotGoOn = true;
  loading.textContent = text;
  loading.hidden = false;
  showProblem(text);
  setEnabled(false);
  document.getElementById('canvas').setAttribute('aria-label', 'the terrain viewer, which could not start');
}

// Stopped: the way to start again comes into sight and takes the focus,
// which would fall to the page's body from the disabled controls.
function whenStopped() {
  const box = document.getElementById('stopped');
  box.hidden = false;
  box.focus({ preventScroll: true });
  box.scrollIntoView({ block: 'center' });
}

function start() {
  attach(window.Module, (e) => {
    showProblem('The viewer failed: ' + e + '. Reloading the page starts it again.');
    throw e;
  });
  const request = readAddress(viewer, location.search);
  const seed = request.seed !== null ? request.seed : Math.floor(Date.now() / 1000);
  startViewer(seed);
  if (!viewer.hasWebGL()) {
    cannotStart(context && context.problem ? context.problem
      : 'This browser offers no WebGL, which the viewer draws with. Turn on hardware ' +
        'acceleration in its settings, or open the page in another browser.');
    return;
  }
  started = true;
  // The view a link asks for, at the laid-out size, drawn at once; then the
  // controls, which hear the state from announceStart.
  startLink(viewer, request, showProblem);
  // As a window mapped at its asked size and then resized: the handlers hear
  // both sizes, the drawing buffer has its laid-out one already.
  if (currentLayout().buffer !== viewer.windowSide()) viewer.reshape(currentLayout().buffer);
  viewer.drawNow();
  loading.hidden = true;
  showText();
  const input = startInput(viewer);
  startControls(viewer, input);
  startReadout(viewer);
  viewer.onStop(whenStopped);
  announceStart();
  viewer.afterFirstFrame(startFeatures);
}

function startFeatures() {
  const failedToLoad = (name) => (e) => {
    console.warn(`terrain-viewer: ${name} could not be loaded:`, e && e.message ? e.message : e);
  };
  Promise.all(FEATURES.map((name) => import(name).then((f) => f.init(viewer), failedToLoad(name))))
    .then(() => import(OFFLINE).then((f) => f.init(viewer), failedToLoad(OFFLINE)))
    .then(() => { featuresReady = true; });
}

// For tests and tools: what the page shows, never a way into the viewer.
window.terrainPage = {
  frames: () => viewer.frames(),
  stopped: () => viewer.stopped(),
  seed: () => viewer.seed(),
  state: () => (started && !viewer.stopped() ? viewer.state() : null),
  // Whether the features loaded after the first frame have started.
  ready: () => featuresReady,
};

setEnabled(false);
// A new size reaches the viewer as a window's resize does: through its reshape.
startLayout((side) => { if (started && !viewer.stopped()) viewer.reshape(side); });
const WASM = 'terrain-viewer.wasm';
const TEXT_WAIT_MS = 100;
const WASM_FAILED = 'The viewer\'s program, terrain-viewer.wasm, could not be loaded. Reload the page; if it ' +
  'still fails, the site is missing that file: build it again with ./run.sh --web.';
// The wasm as boot.js started compiling it; a host that serves it with
// another type than application/wasm (or a browser that ran no boot.js) gets
// it compiled from its bytes.
const compiled = (window.terrainWasm || Promise.reject(new Error('not started')))
  .catch(() => fetch(WASM, { credentials: 'same-origin' }).then((r) => {
    if (!r.ok) throw new Error(`${WASM}: HTTP ${r.status}`);
    return r.arrayBuffer();
  }).then((bytes) => WebAssembly.compile(bytes)));
compiled.catch(() => {});   // said when the loader asks for it
// The module once compiled: the loader, which runs right after this script,
// then instantiates it at once and the first frame is drawn in the same turn.
let compiledModule = null;
compiled.then((m) => { compiledModule = m; }, () => {});
// The runtime finds its settings in the global Module when its script runs.
window.Module = {
  noInitialRun: true,
  print(line) {
    console.log(line);
    controls.textContent += line + '\n';
  },
  printErr(line) { console.error(line); },
  onRuntimeInitialized: start,
  onAbort(what) {
    if (started) return;
    const text = String(what);
    cannotStart(/wasm|fetch|WebAssembly/i.test(text)
      ? WASM_FAILED
      : 'The viewer could not start (' + text + '). Reload the page to try again.');
  },
  // The loader's instantiation, from the module compiled above.
  instantiateWasm(imports, receive) {
    if (compiledModule) {
      const instance = new WebAssembly.Instance(compiledModule, imports);
      receive(instance, compiledModule);
      return instance.exports;
    }
    compiled.then((m) => WebAssembly.instantiate(m, imports).then((instance) => receive(instance, m)))
      .catch((e) => {
        console.error('terrain-viewer: the wasm:', e);
        cannotStart(WASM_FAILED);
      });
    return {};
  },
  requestFrame: () => viewer.redraw(),
  webglContext: () => (context && context.gl ? context : null),
};
// The loader is index.html's next script: a failed one says so in its turn, after this one.
document.querySelector('script[src="terrain-viewer.js"]').addEventListener('error', () => cannotStart(
  'The viewer\'s loader, terrain-viewer.js, could not be loaded. Reload the page; if it still fails, ' +
  'the site is missing that file: build it again with ./run.sh --web.'));
// While the wasm compiles and before its loader runs: the context, at the
// laid-out size.
const context = makeContext(document.getElementById('canvas'), currentLayout().buffer);
// The text waits for the first frame only as long as a first frame takes
// where the files are at hand: a slow network shows the page and "Loading"
// meanwhile.
setTimeout(showText, TEXT_WAIT_MS);
