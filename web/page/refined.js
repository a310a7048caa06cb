// The Download group's sizes: the viewer's lattice, or the terrain on screen
// continued to the refined levels the worker offers (contract.js: 257 and 1025
// a side, the command line's --refine 8 and 10). The
// export worker makes, measures, names and writes the files of every size; the
// page shows each file's size before it is saved and a progress bar for
// anything over 100 ms, and its own thread only receives finished parts, so
// input never waits on it.
import { REFINE_LEVELS } from './contract.js';
import { el } from './dom.js';

const sideOf = (n) => 2 ** n + 1;
const SIZES = [[0, 'The viewer’s'], ...REFINE_LEVELS.map((n) => [n, `${sideOf(n)} × ${sideOf(n)}`])];
const SHOWN = [['png', 'PNG'], ['tif', 'GeoTIFF'], ['r16', '.r16 + .json'], ['obj', '.obj'], ['stl', '.stl'],
               ['glb', '.glb']];

let viewer = null;
let page = null;       // { save, say } of the Download group
let worker = null;
let level = 0;         // the chosen refined level; 0 the viewer's lattice
let jobs = 0;
const pending = new Map();
const ui = {};
let shownFor = '';     // the terrain and level the sizes are shown for
let engaged = false;   // whether the group has been pointed at or focused: no worker before

const MB = (n) => (n >= 1e6 ? (n / 1e6).toFixed(1) + ' MB' : (n / 1000).toFixed(1) + ' kB');

function terrainOf(s) {
  return { seed: s.seed >>> 0, rng: s.rng >>> 0, level: s.level, h: s.h, mountain: s.mountain, coloured: s.coloured };
}

function side(t) { return sideOf(level || t.level); }

// The worker's answer to one job; onProgress(fraction) as it goes. The bar shows after 100 ms.
function ask(message, what) {
  if (!worker) {
    worker = new Worker('export-worker.js', { type: 'module' });
    worker.onmessage = ({ data }) => {
      const job = pending.get(data.id);
      if (!job) return;
      if (data.progress !== undefined) {
        ui.progress.value = data.progress;
        return;
      }
      pending.delete(data.id);
      if (data.error) job.reject(new Error(data.error));
      else job.resolve(data);
    };
    worker.onerror = (e) => {
      for (const job of pending.values()) job.reject(new Error(e.message || 'the export worker failed'));
      pending.clear();
    };
  }
  const id = ++jobs;
  ui.progress.value = 0;
  ui.progressLabel.textContent = what;
  const timer = setTimeout(() => { ui.progressWrap.hidden = false; }, 100);
  return new Promise((resolve, reject) => {
    pending.set(id, { resolve, reject });
    worker.postMessage({ ...message, id });
  }).finally(() => {
    clearTimeout(timer);
    if (pending.size === 0) ui.progressWrap.hidden = true;
  });
}

// The sizes of the files of the terrain on screen at the chosen size.
async function showSizes() {
  if (!viewer || viewer.stopped() || !engaged) return;
  const t = terrainOf(viewer.state());
  const key = JSON.stringify([t, level]);
  if (key === shownFor) return;
  shownFor = key;
  ui.sizes.textContent = 'Measuring the files…';
  try {
    const { sizes } = await ask({ op: 'sizes', terrain: t, n: level }, 'Measuring the files');
    if (shownFor !== key) return;
    const n = side(t);
    ui.sizes.textContent = `${n} × ${n}: ` + SHOWN.map(([k, name]) =>
      `${name} ${MB(k === 'r16' ? sizes.r16 + sizes.json : k === 'obj' ? sizes.obj + sizes.mtl : sizes[k])}`).join(', ');
  } catch (e) {
    if (shownFor === key) ui.sizes.textContent = 'The sizes could not be measured: ' + e.message;
  }
}

// Saves the files of one kind at the chosen size (the solid's width and base in mm).
export async function download(kind, width = 0, base = 0) {
  const t = terrainOf(viewer.state());
  const { files } = await ask({ op: 'files', terrain: t, n: level, kind, width, base },
                              'Writing the ' + kind.toUpperCase());
  const saved = [];
  for (const f of files) {
    page.save(f.name, [f.blob], f.type);
    saved.push(f.name + ' (' + MB(f.blob.size) + ')');
  }
  page.say('Saved ' + saved.join(' and ') + '.');
}

export function init(v, section, downloadPage) {
  viewer = v;
  page = downloadPage;
  const group = el('div', { class: 'group', role: 'radiogroup', 'aria-label': 'Size of the files' });
  for (const [n, name] of SIZES) {
    const id = 'download-size-' + (n || 'viewer');
    const input = el('input', { type: 'radio', name: 'download-size', id, value: String(n) });
    if (n === 0) input.checked = true;
    input.addEventListener('change', () => {
      if (!input.checked) return;
      engaged = true;
      level = n;
      shownFor = '';
      showSizes();
    });
    const label = el('label', { class: 'field' });
    const text = el('span', {}, ' ' + name);
    if (n === 0) ui.viewerSize = text;
    label.append(input, text);
    group.append(label);
  }
  ui.sizes = el('p', { class: 'hint', id: 'download-sizes', 'aria-live': 'polite' });
  ui.progressWrap = el('div', { class: 'group', id: 'download-progress' });
  ui.progressLabel = el('span', { id: 'download-progress-label' });
  ui.progress = el('progress', { max: '1', value: '0', 'aria-labelledby': 'download-progress-label' });
  ui.progressWrap.append(ui.progressLabel, ' ', ui.progress);
  ui.progressWrap.hidden = true;
  section.append(group, ui.sizes, ui.progressWrap);
  // Sizes follow the terrain, once it has been still for a moment.
  let timer = 0;
  // The viewer's lattice by its side: 65 x 65 at level 6.
  const name = () => {
    if (viewer.stopped()) return;
    const n = sideOf(viewer.state().level);
    ui.viewerSize.textContent = ` ${n} × ${n} (the viewer’s)`;
  };
  name();
  viewer.onChange(() => {
    name();
    clearTimeout(timer);
    timer = setTimeout(showSizes, 300);
  });
  // Measured once the group is reached, by pointer or focus, before any of its buttons acts.
  const engage = () => {
    if (engaged) return;
    engaged = true;
    showSizes();
  };
  section.addEventListener('pointerenter', engage);
  section.addEventListener('focusin', engage);
}
