// The lesson's power spectra: the plain one's words, the Hann-windowed one's
// figure and table, and why the measured slope misses −(H + 2), each cause
// stated with this terrain's own numbers.
import { el } from './dom.js';
import { drawWindowedPlot } from './lesson_plots.js';
import { sig, sideOf, windowedTable, fillWindowed, windowedPoints, windowedRule } from './lesson_tables.js';

// A ramp z = x on the level-6 lattice, measured as the spectrum is (last row and
// column dropped, mean removed, rings k = 1…32): the slope of an edge jump's power.
export const RAMP_SLOPE = -2.74;

const round = (x) => sig(x, 3);
const ui = {};
let shown = null;   // the stats drawn last

// Least-squares slope of ln y on ln x over points { x, y }, as the C++ fits it; null under two points.
export function slopeOf(points) {
  if (points.length < 2) return null;
  const lx = points.map((p) => Math.log(p.x)), ly = points.map((p) => Math.log(p.y));
  const mx = lx.reduce((a, b) => a + b, 0) / lx.length, my = ly.reduce((a, b) => a + b, 0) / ly.length;
  let sxy = 0, sxx = 0;
  lx.forEach((x, i) => { sxy += (x - mx) * (ly[i] - my); sxx += (x - mx) * (x - mx); });
  return sxy / sxx;
}

// The numbers the causes rest on, from the stats alone: the windowed slope over
// every ring (the window's own effect, against the plain slope), and how far the
// finest octave k = n/4 + 1 … n/2 lies from the rule's line (geometric mean ratio).
export function spectrumCauses(stats) {
  const n = sideOf(stats);
  const windowed = windowedPoints(stats);
  if (stats.spectrumWindowedSlope === null || stats.spectrumWindowedSlope === undefined || !windowed.length) {
    return null;
  }
  const rule = windowedRule(stats);
  const finest = windowed.filter((p) => p.x > n / 4);
  const ratio = Math.exp(finest.reduce((a, p) => a + Math.log(p.y / rule(p.x)), 0) / finest.length);
  return { n, plain: stats.spectrumSlope, windowedAll: slopeOf(windowed), middle: stats.spectrumWindowedSlope,
           finestFrom: n / 4 + 1, finestRatio: ratio, rule: -(stats.h + 2) };
}

function explainPlain(stats) {
  const want = -(stats.h + 2);
  if (stats.spectrumSlope === null) {
    ui.plain.textContent = 'At level 1 the 2 × 2 lattice has one ring only (k = 1): no slope to fit. ' +
      `The rule gives ${round(want)}.`;
    return;
  }
  const m = stats.spectrumSlope;
  let why;
  if (stats.mountain) why = 'Here the cone is measured too (see below).';
  else if (Math.abs(m - want) < 0.15) why = 'They agree within what one terrain varies by.';
  else if (m > want) why = 'Flatter than the rule: why, measured, is below.';
  else {
    why = 'Steeper than the rule: the few offsets of the first passes fill the lowest rings, and a single ' +
      'terrain varies by about ±0.3.';
  }
  ui.plain.textContent = `Slope of log P against log k: measured ${round(m)} over k = 1…${stats.spectrum.length}; ` +
    `the spread rule gives −(H + 2) = ${round(want)}, since S(r) ∝ r^H on a surface means P(k) ∝ k^−(H+2). ${why}`;
}

// The three causes, each a sentence with this terrain's numbers; `finer` the
// stats of the same terrain at 1025 a side when they have been measured.
function explainCauses(stats, finer) {
  const c = stats.mountain ? null : spectrumCauses(stats);
  ui.causes.hidden = !c;
  if (!c) return;
  const items = [];
  const above = c.finestRatio >= 1;
  items.push(`The finest octave lies ${above ? 'above' : 'below'} the rule: the windowed rings k = ` +
    `${c.finestFrom}…${c.n / 2} lie at ${round(c.finestRatio)} times the rule's line through the fitted rings. ` +
    'The last pass draws its offsets independently at three quarters of the vertices, so its power spreads ' +
    'evenly up to the lattice\'s limit instead of falling on. Left out of the fit, the windowed slope goes from ' +
    `${round(c.windowedAll)} over k = 1…${c.n / 2} to ${round(c.middle)} over k = 2…${c.n / 4}.`);
  const faster = c.rule < RAMP_SLOPE;
  items.push('The edge jump matters where the rule falls faster than it: the grid does not wrap, and the jump ' +
    `from one edge to the other adds power that falls about as k^${round(RAMP_SLOPE)} over the ` +
    'rings (a ramp z = x, measured the same way). The Hann window takes the edges smoothly to 0; over the same ' +
    `rings k = 1…${c.n / 2} it moves the slope from ${round(c.plain)} to ${round(c.windowedAll)}. ` +
    (faster ? `At this H the rule (${round(c.rule)}) falls faster than the jump's power, which then fills the upper ` +
      'rings and flattens the plain slope.'
      : `At this H the rule (${round(c.rule)}) falls more slowly than the jump's power, which then matters least ` +
      'in the upper rings.'));
  let room = `Where the method has room, the slope comes to −(H + 2) = ${round(c.rule)}: windowed, over the middle ` +
    `octaves k = 2…${c.n / 4}, it is ${round(c.middle)} on this terrain`;
  const e = sameTerrain(ui.ensemble, stats) ? ui.ensemble.ensemble.spectrumWindowedSlope : null;
  if (e && e.mean !== null) {
    room += ` and ${round(e.mean)} ± ${round(e.sd)} (mean ± sample sd) over ${ui.ensemble.ensemble.terrains} ` +
      'terrains like this one';
  }
  const fine = finer && finer.spectrumWindowedSlope !== null && finer.spectrumWindowedSlope !== undefined;
  if (fine) {
    room += `; on the same terrain continued to ${sideOf(finer) + 1} a side, ${round(finer.spectrumWindowedSlope)} ` +
      `over k = 2…${sideOf(finer) / 4}`;
  } else {
    room += '; "Measure it finer" continues the same terrain to 1025 a side, where the middle octaves are many';
  }
  items.push(room + '.');
  ui.causeList.replaceChildren(...items.map((t) => el('li', {}, t)));
}

// The elements, placed by the panel: the plain spectrum's words, the windowed
// figure, the causes and the windowed table.
export function buildSpectrum() {
  ui.plain = el('p', { id: 'lesson-spectrum-slope' });
  ui.figure = el('div', { class: 'lesson-figure', id: 'lesson-windowed-figure' });
  ui.plot = el('div', { id: 'lesson-windowed-plot', class: 'lesson-plot-box' });
  ui.figure.append(el('p', { class: 'figure-title' }, 'Power spectrum, Hann-windowed'), ui.plot);
  ui.causes = el('div', { id: 'lesson-spectrum-causes' });
  ui.causes.append(el('p', {}, 'Why the measured slope misses −(H + 2), measured on this terrain:'));
  ui.causeList = el('ul');
  ui.causes.append(ui.causeList);
  const table = windowedTable();
  ui.tableBody = table.body;
  ui.tableCaption = table.cap;
  ui.table = table.t;
  return { plain: ui.plain, figure: ui.figure, causes: ui.causes, table: ui.table };
}

// The figure first: the plot measures the width it is laid out at.
export function drawSpectrum(stats, finer = ui.finer) {
  shown = stats;
  const has = windowedPoints(stats).length > 0;
  ui.figure.hidden = !has;
  ui.table.hidden = !has;
  if (has) {
    drawWindowedPlot(ui.plot, ui.figure, stats);
    fillWindowed(ui.tableBody, ui.tableCaption, stats);
  }
  explainPlain(stats);
  explainCauses(stats, finer);
}

const sameTerrain = (a, b) => !!a && a.rng === b.rng && a.level === b.level && a.h === b.h &&
  a.mountain === b.mountain;

// The ensemble of terrains like this one, as its JSON (the command line's): the causes cite its mean.
export function showSpectrumEnsemble(json) {
  ui.ensemble = json;
  if (shown) explainCauses(shown, ui.finer);
}

// The same terrain measured at 1025 a side, or null when that no longer holds: the causes say it.
export function showFiner(finer) {
  ui.finer = finer;
  if (shown) explainCauses(shown, finer);
}
