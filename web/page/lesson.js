// The "How it was made" panel: its markup, opening and closing, the synthesis
// step by step on the canvas with its controls and play, the words on what was
// measured, and keeping all of it with the terrain on screen.
import { el } from './dom.js';
import { drawStructurePlot, drawSpectrumPlot, drawHistogramPlot } from './lesson_plots.js';
import { sig, stepsTable, structureTable, spectrumTable, histogramTable, fillSteps, markStep, fillStructure,
         fillSpectrum, fillHistogram } from './lesson_tables.js';
import { buildCompare, setOpen as setCompareOpen, isOpen as compareOpen, compareChanged,
         stopCompare } from './lesson_compare.js';

const PLAY_EVERY_MS = 1000;

let viewer = null;
let stats = null;        // the parsed JSON of the terrain shown
let statsText = '';      // that JSON as the wasm wrote it
let terrainKey = '';     // rng, level, h, mountain of that terrain
let step = 0;
let open = false;
let timer = 0;
let stopped = false;
const reducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)');
const ui = {};

let steps = 0;            // the synthesis's steps of that terrain, by the viewer's count
function stepCount() { return steps; }
function lastStep() { return stepCount() - 1; }
const round = (x) => sig(x, 3);

// The JSON of the terrain on screen at H h (its own by default), as the command line prints it.
const readStats = (h) => JSON.parse(viewer.lessonStats(h));

function stepName(k) {
  if (k === 0) return 'the start: four corners at height 0';
  if (k <= stats.level) return `after pass ${k}`;
  return 'after the pull onto the cone';
}

function stepLabel(k) {
  const live = k === lastStep() ? ' (the terrain on screen)' : '';
  return `Step ${k + 1} of ${stepCount()}: ${stepName(k)}${live}`;
}

function stepDetail(k) {
  if (k === 0) return 'One cell; every pass below halves the cells and nudges each new vertex.';
  if (k <= stats.level) {
    const p = stats.passes[k - 1];
    return `Pass ${k}: ${p.count} new vertices, each its neighbours' average plus a Gaussian offset of ` +
      `spread ${round(p.spread)}; the offsets drawn have rms ${round(p.rms)}.`;
  }
  const sh = stats.shaping;
  return `The cone: height ${sh.cone} at the centre, 0 from radius 1 out. Each of the ${sh.count} vertices ` +
    `moves to the cone plus a Gaussian error of spread ${sh.spread.replace(' x ', ' × ')}; ` +
    `they end with rms ${round(sh.rms)} from the cone.`;
}

// ---- the step shown ----

function showStep() {
  ui.label.textContent = stepLabel(step);
  ui.detail.textContent = stepDetail(step);
  markStep(ui.stepBody, step);
  const focused = document.activeElement;
  const atStart = step === 0, atEnd = step === lastStep();
  ui.first.disabled = stopped || atStart;
  ui.back.disabled = stopped || atStart;
  ui.forward.disabled = stopped || atEnd;
  ui.last.disabled = stopped || atEnd;
  ui.play.disabled = stopped || reducedMotion.matches;
  // A button that the step just disabled hands the keyboard focus on.
  if (focused && focused.disabled && focused.closest('#lesson')) {
    const next = [ui.back, ui.forward, ui.toggle].find((b) => !b.disabled);
    if (next) next.focus();
  }
  if (!open || stopped) return;
  chooseDisplay();
  viewer.redraw();
}

// The step shown into the lesson's buffer and the page's display set to draw it.
function chooseDisplay() {
  if (step === lastStep()) {
    viewer.setDisplay(null);
  } else {
    viewer.lessonStep(step);
    viewer.setDisplay(() => viewer.lessonDraw());
  }
}

// The picture of the step shown, drawn at once (after the comparison borrowed the canvas).
function drawCurrent() {
  chooseDisplay();
  if (step === lastStep()) viewer.draw();
  else viewer.lessonDraw();
}

function go(k) {
  step = Math.max(0, Math.min(lastStep(), k));
  showStep();
}

function pause() {
  if (timer) clearInterval(timer);
  timer = 0;
  ui.play.textContent = 'Play';
  ui.play.setAttribute('aria-pressed', 'false');
}

function play() {
  if (reducedMotion.matches || stopped) return;
  if (step === lastStep()) go(0);
  ui.play.textContent = 'Pause';
  ui.play.setAttribute('aria-pressed', 'true');
  timer = setInterval(() => {
    go(step + 1);
    if (step === lastStep()) {
      pause();
      showStep();
    }
  }, PLAY_EVERY_MS);
  showStep();
}

// ---- roughness against H, and the heights ----

function explainStructure() {
  const h = stats.h;
  const rMax = stats.structure[stats.structure.length - 1].lag;
  const r = `r = 1…${rMax}`;
  ui.mountainNote.hidden = !stats.mountain;
  if (stats.slope === null) {
    ui.slope.textContent = `At level 1 there is one lag only (r = 1), so no slope to fit; the spread rule ` +
      `gives ${round(h)}. Choose level 2 or more.`;
    ui.dimension.textContent = `The spread rule's fractal dimension: D = 3 − H/2 = ${round(3 - h / 2)}.`;
    return;
  }
  const m = stats.slope;
  let why;
  if (stats.mountain) {
    why = 'Here the cone is measured too (see below).';
  } else if (m < h) {
    why = `Measured below H: one ${2 ** stats.level + 1}-point grid with its corners held at 0 cannot let its ` +
      'widest lags grow freely, and the first passes drew only a handful of offsets.';
  } else {
    why = 'Measured above H: the creases midpoint displacement leaves along the early passes\' lines and ' +
      'the few lags of one finite grid move the fit; a single terrain varies by about ±0.1.';
  }
  ui.slope.textContent = `Slope of log S against log r: measured ${round(m)} over ${r}; the spread rule ` +
    `gives ${round(h)} (S(r) ∝ r^H, as each pass's spread shrinks ` +
    `by 0.5^(H/2) while the lag halves). ${why}`;
  ui.dimension.textContent = `Fractal dimension of the surface: D = 3 − slope/2 = ${round(3 - m / 2)} ` +
    `measured, against 3 − H/2 = ${round(3 - h / 2)} from the spread rule.`;
}

function explainSpectrum() {
  const pts = stats.spectrum;
  const want = -(stats.h + 2);
  if (stats.spectrumSlope === null) {
    ui.spectrumText.textContent = 'At level 1 the 2 × 2 lattice has one ring only (k = 1): no slope to fit. ' +
      `The rule gives ${round(want)}.`;
    return;
  }
  const m = stats.spectrumSlope;
  let why;
  if (stats.mountain) why = 'Here the cone is measured too (see below).';
  else if (Math.abs(m - want) < 0.15) why = 'They agree within what one terrain varies by.';
  else if (m > want) {
    why = 'Flatter than the rule: the grid does not wrap around at its edges, and the jump from one edge to ' +
      'the other adds power falling only as k^−2 to every ring.';
  } else {
    why = 'Steeper than the rule: the few offsets of the first passes fill the lowest rings, and a single ' +
      'terrain varies by about ±0.3.';
  }
  ui.spectrumText.textContent = `Slope of log P against log k: measured ${round(m)} over k = 1…${pts.length}; ` +
    `the spread rule gives −(H + 2) = ${round(want)}, since S(r) ∝ r^H on a surface means P(k) ∝ k^−(H+2). ${why}`;
}

// Each figure before its table and words, as the plots measure the width they are laid out at.
function drawPlots() {
  drawStructurePlot(ui.structurePlot, ui.structureFigure, stats);
  fillStructure(ui.structureBody, stats);
  explainStructure();
  drawSpectrumPlot(ui.spectrumPlot, ui.spectrumFigure, stats);
  fillSpectrum(ui.spectrumBody, ui.spectrumCaption, stats);
  explainSpectrum();
  drawHistogramPlot(ui.histogramPlot, ui.histogramFigure, stats);
  fillHistogram(ui.histogramBody, ui.histogramCaption, stats);
}

// ---- the statistics as a file ----

function downloadName() {
  const s = viewer.state();
  return `terrain-seed${s.seed}-L${s.level}-H${viewer.floatText(s.h)}-${s.mountain ? 'mountain' : 'landscape'}-stats.json`;
}

// The file is what `terrain-export --link <the page's link> --stats` prints.
function downloadStats() {
  const url = URL.createObjectURL(new Blob([statsText + '\n'], { type: 'application/json' }));
  const a = el('a', { href: url, download: downloadName() });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// ---- the panel ----

function build(section) {
  const button = (text, cls = 'cmd') => el('button', { type: 'button', class: cls }, text);
  section.replaceChildren();
  section.append(el('h2', { id: 'lesson-title' }, 'How it was made'));
  section.append(el('p', {}, 'The terrain on screen, replayed from the same random numbers: pass by pass ' +
    'on the canvas, then how rough it came out against what H asked for.'));
  ui.toggle = button('Show how it was made');
  ui.toggle.id = 'lesson-toggle';
  ui.toggle.setAttribute('aria-expanded', 'false');
  ui.toggle.setAttribute('aria-controls', 'lesson-body');
  section.append(el('p', { class: 'actions' }));
  section.lastChild.append(ui.toggle);

  const body = el('div', { id: 'lesson-body' });
  body.hidden = true;
  ui.body = body;
  const group = el('div', { class: 'group', role: 'group', 'aria-label': 'Steps of the synthesis' });
  ui.first = button('First');
  ui.back = button('Back');
  ui.forward = button('Forward');
  ui.last = button('Last');
  ui.play = button('Play');
  ui.play.setAttribute('aria-pressed', 'false');
  for (const [b, id] of [[ui.first, 'first'], [ui.back, 'back'], [ui.forward, 'forward'], [ui.last, 'last'],
                         [ui.play, 'play']]) {
    b.id = 'lesson-' + id;
    group.append(b);
  }
  ui.motion = el('p', { class: 'hint', id: 'lesson-motion' },
    'Play is off: this system asks for reduced motion. Step with Forward and Back.');
  ui.label = el('p', { id: 'lesson-step', 'aria-live': 'polite' });
  ui.detail = el('p', { id: 'lesson-detail' });
  const compare = buildCompare(viewer, { readStats, drawCurrent,
                                         showTerrain: () => { pause(); go(lastStep()); } });
  ui.compareToggle = compare.toggle;
  const views = el('p', { class: 'actions' });
  ui.download = button('Download statistics (JSON)');
  ui.download.id = 'lesson-download';
  views.append(compare.toggle, ui.download);
  const steps = stepsTable();
  ui.stepBody = steps.body;

  const rough = el('h3', { id: 'lesson-roughness' }, 'Roughness against H');
  const figures = el('div', { class: 'lesson-figures' });
  ui.structureFigure = el('div', { class: 'lesson-figure' });
  ui.structurePlot = el('div', { id: 'lesson-structure-plot', class: 'lesson-plot-box' });
  ui.spectrumFigure = el('div', { class: 'lesson-figure' });
  ui.spectrumPlot = el('div', { id: 'lesson-spectrum-plot', class: 'lesson-plot-box' });
  ui.structureFigure.append(el('p', { class: 'figure-title' }, 'Structure function S(r)'), ui.structurePlot);
  ui.spectrumFigure.append(el('p', { class: 'figure-title' }, 'Power spectrum P(k)'), ui.spectrumPlot);
  figures.append(ui.structureFigure, ui.spectrumFigure);
  ui.slope = el('p', { id: 'lesson-slope' });
  ui.dimension = el('p', { id: 'lesson-dimension' });
  ui.spectrumText = el('p', { id: 'lesson-spectrum-slope' });
  ui.mountainNote = el('div', { id: 'lesson-mountain', class: 'lesson-note' });
  ui.mountainNote.append(el('p', {}, 'In mountain mode the cone\'s steady rise adds to every height difference, ' +
    'and the pull onto it leaves each vertex the cone plus an error of its own. So the slopes here measure ' +
    'the cone and those errors as much as H.'));
  ui.landscape = button('Measure it as a landscape');
  ui.landscape.id = 'lesson-landscape';
  ui.mountainNote.append(el('p', { class: 'actions' }));
  ui.mountainNote.lastChild.append(ui.landscape);
  const structure = structureTable();
  ui.structureBody = structure.body;
  const spectrum = spectrumTable();
  ui.spectrumBody = spectrum.body;
  ui.spectrumCaption = spectrum.cap;

  const heights = el('h3', { id: 'lesson-heights' }, 'Heights');
  ui.histogramFigure = el('div', { class: 'lesson-figure' });
  ui.histogramPlot = el('div', { id: 'lesson-histogram-plot', class: 'lesson-plot-box' });
  ui.histogramFigure.append(ui.histogramPlot);
  const histogram = histogramTable();
  ui.histogramBody = histogram.body;
  ui.histogramCaption = histogram.cap;

  body.append(group, ui.motion, ui.label, ui.detail, views, compare.section, steps.t, rough, figures,
              ui.slope, ui.spectrumText, ui.mountainNote, ui.dimension, structure.t, spectrum.t, heights,
              ui.histogramFigure, histogram.t);
  section.append(body);
  section.hidden = false;

  ui.toggle.addEventListener('click', () => (open ? leave() : enter()));
  ui.first.addEventListener('click', () => { pause(); go(0); });
  ui.back.addEventListener('click', () => { pause(); go(step - 1); });
  ui.forward.addEventListener('click', () => { pause(); go(step + 1); });
  ui.last.addEventListener('click', () => { pause(); go(lastStep()); });
  ui.play.addEventListener('click', () => (timer ? (pause(), showStep()) : play()));
  ui.download.addEventListener('click', downloadStats);
  // The viewer's own m key: a new synthesis, as the desktop makes one.
  ui.landscape.addEventListener('click', () => viewer.key('m'));
}

function motionChanged() {
  ui.motion.hidden = !reducedMotion.matches;
  if (reducedMotion.matches) pause();
  if (stats) showStep();
}

function keyOf(s) { return `${s.rng >>> 0} ${s.level} ${s.h} ${s.mountain}`; }

// Reads the stats of the terrain on screen when it is another than the one shown.
function refresh(s) {
  const key = keyOf(s);
  if (key === terrainKey) return false;
  terrainKey = key;
  statsText = viewer.lessonStats();
  stats = JSON.parse(statsText);
  steps = viewer.lessonStepCount();
  fillSteps(ui.stepBody, stats, stepCount());
  drawPlots();
  return true;
}

function enter() {
  if (stopped) return;
  open = true;
  refresh(viewer.state());
  ui.toggle.textContent = 'Hide how it was made';
  ui.toggle.setAttribute('aria-expanded', 'true');
  ui.body.hidden = false;
  document.body.classList.add('lesson-open');
  drawPlots();   // at the width the open panel has
  go(0);
}

function leave() {
  pause();
  open = false;
  ui.toggle.textContent = 'Show how it was made';
  ui.toggle.setAttribute('aria-expanded', 'false');
  ui.body.hidden = true;
  document.body.classList.remove('lesson-open');
  if (compareOpen()) setCompareOpen(false);
  viewer.setDisplay(null);
  viewer.redraw();
}

export function init(v) {
  viewer = v;
  build(document.getElementById('lesson'));
  motionChanged();
  reducedMotion.addEventListener('change', motionChanged);
  viewer.onChange((s) => {
    if (!open || stopped) return;
    // A new terrain while the panel is open: its steps, shown from its last.
    if (refresh(s)) {
      pause();
      go(lastStep());
    }
    compareChanged();
  });
  let plotWidthNow = 0;
  window.addEventListener('resize', () => {
    if (!open || !stats) return;
    const w = ui.structureFigure.clientWidth;
    if (w !== plotWidthNow) { plotWidthNow = w; drawPlots(); }
    compareChanged();
  });
  // A link with compare=1 opens the lesson on the comparison.
  if (new URLSearchParams(location.search).get('compare') === '1' && !stopped) {
    enter();
    setCompareOpen(true);
  }
  viewer.onStop(() => {
    stopped = true;
    pause();
    viewer.setDisplay(null);
    for (const b of [ui.toggle, ui.first, ui.back, ui.forward, ui.last, ui.play, ui.landscape]) b.disabled = true;
    stopCompare();
  });
}
