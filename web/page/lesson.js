// The "How it was made" panel: the current terrain's synthesis step by step on
// the canvas (drawn by the wasm as the viewer draws), each pass's spread, count
// and rms, S(r) on log-log axes against r^H, and a histogram of the heights.
// Every number comes from the wasm's JSON, the text the command line prints.
import { el } from './dom.js';

const SVG = 'http://www.w3.org/2000/svg';
const PLAY_EVERY_MS = 1000;

let viewer = null;
let stats = null;        // the parsed JSON of the terrain shown
let terrainKey = '';     // rng, level, h, mountain of that terrain
let step = 0;
let open = false;
let timer = 0;
let stopped = false;
const reducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)');
const ui = {};

function svgEl(tag, attrs = {}, text) {
  const e = document.createElementNS(SVG, tag);
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, String(v));
  if (text !== undefined) e.textContent = text;
  return e;
}

// A plot of W x H px whose SVG covers only the area inside the margins (left
// L, right R, top T, bottom B), in the same coordinates, so that the labels
// in the margins lie on the page, not on the drawing; axis ticks may reach
// into the margins.
function plotArea(W, H, L, R, T, B, titleId) {
  const svg = svgEl('svg', { viewBox: `${L} ${T} ${W - L - R} ${H - T - B}`, width: W - L - R,
                             height: H - T - B, role: 'img', 'aria-labelledby': titleId, class: 'lesson-plot' });
  svg.style.left = L + 'px';
  svg.style.top = T + 'px';
  return svg;
}

function sizePlot(box, W, H) {
  box.style.width = W + 'px';
  box.style.height = H + 'px';
}

// A plot's label as page text over the SVG at its (x, y) baseline point, so
// that it is styled and read like the page's other text: anchor 'start',
// 'middle' or 'end'; `upright` turns it to run up the y axis.
function plotLabel(x, y, anchor, text, upright = false) {
  const span = el('span', { class: 'plot-label', 'aria-hidden': 'true' }, text);
  span.style.left = x + 'px';
  span.style.top = y + 'px';
  const shift = { start: '0', middle: '-50%', end: '-100%' }[anchor];
  span.style.transform = upright ? 'translate(-50%, -50%) rotate(-90deg)'
                                 : `translate(${shift}, -80%)`;
  return span;
}

function stepCount() { return stats.level + 1 + (stats.mountain ? 1 : 0); }
function lastStep() { return stepCount() - 1; }
const round = (x, digits = 3) => Number(x.toPrecision(digits)).toString();
const fixed2 = (x) => x.toFixed(2);

// The JSON of formatStatsJson for the terrain on screen, through the wasm.
function readStats(s) {
  const ptr = viewer.module._webLessonStats(s.seed >>> 0, s.rng >>> 0, s.level, s.h, s.mountain);
  const heap = viewer.heapU8();
  let end = ptr;
  while (heap[end] !== 0) end++;
  return JSON.parse(new TextDecoder().decode(heap.subarray(ptr, end)));
}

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

// ---- the step table and the step shown ----

function fillSteps() {
  const body = ui.stepBody;
  body.replaceChildren();
  for (let k = 0; k < stepCount(); k++) {
    const tr = el('tr');
    const th = el('th', { scope: 'row' });
    th.append(el('span', { class: 'lesson-marker', 'aria-hidden': 'true' }), String(k + 1));
    tr.append(th, el('td', {}, stepName(k)));
    if (k === 0) {
      tr.append(el('td', {}, '—'), el('td', {}, '0'), el('td', {}, '—'));
    } else if (k <= stats.level) {
      const p = stats.passes[k - 1];
      tr.append(el('td', {}, String(p.spread)), el('td', {}, String(p.count)), el('td', {}, String(p.rms)));
    } else {
      const sh = stats.shaping;
      tr.append(el('td', {}, sh.spread.replace(' x ', ' × ')),
                el('td', {}, String(sh.count)), el('td', {}, String(sh.rms)));
    }
    body.append(tr);
  }
}

function showStep() {
  ui.label.textContent = stepLabel(step);
  ui.detail.textContent = stepDetail(step);
  ui.stepBody.querySelectorAll('tr').forEach((tr, k) => {
    if (k === step) tr.setAttribute('aria-current', 'step');
    else tr.removeAttribute('aria-current');
    tr.querySelector('.lesson-marker').textContent = k === step ? '▶ ' : '';
  });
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
  if (step === lastStep()) {
    viewer.setDisplay(null);
  } else {
    const s = viewer.state();
    viewer.module._webLessonStep(s.rng >>> 0, s.level, s.h, s.mountain, step);
    viewer.setDisplay(() => viewer.module._webLessonDisplay());
  }
  viewer.redraw();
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

// ---- roughness: S(r) on log-log axes ----

function logTicks(lo, hi) {
  const ticks = [];
  for (let e = Math.floor(Math.log10(lo)); e <= Math.ceil(Math.log10(hi)); e++) {
    for (const m of [1, 2, 5]) {
      const v = m * 10 ** e;
      if (v >= lo && v <= hi) ticks.push(v);
    }
  }
  return ticks;
}

function drawStructure() {
  const W = 320, H = 220, L = 56, R = 12, T = 12, B = 40;
  const pts = stats.structure;
  const h = stats.h;
  const s1 = pts[0].s;
  const line = pts.map((p) => s1 * p.lag ** h);
  const all = pts.map((p) => p.s).concat(line);
  let lo = Math.min(...all), hi = Math.max(...all);
  lo /= 1.25; hi *= 1.25;
  const rMax = pts[pts.length - 1].lag;
  const x = (r) => L + (rMax === 1 ? 0.5 : Math.log2(r) / Math.log2(rMax)) * (W - L - R);
  const y = (s) => T + (Math.log(hi) - Math.log(s)) / (Math.log(hi) - Math.log(lo)) * (H - T - B);
  const svg = plotArea(W, H, L, R, T, B, 'lesson-structure-title');
  svg.append(svgEl('title', { id: 'lesson-structure-title' },
    'S(r) against r on log-log axes, measured points and the line r to the power H; ' +
    'the numbers are in the table below'));
  const axes = svgEl('g', { stroke: 'currentColor', fill: 'none', 'stroke-width': 1 });
  axes.append(svgEl('path', { d: `M${L},${T}V${H - B}H${W - R}` }));
  svg.append(axes);
  const labels = [];
  for (const p of pts) {
    labels.push(plotLabel(x(p.lag), H - B + 14, 'middle', String(p.lag)));
  }
  for (const v of logTicks(lo, hi)) {
    labels.push(plotLabel(L - 4, y(v) + 4, 'end', String(v)));
    axes.append(svgEl('path', { d: `M${L - 3},${y(v)}H${L}` }));
  }
  labels.push(plotLabel((L + W - R) / 2, H - 6, 'middle', 'lag r (lattice steps)'));
  labels.push(plotLabel(12, (T + H - B) / 2, 'middle', 'S(r)', true));
  if (pts.length > 1) {
    svg.append(svgEl('path', { d: pts.map((p, i) => `${i ? 'L' : 'M'}${x(p.lag)},${y(line[i])}`).join(''),
                               stroke: 'currentColor', 'stroke-dasharray': '5 4', fill: 'none' }));
  }
  const dots = svgEl('g', { fill: 'rgb(26, 160, 26)', stroke: 'currentColor' });
  for (const p of pts) dots.append(svgEl('circle', { cx: x(p.lag), cy: y(p.s), r: 4 }));
  svg.append(dots);
  ui.structurePlot.replaceChildren(svg, ...labels);
  sizePlot(ui.structurePlot, W, H);

  ui.structureBody.replaceChildren();
  pts.forEach((p, i) => {
    const tr = el('tr');
    tr.append(el('th', { scope: 'row' }, String(p.lag)), el('td', {}, String(p.s)), el('td', {}, String(line[i])));
    ui.structureBody.append(tr);
  });

  const r = `r = 1…${rMax}`;
  if (stats.slope === null) {
    ui.slope.textContent = `At level 1 there is one lag only (r = 1), so no slope to fit; the spread rule ` +
      `gives ${fixed2(h)}. Choose level 2 or more.`;
    ui.dimension.textContent = `The spread rule's fractal dimension: D = 3 − H/2 = ${fixed2(3 - h / 2)}.`;
    return;
  }
  const m = stats.slope;
  let why;
  if (stats.mountain) {
    why = 'In mountain mode the cone adds a steady rise, whose share of S(r) grows as r², and its pull ' +
      'shrinks the fractal\'s own offsets, so the fit mixes the cone with the roughness.';
  } else if (m < h) {
    why = `Measured below H: one ${2 ** stats.level + 1}-point grid with its corners held at 0 cannot let its ` +
      'widest lags grow freely, and the first passes drew only a handful of offsets.';
  } else {
    why = 'Measured above H: the creases midpoint displacement leaves along the early passes\' lines and ' +
      'the few lags of one finite grid move the fit; a single terrain varies by about ±0.1.';
  }
  ui.slope.textContent = `Slope of log S against log r: measured ${fixed2(m)} over ${r}; the spread rule ` +
    `gives ${fixed2(h)} (S(r) ∝ r^H, as each pass's spread shrinks ` +
    `by 0.5^(H/2) while the lag halves). ${why}`;
  ui.dimension.textContent = `Fractal dimension of the surface: D = 3 − slope/2 = ${fixed2(3 - m / 2)} ` +
    `measured, against 3 − H/2 = ${fixed2(3 - h / 2)} from the spread rule.`;
}

// ---- the height histogram ----

function drawHistogram() {
  const W = 320, H = 220, L = 44, R = 12, T = 32, B = 40;
  const { edges, counts, marks } = stats.histogram;
  const lo = edges[0], hi = edges[edges.length - 1];
  const top = Math.max(...counts);
  const x = (v) => L + (v - lo) / (hi - lo) * (W - L - R);
  const y = (c) => H - B - c / top * (H - T - B);
  const svg = plotArea(W, H, L, R, T, B, 'lesson-histogram-title');
  svg.append(svgEl('title', { id: 'lesson-histogram-title' },
    'Histogram of the lattice heights with the colour thresholds 0.5 and 1.7 marked; ' +
    'the numbers are in the table below'));
  const bars = svgEl('g', { fill: 'rgb(26, 160, 26)', stroke: 'currentColor', 'stroke-width': 0.5 });
  counts.forEach((c, i) => {
    if (c > 0) {
      bars.append(svgEl('rect', { x: x(edges[i]), y: y(c), width: x(edges[i + 1]) - x(edges[i]),
                                  height: H - B - y(c) }));
    }
  });
  svg.append(bars);
  const axes = svgEl('g', { stroke: 'currentColor', fill: 'none' });
  axes.append(svgEl('path', { d: `M${L},${T}V${H - B}H${W - R}` }));
  svg.append(axes);
  const labels = [];
  labels.push(plotLabel(L - 4, T + 8, 'end', String(top)));
  labels.push(plotLabel(L - 4, H - B, 'end', '0'));
  labels.push(plotLabel(L, H - B + 14, 'middle', String(lo)));
  labels.push(plotLabel(W - R, H - B + 14, 'middle', String(hi)));
  labels.push(plotLabel((L + W - R) / 2, H - 6, 'middle', 'height z'));
  const names = ['brown | green', 'green | white'];
  marks.forEach((m, i) => {
    if (m < lo || m > hi) return;
    svg.append(svgEl('path', { d: `M${x(m)},${T}V${H - B}`, stroke: 'currentColor', 'stroke-dasharray': '3 3' }));
    const right = x(m) > (L + W - R) / 2;   // labels right of the middle end at their line
    labels.push(plotLabel(x(m) + (right ? -3 : 3), 11 + 12 * i, right ? 'end' : 'start', `${m} ${names[i]}`));
  });
  ui.histogramPlot.replaceChildren(svg, ...labels);
  sizePlot(ui.histogramPlot, W, H);

  ui.histogramBody.replaceChildren();
  counts.forEach((c, i) => {
    const tr = el('tr');
    tr.append(el('td', {}, String(edges[i])), el('td', {}, String(edges[i + 1])), el('td', {}, String(c)));
    ui.histogramBody.append(tr);
  });
  const n = counts.reduce((a, b) => a + b, 0);
  ui.histogramCaption.textContent = `Heights of the ${n} lattice vertices: vertices per bin, each bin from ` +
    'its lower edge up to, not including, its upper edge (cells are coloured by their highest corner: ' +
    'brown below 0.5, white above 1.7)';
}

// ---- the panel ----

function table(caption, heads) {
  const t = el('table', { class: 'lesson-table' });
  const cap = el('caption', {}, caption);
  const head = el('tr');
  for (const h of heads) head.append(el('th', { scope: 'col' }, h));
  const thead = el('thead');
  thead.append(head);
  const body = el('tbody');
  t.append(cap, thead, body);
  return { t, body, cap };
}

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
  const steps = table('The synthesis step by step: the spread of each pass\'s offsets, how many it drew, ' +
                      'and their root mean square', ['Step', 'What', 'Spread', 'Offsets', 'RMS']);
  steps.t.id = 'lesson-steps';
  ui.stepBody = steps.body;

  const rough = el('h3', { id: 'lesson-roughness' }, 'Roughness against H');
  ui.structurePlot = el('div', { id: 'lesson-structure-plot' });
  ui.slope = el('p', { id: 'lesson-slope' });
  ui.dimension = el('p', { id: 'lesson-dimension' });
  const structure = table('S(r), the mean of (z(p + r) − z(p))² over all vertex pairs r lattice steps apart ' +
                          'along rows and columns, and the line r^H through the measured S(1)',
                          ['Lag r', 'S(r) measured', 'S(1) × r^H']);
  structure.t.id = 'lesson-structure';
  ui.structureBody = structure.body;

  const heights = el('h3', { id: 'lesson-heights' }, 'Heights');
  ui.histogramPlot = el('div', { id: 'lesson-histogram-plot' });
  const histogram = table('', ['From', 'To', 'Vertices']);
  histogram.t.id = 'lesson-histogram';
  ui.histogramBody = histogram.body;
  ui.histogramCaption = histogram.cap;

  body.append(group, ui.motion, ui.label, ui.detail, steps.t, rough, ui.structurePlot, ui.slope, ui.dimension,
              structure.t, heights, ui.histogramPlot, histogram.t);
  section.append(body);
  section.hidden = false;

  ui.toggle.addEventListener('click', () => (open ? leave() : enter()));
  ui.first.addEventListener('click', () => { pause(); go(0); });
  ui.back.addEventListener('click', () => { pause(); go(step - 1); });
  ui.forward.addEventListener('click', () => { pause(); go(step + 1); });
  ui.last.addEventListener('click', () => { pause(); go(lastStep()); });
  ui.play.addEventListener('click', () => (timer ? (pause(), showStep()) : play()));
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
  stats = readStats(s);
  fillSteps();
  drawStructure();
  drawHistogram();
  return true;
}

function enter() {
  if (stopped) return;
  open = true;
  refresh(viewer.state());
  ui.toggle.textContent = 'Hide how it was made';
  ui.toggle.setAttribute('aria-expanded', 'true');
  ui.body.hidden = false;
  go(0);
}

function leave() {
  pause();
  open = false;
  ui.toggle.textContent = 'Show how it was made';
  ui.toggle.setAttribute('aria-expanded', 'false');
  ui.body.hidden = true;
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
  });
  viewer.onStop(() => {
    stopped = true;
    pause();
    viewer.setDisplay(null);
    for (const b of [ui.toggle, ui.first, ui.back, ui.forward, ui.last, ui.play]) b.disabled = true;
  });
}
