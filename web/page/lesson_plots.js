// The lesson's plots as SVG at the width they are given: S(r) and P(k) on log-log axes with a fitted
// line and the rule's, and the heights' histogram in the viewer's colour bands; labels are page text
// over them (12 px and up), a legend in words under each.
import { el } from './dom.js';
import { sig, lineThrough, sideOf, structurePoints, spectrumPoints, windowedPoints, windowedFitted, structureRule,
         spectrumRule, windowedRule } from './lesson_tables.js';

const SVG = 'http://www.w3.org/2000/svg';
const BAND_COLOURS = { brown: 'rgb(153, 128, 77)', green: 'rgb(26, 204, 26)', white: 'rgb(255, 255, 255)' };

function svgEl(tag, attrs = {}, text) {
  const e = document.createElementNS(SVG, tag);
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, String(v));
  if (text !== undefined) e.textContent = text;
  return e;
}

// The SVG covers only the area inside the margins (left L, right R, top T,
// bottom B), in the plot's own coordinates, so that the labels in the
// margins lie on the page, not on the drawing.
function plotArea(W, H, L, R, T, B, titleId) {
  const svg = svgEl('svg', { viewBox: `${L} ${T} ${W - L - R} ${H - T - B}`, width: W - L - R,
                             height: H - T - B, role: 'img', 'aria-labelledby': titleId, class: 'lesson-plot' });
  svg.style.left = L + 'px';
  svg.style.top = T + 'px';
  return svg;
}

// A label at its (x, y) baseline point: anchor 'start', 'middle' or 'end';
// `upright` turns it to run up the y axis.
function plotLabel(x, y, anchor, text, upright = false) {
  const span = el('span', { class: 'plot-label', 'aria-hidden': 'true' }, text);
  span.style.left = x + 'px';
  span.style.top = y + 'px';
  const shift = { start: '0', middle: '-50%', end: '-100%' }[anchor];
  span.style.transform = upright ? 'translate(-50%, -50%) rotate(-90deg)' : `translate(${shift}, -80%)`;
  return span;
}

// Height for a plot `width` px wide: a little flatter than square.
function plotHeight(width) { return Math.round(Math.max(190, Math.min(300, width * 0.68))); }

// Ticks at 1, 2 and 5 times the powers of ten within [lo, hi]; where those
// are too many for the height, the powers of ten alone, then every other one.
function logTicks(lo, hi) {
  const ticks = [];
  for (let e = Math.floor(Math.log10(lo)); e <= Math.ceil(Math.log10(hi)); e++) {
    for (const m of [1, 2, 5]) {
      const v = Number((m * 10 ** e).toPrecision(1));
      if (v >= lo && v <= hi) ticks.push({ v, m, e });
    }
  }
  let shown = ticks.length > 7 ? ticks.filter((t) => t.m === 1) : ticks;
  if (shown.length > 7) shown = shown.filter((t) => t.e % 2 === 0);
  return shown.map((t) => t.v);
}

// A number as a tick label: powers of ten below 0.001 as 1e−5.
function tickText(v) {
  if (v !== 0 && Math.abs(v) < 0.001) return v.toExponential().replace('-', '−').replace('e+', 'e');
  return String(v);
}

function legend(items) {
  const ul = el('ul', { class: 'plot-legend' });
  for (const [kind, text, colour] of items) {
    const li = el('li');
    const key = el('span', { class: 'legend-key ' + kind, 'aria-hidden': 'true' });
    if (colour) key.style.background = colour;
    li.append(key, text);
    ul.append(li);
  }
  return ul;
}

// Measured points, the fitted line through them and the rule's line, on
// log-log axes `width` px wide, into box. o: { points: [{x, y}], fit, rule
// (functions of x), title, xLabel, yLabel, xTicks, legend: [fit text, rule text],
// and optionally fitted(x), the points the fit uses: the others are drawn
// hollow and the fitted line spans the fitted ones alone }.
export function logLogPlot(box, width, o) {
  const W = Math.max(240, Math.floor(width)), H = plotHeight(W), L = 62, R = 14, T = 12, B = 44;
  const xs = o.points.map((p) => p.x);
  const x0 = Math.min(...xs), x1 = Math.max(...xs);
  const lines = [];
  const inFit = o.fitted || (() => true);
  const curve = (f, pts = o.points) => pts.map((p) => ({ x: p.x, y: f(p.x) }));
  if (o.fit) lines.push(curve(o.fit, o.points.filter((p) => inFit(p.x))));
  if (o.rule) lines.push(curve(o.rule));
  const all = o.points.map((p) => p.y).concat(...lines.map((l) => l.map((p) => p.y))).filter((v) => v > 0);
  let lo = Math.min(...all) / 1.3, hi = Math.max(...all) * 1.3;
  if (!(hi > lo)) { lo = 1e-6; hi = 1; }
  const x = (v) => L + (x1 === x0 ? 0.5 : Math.log(v / x0) / Math.log(x1 / x0)) * (W - L - R);
  const y = (v) => T + (Math.log(hi) - Math.log(v)) / (Math.log(hi) - Math.log(lo)) * (H - T - B);
  const svg = plotArea(W, H, L, R, T, B, o.titleId);
  svg.append(svgEl('title', { id: o.titleId }, o.title));
  const axes = svgEl('g', { stroke: 'currentColor', fill: 'none', 'stroke-width': 1 });
  axes.append(svgEl('path', { d: `M${L},${T}V${H - B}H${W - R}` }));
  svg.append(axes);
  const labels = [];
  const shown = o.xTicks.filter((v, i) => o.xTicks.length <= 8 || i % 2 === 0 || i === o.xTicks.length - 1);
  for (const v of shown) {
    labels.push(plotLabel(x(v), H - B + 17, 'middle', String(v)));
    axes.append(svgEl('path', { d: `M${x(v)},${H - B}v3` }));
  }
  for (const v of logTicks(lo, hi)) {
    labels.push(plotLabel(L - 5, y(v) + 5, 'end', tickText(v)));
    axes.append(svgEl('path', { d: `M${L - 3},${y(v)}H${L}` }));
  }
  labels.push(plotLabel((L + W - R) / 2, H - 5, 'middle', o.xLabel));
  labels.push(plotLabel(13, (T + H - B) / 2, 'middle', o.yLabel, true));
  const path = (pts) => pts.filter((p) => p.y > 0).map((p, i) => `${i ? 'L' : 'M'}${x(p.x)},${y(p.y)}`).join('');
  const items = [['dot', o.fitted ? 'measured, in the fit' : 'measured']];
  if (o.fitted && o.points.some((p) => !inFit(p.x))) items.push(['dot', 'measured, outside the fit', 'transparent']);
  if (o.fit && lines[0].length > 1) {
    svg.append(svgEl('path', { d: path(lines[0]), stroke: 'currentColor', 'stroke-width': 2, fill: 'none',
                               class: 'fit-line' }));
    items.push(['solid', o.legend[0]]);
  }
  if (o.rule && o.points.length > 1) {
    svg.append(svgEl('path', { d: path(lines[o.fit ? 1 : 0]), stroke: 'currentColor', 'stroke-dasharray': '6 4',
                               fill: 'none', class: 'rule-line' }));
    items.push(['dashed', o.legend[1]]);
  }
  const dots = svgEl('g', { fill: 'rgb(26, 160, 26)', stroke: 'currentColor' });
  for (const p of o.points) {
    if (!(p.y > 0)) continue;
    const hollow = !inFit(p.x);
    dots.append(svgEl('circle', { cx: x(p.x), cy: y(p.y), r: 4, fill: hollow ? 'none' : 'rgb(26, 160, 26)',
                                  class: hollow ? 'point outside' : 'point' }));
  }
  svg.append(dots);
  const frame = el('div', { class: 'plot-frame' });
  frame.style.width = W + 'px';
  frame.style.height = H + 'px';
  frame.append(svg, ...labels);
  box.replaceChildren(frame, legend(items));
}

// The band of heights [a, b) when bins never straddle 0.5 or 1.7 (they are
// edges): brown below 0.5, white from 1.7, green between.
function bandOf(a, b, marks) {
  if (b <= marks[0]) return 'brown';
  if (a >= marks[1]) return 'white';
  return 'green';
}

// Bars of counts over edges, each in its colour band, `width` px wide.
function histogramPlot(box, width, o) {
  const W = Math.max(240, Math.floor(width)), H = plotHeight(W), L = 48, R = 14, T = 40, B = 44;
  const { edges, counts, marks } = o;
  const lo = edges[0], hi = edges[edges.length - 1];
  const top = Math.max(...counts);
  const x = (v) => L + (v - lo) / (hi - lo) * (W - L - R);
  const y = (c) => H - B - c / top * (H - T - B);
  const svg = plotArea(W, H, L, R, T, B, o.titleId);
  svg.append(svgEl('title', { id: o.titleId }, o.title));
  const bars = svgEl('g', { stroke: 'currentColor', 'stroke-width': 0.75 });
  const used = new Set();
  counts.forEach((c, i) => {
    if (c <= 0) return;
    const band = bandOf(edges[i], edges[i + 1], marks);
    used.add(band);
    bars.append(svgEl('rect', { x: x(edges[i]), y: y(c), width: x(edges[i + 1]) - x(edges[i]),
                                height: H - B - y(c), fill: BAND_COLOURS[band], 'data-band': band }));
  });
  svg.append(bars);
  const axes = svgEl('g', { stroke: 'currentColor', fill: 'none' });
  axes.append(svgEl('path', { d: `M${L},${T}V${H - B}H${W - R}` }));
  svg.append(axes);
  const labels = [plotLabel(L - 5, T + 6, 'end', String(top)), plotLabel(L - 5, H - B, 'end', '0'),
                  plotLabel(L, H - B + 17, 'middle', String(lo)), plotLabel(W - R, H - B + 17, 'end', String(hi)),
                  plotLabel((L + W - R) / 2, H - 5, 'middle', 'height z')];
  const names = ['brown | green', 'green | white'];
  marks.forEach((m, i) => {
    if (m <= lo || m >= hi) return;
    svg.append(svgEl('path', { d: `M${x(m)},${T}V${H - B}`, stroke: 'currentColor', 'stroke-dasharray': '3 3' }));
    const right = x(m) > (L + W - R) / 2;   // labels right of the middle end at their line
    // In the top margin, off the drawing, so they are read on the page's own background.
    labels.push(plotLabel(x(m) + (right ? -4 : 4), 14 + 15 * i, right ? 'end' : 'start', `${m} ${names[i]}`));
  });
  const frame = el('div', { class: 'plot-frame' });
  frame.style.width = W + 'px';
  frame.style.height = H + 'px';
  frame.append(svg, ...labels);
  const text = { brown: 'brown: heights below 0.5', green: 'green: 0.5 up to 1.7', white: 'white: 1.7 and up' };
  const items = ['brown', 'green', 'white'].filter((b) => used.has(b)).map((b) => ['bar', text[b], BAND_COLOURS[b]]);
  items.push(['note', 'Each bar wholly in one band: 0.5 and 1.7 are always bin edges, so no bin is split.']);
  box.replaceChildren(frame, legend(items));
}

// ---- the lesson's three figures from the terrain's statistics ----

// Width for one plot: its figure's, up to 560 px (a drawing area of 484 px;
// labels stay 12 px, and wider lines of six points say no more). The figures
// sit side by side only where each has 400 px, a drawing area of 324 px.
export const PLOT_MAX_WIDTH = 560;
function plotWidth(box) {
  return Math.max(240, Math.min(box.clientWidth || 320, PLOT_MAX_WIDTH));
}

export function drawStructurePlot(box, figure, stats) {
  const pts = stats.structure;
  const points = structurePoints(stats);
  const fit = stats.slope !== null ? lineThrough(points, stats.slope) : null;
  logLogPlot(box, plotWidth(figure), {
    points, titleId: 'lesson-structure-title',
    title: 'S(r) against r on log-log axes: the measured points, the fitted line and the rule\'s line r to the ' +
      'power H through the points\' mean; the numbers are in the table below',
    fit, rule: structureRule(stats),
    xTicks: pts.map((p) => p.lag), xLabel: 'lag r (lattice steps)', yLabel: 'S(r)',
    legend: [fit ? `fitted, slope ${sig(stats.slope, 3)}` : '',
             `rule ∝ r^H, slope ${sig(stats.h, 3)}, through the points' mean`],
  });
}

export function drawSpectrumPlot(box, figure, stats) {
  const pts = stats.spectrum;
  const want = -(stats.h + 2);
  const points = spectrumPoints(stats);
  const fit = stats.spectrumSlope !== null ? lineThrough(points, stats.spectrumSlope) : null;
  logLogPlot(box, plotWidth(figure), {
    points, titleId: 'lesson-spectrum-title',
    title: 'The power spectrum P(k) against the wave number k on log-log axes: the measured rings, the fitted ' +
      'line and the rule\'s line k to the power −(H + 2) through the rings\' mean; the numbers are in the table ' +
      'below',
    fit, rule: spectrumRule(stats),
    xTicks: pts.map((p) => p.k).filter((k) => (k & (k - 1)) === 0 || k === pts.length),
    xLabel: 'wave number k (cycles across)', yLabel: 'P(k)',
    legend: [fit ? `fitted, slope ${sig(stats.spectrumSlope, 3)}` : '',
             `rule ∝ k^−(H+2), slope ${sig(want, 3)}, through the rings' mean`],
  });
}

export function drawWindowedPlot(box, figure, stats, titleId = 'lesson-windowed-title') {
  const want = -(stats.h + 2);
  const points = windowedPoints(stats);
  const n = sideOf(stats);
  const fitted = (k) => windowedFitted(stats, k);
  const slope = stats.spectrumWindowedSlope;
  const fit = slope !== null && slope !== undefined ? lineThrough(points.filter((p) => fitted(p.x)), slope) : null;
  logLogPlot(box, plotWidth(figure), {
    points, titleId, fitted,
    title: 'The Hann-windowed power spectrum against k on log-log axes: the measured rings (hollow outside the ' +
      `fit over k = 2 to ${n / 4}), the fitted line and the rule's line k to the power −(H + 2) through the ` +
      'fitted rings\' mean; the numbers are in the table below',
    fit, rule: points.length ? windowedRule(stats) : null,
    xTicks: points.map((p) => p.x).filter((k) => (k & (k - 1)) === 0 || k === points.length),
    xLabel: 'wave number k (cycles across)', yLabel: 'P(k) windowed',
    legend: [fit ? `fitted over k = 2…${n / 4}, slope ${sig(slope, 3)}` : '',
             `rule ∝ k^−(H+2), slope ${sig(want, 3)}, through the fitted rings' mean`],
  });
}

export function drawHistogramPlot(box, figure, stats) {
  const { edges, counts, marks } = stats.histogram;
  histogramPlot(box, plotWidth(figure), {
    edges, counts, marks, titleId: 'lesson-histogram-title',
    title: 'Histogram of the lattice heights, each bar in the colour band of its heights, with the colour ' +
      'thresholds 0.5 and 1.7 marked; the numbers are in the table below',
  });
}
