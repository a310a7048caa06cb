// "Where midpoint displacement creases": an ensemble of terrains like the one on
// screen, measured in the export worker, as one figure (the mean squared second
// difference at each vertex, grey to its own maximum) with the crease ratio, and
// the ensemble's mean and sample sd of the two slopes. The Fourier panel draws its
// own ensemble's figure with the same functions.
import { el } from './dom.js';
import { sig } from './lesson_tables.js';
import { askWorker } from './lesson_worker.js';

export const ENSEMBLE_TERRAINS = 100;
const round = (x) => sig(x, 3);

// The map as a grey image on canvas: black 0, white the map's largest value.
// The canvas has one pixel per vertex, drawn larger with hard edges.
export function drawCreaseMap(canvas, map) {
  const side = map.length;
  let top = 0;
  for (const row of map) for (const v of row) if (v > top) top = v;
  canvas.width = side;
  canvas.height = side;
  const g = canvas.getContext('2d');
  const image = g.createImageData(side, side);
  map.forEach((row, i) => row.forEach((v, j) => {
    const grey = top > 0 ? Math.round(255 * v / top) : 0;
    const at = 4 * (i * side + j);
    image.data.set([grey, grey, grey, 255], at);
  }));
  g.putImageData(image, 0, 0);
  return top;
}

// The terrain's fields a job needs, from the viewer's state.
export const terrainOf = (s) => ({ seed: s.seed >>> 0, rng: s.rng >>> 0, level: s.level, h: s.h, mountain: s.mountain });

const pm = (m) => `${round(m.mean)} ± ${round(m.sd)}`;

// The ensemble's words: its ratio, and its slopes against the rule's.
export function ensembleWords(e, h) {
  const n = e.terrains;
  const ratio = e.creaseRatio === null || e.creaseRatio === undefined ? 'There is no crease ratio below level 3: ' +
    'every vertex lies on a line of the first passes.' : `Crease ratio ${round(e.creaseRatio)}: across the lines, ` +
    `the surface bends ${round(e.creaseRatio)} times as much as elsewhere (1 would be no crease).`;
  const parts = [];
  if (e.slope && e.slope.mean !== null && e.slope.mean !== undefined) {
    parts.push(`S(r) slope ${pm(e.slope)} (the rule: ${round(h)})`);
  }
  const w = e.spectrumWindowedSlope;
  if (w && w.mean !== null && w.mean !== undefined) parts.push(`windowed P(k) slope ${pm(w)} (the rule: ${round(-(h + 2))})`);
  const slopes = parts.length ? `Over ${n} terrains like this one, mean ± sample sd: ${parts.join('; ')}.`
    : `Over ${n} terrains like this one: no slope to fit at this level.`;
  return { ratio, slopes };
}

// One figure's elements: the image, its ratio and slopes, and a progress bar.
export function creaseFigure(id, title) {
  const f = {};
  f.figure = el('figure', { class: 'lesson-crease', id });
  f.canvas = el('canvas', { class: 'crease-map', role: 'img', 'aria-label': title, id: id + '-map', width: '65',
                            height: '65' });
  f.caption = el('figcaption', { class: 'hint' });
  f.progressWrap = el('p', { class: 'lesson-progress' });
  f.progressLabel = el('span', { id: id + '-progress-label' }, `Measuring ${ENSEMBLE_TERRAINS} terrains…`);
  f.progress = el('progress', { max: '1', value: '0', 'aria-labelledby': id + '-progress-label' });
  f.progressWrap.append(f.progressLabel, ' ', f.progress);
  f.progressWrap.hidden = true;
  f.ratio = el('p', { id: id + '-ratio' });
  f.slopes = el('p', { id: id + '-slopes' });
  f.figure.append(f.canvas, f.caption);
  f.title = title;
  return f;
}

// Fills a figure from the JSON text the worker wrote (the command line's).
export function showEnsemble(f, json) {
  const e = json.ensemble;
  const top = drawCreaseMap(f.canvas, e.creaseMap);
  const side = e.creaseMap.length;
  const words = ensembleWords(e, json.h);
  f.canvas.setAttribute('aria-label', `${f.title}: ${side} × ${side} vertices, grey from black (0) to white ` +
    `(${sig(top, 3)}). ${words.ratio}`);
  f.caption.textContent = `The mean of (z[i][j−1] − 2z[i][j] + z[i][j+1])² + (z[i−1][j] − 2z[i][j] + z[i+1][j])² ` +
    `over ${e.terrains} terrains, at each of the ${side} × ${side} vertices (0 on the border): black 0, white ` +
    `${sig(top, 3)}, the map's largest.`;
  f.ratio.textContent = words.ratio;
  f.slopes.textContent = words.slopes;
}

// Runs an ensemble job for the figure, its bar shown after 100 ms; resolves to
// the parsed JSON, or null when `current()` says the terrain has changed meanwhile.
export async function measureEnsemble(f, terrain, fourier, current) {
  f.progress.value = 0;
  const timer = setTimeout(() => { f.progressWrap.hidden = false; }, 100);
  try {
    const text = await askWorker({ what: 'ensemble', terrain, fourier, terrains: ENSEMBLE_TERRAINS },
                                 (x) => { f.progress.value = x; });
    if (!current()) return null;
    const json = JSON.parse(text);
    showEnsemble(f, json);
    return json;
  } catch (e) {
    if (current()) f.ratio.textContent = 'The ensemble could not be measured: ' + e.message;
    return null;
  } finally {
    clearTimeout(timer);
    f.progressWrap.hidden = true;
  }
}

// ---- the section for the terrain on screen ----

let viewer = null;
let panel = null;        // { measured(json) }: the ensemble's JSON as it arrives
let section = null;
let fig = null;
let measuredKey = '';
const keyOf = (s) => `${s.rng >>> 0} ${s.level} ${s.h} ${s.mountain}`;

export function buildCreases(v, lesson) {
  viewer = v;
  panel = lesson;
  section = el('section', { id: 'lesson-creases', 'aria-labelledby': 'lesson-creases-title' });
  section.append(el('h3', { id: 'lesson-creases-title' }, 'Where midpoint displacement creases'));
  section.append(el('p', {}, 'A vertex made by the first passes never moves again, and every later vertex ' +
    'starts at the average of its neighbours: the surface bends more across the rows and columns at n/4, n/2 ' +
    'and 3n/4 than elsewhere. The crease ratio is the curvature across those lines against the curvature ' +
    `elsewhere, over ${ENSEMBLE_TERRAINS} terrains like this one: the first from this terrain's random stream ` +
    'state, each next from where the last one left the stream, at this level, H and mode.'));
  fig = creaseFigure('lesson-creases-figure', 'Where midpoint displacement creases: the mean squared second ' +
    'difference at each vertex');
  section.append(fig.progressWrap, fig.figure, fig.ratio, fig.slopes);
  return section;
}

// The panel opened or a new terrain: its ensemble, once per terrain and one at a
// time; a terrain that came meanwhile (an H dragged along) is measured after it.
let busy = false;
export async function creasesChanged(open) {
  if (!open || viewer.stopped() || busy) return;
  const s = viewer.state();
  const key = keyOf(s);
  if (key === measuredKey) return;
  busy = true;
  section.dataset.ready = 'false';
  const t0 = performance.now();
  const json = await measureEnsemble(fig, terrainOf(s), 0, () => keyOf(viewer.state()) === key);
  busy = false;
  if (keyOf(viewer.state()) === key) measuredKey = key;   // measured, or failed and said so
  if (json) {
    section.dataset.ms = String(Math.round(performance.now() - t0));
    section.dataset.ready = 'true';
    panel.measured(json);
  }
  creasesChanged(section.getClientRects().length > 0);
}
