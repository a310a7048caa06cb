// "An exact fractal surface beside it": the Fourier-filtered terrain of the same
// stream state and H, drawn by the viewer's own drawing beside the terrain on
// screen (each kept as an image, as Compare H's panels are), their slopes side by
// side against the rule's, and the Fourier ensemble's crease figure.
import { el } from './dom.js';
import { sig } from './lesson_tables.js';
import { snapshot } from './lesson_compare.js';
import { creaseFigure, measureEnsemble, terrainOf } from './lesson_creases.js';

const SETTLE_MS = 150;
const round = (x) => sig(x, 3);
const orDash = (x) => (x === null || x === undefined ? '—' : round(x));

let viewer = null;
let lesson = null;     // { drawCurrent(), stats() } from the panel
const ui = {};
let drawnKey = '';     // the terrain and camera the images show
let measuredKey = '';  // the terrain the ensemble is of
let pending = 0;
const urls = [];

const terrainKey = (s) => `${s.rng >>> 0} ${s.level} ${s.h} ${s.mountain}`;
const viewKey = (s) => [terrainKey(s), s.coloured, s.azimuth, s.elevation, s.twist, s.zoom,
                        document.getElementById('canvas').width].join(' ');

// Each picture's figure: a picture joins it once it has its image, since an
// img with no src is no image at all.
const figureOf = new Map();

function showImage(img, canvas) {
  canvas.toBlob((blob) => {
    if (!blob) return;
    const url = URL.createObjectURL(blob);
    urls.push(url);
    img.src = url;
    if (!img.isConnected) figureOf.get(img).prepend(img);
  }, 'image/png');
}

// Both pictures in one task, the page's own picture back after: none is ever shown.
function capture() {
  const s = viewer.state();
  drawnKey = viewKey(s);
  viewer.lessonStep(viewer.lessonStepCount() - 1);
  viewer.lessonDraw();
  const midpoint = snapshot();
  viewer.lessonFourier();
  viewer.lessonDraw();
  const fourier = snapshot();
  lesson.drawCurrent();
  for (const u of urls.splice(0)) URL.revokeObjectURL(u);
  const h = Number(s.h.toPrecision(2));
  ui.midpointImage.alt = `The terrain on screen, by midpoint displacement, at H = ${h}` +
    (s.mountain ? ', pulled onto the cone' : '');
  ui.fourierImage.alt = `The Fourier-filtered landscape of the same random numbers at H = ${h}`;
  showImage(ui.midpointImage, midpoint);
  showImage(ui.fourierImage, fourier);
}

function fillTable(mid, four) {
  const rows = [
    ['S(r) slope', mid.slope, four.slope, mid.h],
    ['P(k) slope, every ring', mid.spectrumSlope, four.spectrumSlope, -(mid.h + 2)],
    ['P(k) slope, windowed, middle octaves', mid.spectrumWindowedSlope, four.spectrumWindowedSlope, -(mid.h + 2)],
    ['Crease ratio, over 100 terrains', ui.midpointRatio, four.ensemble.creaseRatio, 1],
  ];
  ui.body.replaceChildren(...rows.map(([what, a, b, rule]) => {
    const tr = el('tr');
    tr.append(el('th', { scope: 'row' }, what), el('td', {}, orDash(a)), el('td', {}, orDash(b)),
              el('td', {}, round(rule)));
    return tr;
  }));
}

// The Fourier ensemble, once per terrain and one at a time, as the creases' is.
let busy = false;
async function measure() {
  const s = viewer.state();
  const key = terrainKey(s);
  if (measuredKey === key || busy || viewer.stopped() || !ui.section.getClientRects().length) return;
  busy = true;
  ui.section.dataset.ready = 'false';
  const json = await measureEnsemble(ui.crease, terrainOf(s), 1, () => terrainKey(viewer.state()) === key);
  busy = false;
  if (terrainKey(viewer.state()) === key) measuredKey = key;
  if (json) {
    ui.fourier = json;
    fillTable(lesson.stats(), json);
    ui.table.hidden = false;
    ui.section.dataset.ready = 'true';
  }
  measure();
}

// The midpoint ensemble's crease ratio, for the table, when the creases figure has it.
export function setMidpointRatio(ratio) {
  ui.midpointRatio = ratio;
  if (ui.fourier && measuredKey === terrainKey(viewer.state())) fillTable(lesson.stats(), ui.fourier);
}

// The section. panel: { drawCurrent(), the picture of the lesson's step drawn
// now; stats(), the JSON of the terrain on screen }.
export function buildFourier(v, panel) {
  viewer = v;
  lesson = panel;
  ui.section = el('section', { id: 'lesson-fourier', 'aria-labelledby': 'lesson-fourier-title' });
  ui.section.append(el('h3', { id: 'lesson-fourier-title' }, 'An exact fractal surface beside it'));
  ui.section.append(el('p', {}, 'Fourier filtering makes a surface whose spectrum follows the rule by ' +
    'construction: n × n Gaussian deviates from the same random stream, their 2-D Fourier transform multiplied ' +
    'by |k|^−(H+2)/2, transformed back and scaled to the spread of this terrain\'s landscape. It wraps around ' +
    'at its edges, so it tiles seamlessly, and nothing in it is made along lines.'));
  ui.mountain = el('p', { class: 'lesson-note', id: 'lesson-fourier-mountain' }, 'The Fourier surface is always ' +
    'a landscape: it has no cone, so beside the mountain on screen it shows what the open landscape would be.');
  ui.mountain.hidden = true;
  const grid = el('div', { class: 'compare-grid fourier-grid', id: 'lesson-fourier-grid' });
  const panelOf = (title, id) => {
    const fig = el('figure', { class: 'fourier-panel' });
    const img = el('img', { id, alt: title });
    figureOf.set(img, fig);
    fig.append(el('figcaption', {}, title));
    grid.append(fig);
    return img;
  };
  ui.midpointImage = panelOf('Midpoint displacement (on screen)', 'lesson-fourier-midpoint');
  ui.fourierImage = panelOf('Fourier filtering', 'lesson-fourier-image');
  const t = el('table', { class: 'lesson-table', id: 'lesson-fourier-table' });
  t.append(el('caption', {}, 'The terrain on screen and the Fourier surface of the same random numbers, measured ' +
    'the same way, against the spread rule'));
  const head = el('tr');
  for (const h of ['Measure', 'Midpoint', 'Fourier', 'Rule']) head.append(el('th', { scope: 'col' }, h));
  const thead = el('thead');
  thead.append(head);
  ui.body = el('tbody');
  t.append(thead, ui.body);
  t.hidden = true;   // until its numbers are there
  ui.table = t;
  ui.crease = creaseFigure('lesson-fourier-creases', 'The Fourier surface\'s mean squared second difference');
  ui.section.append(ui.mountain, grid, t, el('h4', {}, 'Its creases'), ui.crease.progressWrap, ui.crease.figure,
                    ui.crease.ratio, ui.crease.slopes);
  return ui.section;
}

// The panel opened, a new terrain or a new view: the pictures follow once the
// view rests, the measures once per terrain.
export function fourierChanged(open) {
  clearTimeout(pending);
  if (!open || viewer.stopped()) return;
  const s = viewer.state();
  ui.mountain.hidden = !s.mountain;
  if (terrainKey(s) !== measuredKey) measure();
  if (viewKey(s) === drawnKey) return;
  pending = setTimeout(() => {
    pending = 0;
    if (!viewer.stopped() && viewKey(viewer.state()) !== drawnKey) capture();
  }, SETTLE_MS);
}

export function stopFourier() { clearTimeout(pending); }
