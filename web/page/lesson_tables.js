// The lesson's tables: the synthesis step by step, S(r), P(k) and the height
// histogram, with the step shown marked; and the number format the whole
// panel prints with, so a table, a plot's legend and a sentence agree.
import { el } from './dom.js';

// x to `digits` significant figures, as the page prints it (small ones as 1.234e−5).
export function sig(x, digits = 4) {
  if (x === 0) return '0';
  const a = Math.abs(x);
  if (a < 1e-3 || a >= 1e6) return x.toExponential(digits - 1).replace('e+', 'e').replace(/-/g, '−');
  return Number(x.toPrecision(digits)).toString().replace('-', '−');
}

// The line of slope `slope` on log-log axes through the points' mean log x and
// log y: a least-squares line with that slope. Points are { x, y }, y > 0.
export function lineThrough(points, slope) {
  const mean = (f) => points.reduce((a, p) => a + Math.log(f(p)), 0) / points.length;
  const intercept = mean((p) => p.y) - slope * mean((p) => p.x);
  return (x) => Math.exp(intercept) * x ** slope;
}

// The points each fit uses: every lag of S(r), every ring of P(k), and the
// windowed spectrum's rings k = 2 … n/4 (the middle octaves).
export const structurePoints = (stats) => stats.structure.map((p) => ({ x: p.lag, y: p.s }));
export const spectrumPoints = (stats) => stats.spectrum.map((p) => ({ x: p.k, y: p.p }));
export const windowedPoints = (stats) => (stats.spectrumWindowed || []).map((p) => ({ x: p.k, y: p.p }));
export const windowedFitted = (stats, k) => k >= 2 && k <= sideOf(stats) / 4;

// n, the side of the lattice measured less its last row and column: the viewer's
// 2^level, or a refined lattice's (its rings run to n/2 either way).
export const sideOf = (stats) => 2 * stats.spectrum.length;

// The spread rule's lines, with the rule's slope through the mean of the
// points that the measured slope is fitted to: the tables list them beside
// the measurements and the plots draw them, from these formulas alone.
export const structureRule = (stats) => lineThrough(structurePoints(stats), stats.h);
export const spectrumRule = (stats) => lineThrough(spectrumPoints(stats), -(stats.h + 2));
export const windowedRule = (stats) =>
  lineThrough(windowedPoints(stats).filter((p) => windowedFitted(stats, p.x)), -(stats.h + 2));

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

// Each table empty, its rows and any caption that depends on the terrain
// filled by the functions below.
export function stepsTable() {
  const steps = table('The synthesis step by step: the spread of each pass\'s offsets, how many it drew, ' +
                      'and their root mean square', ['Step', 'What', 'Spread', 'Offsets', 'RMS']);
  steps.t.id = 'lesson-steps';
  return steps;
}

export function structureTable() {
  const structure = table('S(r), the mean of (z(p + r) − z(p))² over all vertex pairs r lattice steps apart ' +
                          'along rows and columns, and the rule\'s line r^H through the mean of the measured points ' +
                          '(of their logarithms)', ['Lag r', 'S(r) measured', 'Rule ∝ r^H']);
  structure.t.id = 'lesson-structure';
  return structure;
}

export function spectrumTable() {
  const spectrum = table('', ['Wave number k', 'P(k) measured', 'Rule ∝ k^−(H+2)']);
  spectrum.t.id = 'lesson-spectrum';
  return spectrum;
}

export function windowedTable() {
  const windowed = table('', ['Wave number k', 'P(k) windowed', 'Rule ∝ k^−(H+2)', 'In the fit']);
  windowed.t.id = 'lesson-spectrum-windowed';
  return windowed;
}

export function histogramTable() {
  const histogram = table('', ['From', 'To', 'Vertices']);
  histogram.t.id = 'lesson-histogram';
  return histogram;
}

// The step in the table's narrow column.
function shortName(stats, k) {
  if (k === 0) return 'start';
  if (k <= stats.level) return `pass\u00a0${k}`;
  return 'cone';
}

export function fillSteps(body, stats, count) {
  body.replaceChildren();
  for (let k = 0; k < count; k++) {
    const tr = el('tr');
    const th = el('th', { scope: 'row' });
    th.append(el('span', { class: 'lesson-marker', 'aria-hidden': 'true' }), String(k + 1));
    tr.append(th, el('td', {}, shortName(stats, k)));
    if (k === 0) {
      tr.append(el('td', {}, '—'), el('td', {}, '0'), el('td', {}, '—'));
    } else if (k <= stats.level) {
      const p = stats.passes[k - 1];
      tr.append(el('td', {}, sig(p.spread)), el('td', {}, String(p.count)), el('td', {}, sig(p.rms)));
    } else {
      const sh = stats.shaping;
      tr.append(el('td', {}, sh.spread.replace(' x ', ' × ')),
                el('td', {}, String(sh.count)), el('td', {}, sig(sh.rms)));
    }
    body.append(tr);
  }
}

// The row of the step shown, for the eye and for assistive technology alike.
export function markStep(body, step) {
  body.querySelectorAll('tr').forEach((tr, k) => {
    if (k === step) tr.setAttribute('aria-current', 'step');
    else tr.removeAttribute('aria-current');
    tr.querySelector('.lesson-marker').textContent = k === step ? '▶ ' : '';
  });
}

export function fillStructure(body, stats) {
  const rule = structureRule(stats);
  body.replaceChildren();
  stats.structure.forEach((p) => {
    const tr = el('tr');
    tr.append(el('th', { scope: 'row' }, String(p.lag)), el('td', {}, sig(p.s)), el('td', {}, sig(rule(p.lag))));
    body.append(tr);
  });
}

export function fillSpectrum(body, caption, stats) {
  const rule = spectrumRule(stats);
  const n = sideOf(stats);
  body.replaceChildren();
  stats.spectrum.forEach((p) => {
    const tr = el('tr');
    tr.append(el('th', { scope: 'row' }, String(p.k)), el('td', {}, sig(p.p)), el('td', {}, sig(rule(p.k))));
    body.append(tr);
  });
  caption.textContent = `P(k): the heights of the ${n} × ${n} lattice (its last row and column ` +
    'dropped, the mean removed) through a 2-D Fourier transform, |F|² / n⁴ averaged over each ring of wave ' +
    'vectors within ½ of k; and the rule\'s line through the mean of the measured rings (of their logarithms)';
}

export function fillHistogram(body, caption, stats) {
  const { edges, counts } = stats.histogram;
  body.replaceChildren();
  counts.forEach((c, i) => {
    const tr = el('tr');
    tr.append(el('td', {}, sig(edges[i])), el('td', {}, sig(edges[i + 1])), el('td', {}, String(c)));
    body.append(tr);
  });
  const n = counts.reduce((a, b) => a + b, 0);
  caption.textContent = `Heights of the ${n} lattice vertices: vertices per bin, each bin from ` +
    'its lower edge up to, not including, its upper edge (cells are coloured by their highest corner: ' +
    'brown below 0.5, white above 1.7)';
}

// The windowed rings, marked where the fit uses them; an empty table below level 3.
export function fillWindowed(body, caption, stats) {
  const pts = stats.spectrumWindowed || [];
  const rule = windowedRule(stats);
  const n = sideOf(stats);
  body.replaceChildren();
  pts.forEach((p) => {
    const tr = el('tr');
    tr.append(el('th', { scope: 'row' }, String(p.k)), el('td', {}, sig(p.p)), el('td', {}, sig(rule(p.k))),
              el('td', {}, windowedFitted(stats, p.k) ? 'yes' : 'no'));
    body.append(tr);
  });
  caption.textContent = `P(k) windowed: the same ${n} × ${n} heights, the mean removed, times a Hann window ` +
    'w(i) w(j) with w(i) = ½ − ½ cos(2πi / (n − 1)), which takes each edge smoothly to 0, then the same ' +
    `rings; the slope is fitted over k = 2…${n / 4} alone, and the rule's line goes through those rings' mean`;
}
