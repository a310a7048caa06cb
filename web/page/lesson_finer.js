// "Measure it finer": the terrain on screen continued to 1025 a side (the
// command line's --refine 10) and measured as the viewer's lattice is, in the
// export worker with a progress bar; its slopes beside the lattice's and the
// rule's, and its windowed spectrum drawn.
import { el } from './dom.js';
import { drawWindowedPlot } from './lesson_plots.js';
import { sig } from './lesson_tables.js';
import { askWorker } from './lesson_worker.js';
import { terrainOf } from './lesson_creases.js';

export const FINER_LEVEL = 10;   // 1025 a side
const SIDE = 2 ** FINER_LEVEL + 1;
const round = (x) => sig(x, 3);

let viewer = null;
let panel = null;      // { stats(), measured(finer or null) } from the lesson
const ui = {};
let shownKey = '';     // the terrain the result is for
let running = '';      // the terrain being measured
let finer = null;

const keyOf = (s) => `${s.rng >>> 0} ${s.level} ${s.h} ${s.mountain}`;
const orDash = (x) => (x === null || x === undefined ? '—' : round(x));

function fillTable(stats) {
  const f = finer;
  const rows = [
    ['S(r) slope', stats.slope, f.slope, stats.h],
    ['D = 3 − slope/2', stats.slope === null ? null : 3 - stats.slope / 2, f.slope === null ? null : 3 - f.slope / 2,
     3 - stats.h / 2],
    ['P(k) slope, every ring', stats.spectrumSlope, f.spectrumSlope, -(stats.h + 2)],
    ['P(k) slope, windowed, middle octaves', stats.spectrumWindowedSlope, f.spectrumWindowedSlope, -(stats.h + 2)],
  ];
  ui.body.replaceChildren(...rows.map(([what, a, b, rule]) => {
    const tr = el('tr');
    tr.append(el('th', { scope: 'row' }, what), el('td', {}, orDash(a)), el('td', {}, orDash(b)),
              el('td', {}, round(rule)));
    return tr;
  }));
}

function clear() {
  finer = null;
  shownKey = '';
  ui.result.hidden = true;
  ui.figure.hidden = true;
  ui.status.textContent = '';
  panel.measured(null);
}

async function measure() {
  const s = viewer.state();
  const key = keyOf(s);
  if (running === key) return;
  running = key;
  ui.button.disabled = true;
  ui.progressWrap.hidden = false;
  ui.status.textContent = `Measuring ${SIDE} × ${SIDE} vertices…`;
  const t0 = performance.now();
  try {
    const text = await askWorker({ what: 'finer', terrain: terrainOf(s), lattice: FINER_LEVEL, fourier: 0 });
    if (keyOf(viewer.state()) !== key) return;
    finer = JSON.parse(text);
    shownKey = key;
    const ms = performance.now() - t0;
    ui.status.textContent = `Measured ${SIDE} × ${SIDE} vertices in ${(ms / 1000).toFixed(1)} s.`;
    ui.section.dataset.ms = String(Math.round(ms));
    ui.result.hidden = false;
    ui.figure.hidden = false;
    fillTable(panel.stats());
    drawWindowedPlot(ui.plot, ui.figure, finer, 'lesson-finer-windowed-title');
    panel.measured(finer);
  } catch (e) {
    if (keyOf(viewer.state()) === key) ui.status.textContent = 'It could not be measured: ' + e.message;
  } finally {
    if (running === key) running = '';
    ui.progressWrap.hidden = true;
    ui.button.disabled = false;
  }
}

// The section. lesson: { stats(), the lattice's JSON; measured(finer), told each
// result, and null when it no longer holds }.
export function buildFiner(v, lesson) {
  viewer = v;
  panel = lesson;
  ui.section = el('section', { id: 'lesson-finer', 'aria-labelledby': 'lesson-finer-title' });
  ui.section.append(el('h3', { id: 'lesson-finer-title' }, 'Measure it finer'));
  ui.section.append(el('p', {}, `The same terrain continued to ${SIDE} × ${SIDE} vertices (the command line's ` +
    '--refine 10): the same synthesis goes on for more passes and keeps these heights at its vertices. Measured ' +
    'the same way, it has lags up to 512 and rings up to k = 512, so the middle octaves are many.'));
  ui.button = el('button', { type: 'button', class: 'cmd', id: 'lesson-finer-button' }, 'Measure it finer');
  const actions = el('p', { class: 'actions' });
  actions.append(ui.button);
  ui.progressWrap = el('p', { class: 'lesson-progress' });
  const label = el('span', { id: 'lesson-finer-progress-label' }, `Measuring ${SIDE} × ${SIDE} vertices`);
  // One call in the worker, with no steps to count: the bar shows that it runs.
  ui.progress = el('progress', { 'aria-labelledby': 'lesson-finer-progress-label' });
  ui.progressWrap.append(label, ' ', ui.progress);
  ui.progressWrap.hidden = true;
  ui.status = el('p', { id: 'lesson-finer-status', 'aria-live': 'polite' });
  const t = el('table', { class: 'lesson-table', id: 'lesson-finer-table' });
  t.append(el('caption', {}, `Slopes of the terrain on screen, measured on its lattice and on the same terrain ` +
    `at ${SIDE} × ${SIDE}, against the spread rule's`));
  const head = el('tr');
  for (const h of ['Measure', 'This lattice', `${SIDE} × ${SIDE}`, 'Rule']) head.append(el('th', { scope: 'col' }, h));
  const thead = el('thead');
  thead.append(head);
  ui.body = el('tbody');
  t.append(thead, ui.body);
  ui.result = t;
  ui.result.hidden = true;
  ui.figure = el('div', { class: 'lesson-figure', id: 'lesson-finer-figure' });
  ui.plot = el('div', { id: 'lesson-finer-plot', class: 'lesson-plot-box' });
  ui.figure.append(el('p', { class: 'figure-title' }, `Power spectrum at ${SIDE} × ${SIDE}, Hann-windowed`), ui.plot);
  ui.figure.hidden = true;
  ui.section.append(actions, ui.progressWrap, ui.status, ui.result, ui.figure);
  ui.button.addEventListener('click', measure);
  return ui.section;
}

// After a new terrain, or the panel drawn anew: a result for another terrain goes.
export function finerChanged(stats) {
  if (shownKey && shownKey !== keyOf(viewer.state())) clear();
  else if (finer) {
    fillTable(stats);
    drawWindowedPlot(ui.plot, ui.figure, finer, 'lesson-finer-windowed-title');
  }
}

export function stopFiner() {
  if (ui.button) ui.button.disabled = true;
}
