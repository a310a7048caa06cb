// The page's start: lays it out, loads the viewer's runtime with the clock
// (or ?seed=N) as its seed, says in plain words why a start failed, and then
// starts the page's input, controls, link, readout and features. (A page
// opened as a file never gets here: file-check.js tells that case.)
import { viewer, attach, start as startViewer, announceStart } from './viewer.js';
import { startLayout, currentLayout } from './layout.js';
import { startInput } from './input.js';
import { setEnabled, startControls } from './controls.js';
import { readAddress, startLink } from './link.js';
import { startReadout } from './readout.js';
import * as lesson from './lesson.js';
import * as install from './install.js';
import * as download from './download.js';

// Features beside the viewer: each exports init(viewer), called once it runs.
const FEATURES = [install, lesson, download];

const failed = document.getElementById('failed');
const loading = document.getElementById('loading');
const controls = document.getElementById('controls');
let started = false;

function showProblem(text) {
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
  if (!window.Module.webgl) {
    cannotStart('This browser offers no WebGL, which the viewer draws with. Turn on hardware ' +
                'acceleration in its settings, or open the page in another browser.');
    return;
  }
  started = true;
  loading.hidden = true;
  const input = startInput(viewer);
  startControls(viewer, input);
  startLink(viewer, request, showProblem);
  startReadout(viewer);
  if (currentLayout().buffer !== viewer.canvasSide()) viewer.reshape(currentLayout().buffer);
  viewer.onStop(whenStopped);
  announceStart();
  for (const f of FEATURES) f.init(viewer);
}

// For tests and tools: what the page shows, never a way into the viewer.
window.terrainPage = {
  frames: () => viewer.frames(),
  stopped: () => viewer.stopped(),
  seed: () => viewer.seed(),
  state: () => (started && !viewer.stopped() ? viewer.state() : null),
};

setEnabled(false);
// A new size reaches the viewer as a window's resize does: through its reshape.
startLayout((side) => { if (started && !viewer.stopped()) viewer.reshape(side); });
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
      ? 'The viewer\'s program, terrain-viewer.wasm, could not be loaded. Reload the page; if it ' +
        'still fails, the site is missing that file: build it again with ./run.sh --web.'
      : 'The viewer could not start (' + text + '). Reload the page to try again.');
  },
  requestFrame: () => viewer.redraw(),
};
const script = document.createElement('script');
script.src = 'terrain-viewer.js';
script.onerror = () => cannotStart('The viewer\'s loader, terrain-viewer.js, could not be loaded. ' +
  'Reload the page; if it still fails, the site is missing that file: build it again with ./run.sh --web.');
document.body.appendChild(script);
