// The "How it was made" panel: its markup, opening and closing, the synthesis
// step by step on the canvas with its controls and play, the words on what was
// measured, and keeping all of it with the terrain on screen.
import { el } from './dom.js';
import { drawStructurePlot, drawSpectrumPlot, drawHistogramPlot } from './lesson_plots.js';
import { sig, stepsTable, structureTable, spectrumTable, histogramTable, fillSteps, markStep, fillStructure,
         fillSpectrum, fillHistogram } from './lesson_tables.js';
import { buildCompare, setOpen as setCompareOpen, compareChanged, stopCompare } from './lesson_compare.js';
import { buildSpectrum, drawSpectrum, showFiner, showSpectrumEnsemble } from './lesson_power.js';
import { buildFiner, finerChanged, stopFiner } from './lesson_finer.js';
import { buildCreases, creasesChanged } from './lesson_creases.js';
import { buildFourier, fourierChanged, setMidpointRatio, stopFourier } from './lesson_fourier.js';

const PLAY_EVERY_MS = 1000;
const STATS_EVERY_MS = 100;   // while the H slider moves, the stats follow at most this often

let viewer = null;
let stats = null;        // the parsed JSON of the terrain shown
let statsText = '';      // that JSON as the wasm wrote it
let terrainKey = '';     // rng, level, h, mountain of that terrain
let step = 0;
let open = false;
let timer = 0;
let stopped = false;
let statsAt = -Infinity;   // performance.now() of the last stats read
let statsTimer = 0;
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

// The step's own numbers in a line under its buttons, as its words stand
// above them: with Forward at either edge of the window, one is on screen.
function stepNumbers(k) {
  if (k === 0) return 'Start: 4 corners at height 0';
  if (k <= stats.level) {
    const p = stats.passes[k - 1];
    return `Pass ${k}: ${p.count} offsets · spread ${round(p.spread)} · rms ${round(p.rms)}`;
  }
  const sh = stats.shaping;
  return `Cone: ${sh.count} offsets · spread ${sh.spread.replace(' x ', ' × ')} · rms ${round(sh.rms)}`;
}

// ---- the step shown ----

function showStep() {
  ui.label.textContent = stepLabel(step);
  ui.detail.textContent = stepDetail(step);
  ui.numbers.textContent = stepNumbers(step);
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
  if (!open) {
    viewer.setDisplay(null);
    viewer.draw();
    return;
  }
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

// Each figure before its table and words, as the plots measure the width they are laid out at.
function drawPlots() {
  drawStructurePlot(ui.structurePlot, ui.structureFigure, stats);
  fillStructure(ui.structureBody, stats);
  explainStructure();
  drawSpectrumPlot(ui.spectrumPlot, ui.spectrumFigure, stats);
  fillSpectrum(ui.spectrumBody, ui.spectrumCaption, stats);
  drawSpectrum(stats);
  drawHistogramPlot(ui.histogramPlot, ui.histogramFigure, stats);
  fillHistogram(ui.histogramBody, ui.histogramCaption, stats);
}

// ---- the measures of the worker: finer, the creases, the Fourier surface ----

function buildMeasures() {
  const panel = { stats: () => stats, drawCurrent };
  return {
    finer: buildFiner(viewer, { ...panel, measured: showFiner }),
    creases: buildCreases(viewer, { measured: (json) => {
      setMidpointRatio(json.ensemble.creaseRatio);
      showSpectrumEnsemble(json);
    } }),
    fourier: buildFourier(viewer, panel),
  };
}

// After the panel opened, a new terrain or a new view.
function measuresChanged() {
  if (!open || stopped) return;
  finerChanged(stats);
  creasesChanged(open);
  fourierChanged(open);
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
  ui.numbers = el('p', { id: 'lesson-numbers', class: 'hint', 'aria-hidden': 'true' });
  const compare = buildCompare(viewer, { readStats, drawCurrent,
                                         showTerrain: () => { pause(); if (open) go(lastStep()); } });
  ui.compareToggle = compare.toggle;
  // The comparison sits with the H slider, on the first screen.
  const toggleLine = el('p', { class: 'actions' });
  toggleLine.append(compare.toggle);
  document.getElementById('experiment-compare').replaceChildren(toggleLine, compare.section);
  const views = el('p', { class: 'actions' });
  ui.download = button('Download statistics (JSON)');
  ui.download.id = 'lesson-download';
  views.append(ui.download);
  const steps = stepsTable();
  ui.stepBody = steps.body;

  const rough = el('h3', { id: 'lesson-roughness' }, 'Roughness against H');
  const hurst = el('p', { id: 'lesson-hurst' }, 'This H is twice the Hurst exponent that most texts use ' +
    '(Hurst = H/2), so here S(r) ∝ r^H and the surface\'s fractal dimension is D = 3 − H/2.');
  const figures = el('div', { class: 'lesson-figures' });
  ui.structureFigure = el('div', { class: 'lesson-figure' });
  ui.structurePlot = el('div', { id: 'lesson-structure-plot', class: 'lesson-plot-box' });
  ui.spectrumFigure = el('div', { class: 'lesson-figure' });
  ui.spectrumPlot = el('div', { id: 'lesson-spectrum-plot', class: 'lesson-plot-box' });
  ui.structureFigure.append(el('p', { class: 'figure-title' }, 'Structure function S(r)'), ui.structurePlot);
  ui.spectrumFigure.append(el('p', { class: 'figure-title' }, 'Power spectrum P(k)'), ui.spectrumPlot);
  const spectra = buildSpectrum();
  figures.append(ui.structureFigure, ui.spectrumFigure, spectra.figure);
  ui.slope = el('p', { id: 'lesson-slope' });
  ui.dimension = el('p', { id: 'lesson-dimension' });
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

  // The step's words above its buttons and its numbers below them.
  const measures = buildMeasures();
  body.append(ui.label, ui.detail, group, ui.numbers, ui.motion, views, steps.t, rough, hurst, figures,
              ui.slope, spectra.plain, spectra.causes, ui.mountainNote, ui.dimension, structure.t, spectrum.t,
              spectra.table, measures.finer, heights,
              ui.histogramFigure, histogram.t, measures.creases, measures.fourier);
  section.append(body);
  section.hidden = false;

  ui.toggle.addEventListener('click', () => keepPlace(ui.toggle, () => (open ? leave() : enter())));
  ui.first.addEventListener('click', () => { pause(); go(0); });
  ui.back.addEventListener('click', () => { pause(); go(step - 1); });
  ui.forward.addEventListener('click', () => { pause(); go(step + 1); });
  ui.last.addEventListener('click', () => { pause(); go(lastStep()); });
  ui.play.addEventListener('click', () => (timer ? (pause(), showStep()) : play()));
  ui.download.addEventListener('click', downloadStats);
  // The same stream state as a landscape, as its short link with mountain=0
  // opens it: the lattice before the cone's pull, not new hills.
  ui.landscape.addEventListener('click', () => viewer.restore({ ...viewer.state(), mountain: 0 }));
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
  reserveDetail();
  statsAt = performance.now();   // from the end of the update: its own time never counts as rest
  return true;
}

// The step's words take the height of the longest step's, so that stepping
// never moves the buttons below them.
function reserveDetail() {
  if (!open || !stats) return;
  for (const [e, text] of [[ui.label, stepLabel], [ui.detail, stepDetail]]) {
    e.style.minHeight = '';
    let most = 0;
    for (let k = 0; k < stepCount(); k++) {
      e.textContent = text(k);
      most = Math.max(most, e.getBoundingClientRect().height);
    }
    e.textContent = text(Math.min(step, lastStep()));   // the old terrain's step may be past the new one's last
    e.style.minHeight = most + 'px';
  }
}

// A new terrain while the panel is open: its steps, shown from its last. While
// the H slider moves, at most every STATS_EVERY_MS; at once when it stops.
function follow(now) {
  clearTimeout(statsTimer);
  statsTimer = 0;
  if (!open || stopped) return;
  const moving = document.getElementById('h-slider').dataset.moving === 'true';
  const wait = statsAt + STATS_EVERY_MS - performance.now();
  if (moving && !now && wait > 0) {
    statsTimer = setTimeout(() => follow(true), wait);
    return;
  }
  if (refresh(viewer.state())) {
    pause();
    go(lastStep());
  }
}

// Runs change() and scrolls so that `target` (the control pressed) stays where
// it was on screen: below a narrow page's pinned canvas the open panel
// scrolls on its own (page.css), so the panel takes what it can and the
// window the rest.
function keepPlace(target, change) {
  const before = target.getBoundingClientRect().top;
  change();
  let moved = target.getBoundingClientRect().top - before;
  const panel = document.getElementById('panel');
  if (moved && panel.scrollHeight > panel.clientHeight) {
    const was = panel.scrollTop;
    panel.scrollTop = was + moved;
    moved -= panel.scrollTop - was;
  }
  if (Math.abs(moved) >= 1) window.scrollBy(0, moved);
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
  reserveDetail();
  measuresChanged();
}

function leave() {
  pause();
  open = false;
  ui.toggle.textContent = 'Show how it was made';
  ui.toggle.setAttribute('aria-expanded', 'false');
  ui.body.hidden = true;
  document.body.classList.remove('lesson-open');
  viewer.setDisplay(null);
  viewer.redraw();
}

export function init(v) {
  viewer = v;
  build(document.getElementById('lesson'));
  motionChanged();
  reducedMotion.addEventListener('change', motionChanged);
  viewer.onChange((s) => {
    if (stopped) return;
    if (open && keyOf(s) !== terrainKey) follow(false);
    compareChanged();
    measuresChanged();
  });
  document.getElementById('h-slider').addEventListener('change', () => follow(true));
  let plotWidthNow = 0;
  window.addEventListener('resize', () => {
    compareChanged();
    if (!open || !stats) return;
    const w = ui.structureFigure.clientWidth;
    if (w !== plotWidthNow) { plotWidthNow = w; drawPlots(); reserveDetail(); }
    measuresChanged();
  });
  // A link with compare=1 opens the lesson on the comparison, scrolled into view.
  if (new URLSearchParams(location.search).get('compare') === '1' && !stopped) {
    enter();
    setCompareOpen(true);
    document.getElementById('lesson-compare-grid').scrollIntoView({ block: 'nearest' });
  }
  viewer.onStop(() => {
    stopped = true;
    pause();
    clearTimeout(statsTimer);
    viewer.setDisplay(null);
    for (const b of [ui.toggle, ui.first, ui.back, ui.forward, ui.last, ui.play, ui.landscape]) b.disabled = true;
    stopCompare();
    stopFiner();
    stopFourier();
  });
}
