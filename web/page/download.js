// The Download group: the terrain on screen as a 16-bit PNG, .r16 + .json,
// OBJ (+ .mtl), a printable STL and glTF (.glb), each file made by the wasm's
// export library (the command line's own code) and saved through an <a download>;
// refined sizes come from the export worker (refined.js).
import { el } from './dom.js';
import { pngParts } from './png.js';
import * as refined from './refined.js';

const WIDTH_MM_MAX = 10000;
const BASE_MM_MAX = 1000;
const WHAT = { scanlines: 0, pngText: 1, r16: 2, json: 3, obj: 4, mtl: 5, stl: 6, stem: 7, glb: 8 };

let viewer = null;
const ui = {};

// One file of the terrain shown, copied out of the wasm's buffer.
function exported(what, widthMm = 0, baseMm = 0) {
  const s = viewer.state();
  const n = viewer.module._webExport(what, s.seed >>> 0, s.rng >>> 0, widthMm, baseMm);
  if (n < 0) throw new Error('the export of this terrain did not fit its buffer');
  const p = viewer.module._webExportBuffer();
  return viewer.heapU8().slice(p, p + n);
}

const text = (bytes) => new TextDecoder().decode(bytes);

// 16-bit grey, no alpha, side x side, the export library's samples and text.
function png(level) {
  return pngParts(2 ** level + 1, exported(WHAT.pngText), exported(WHAT.scanlines));
}

function save(name, parts, type) {
  const url = URL.createObjectURL(new Blob(parts, { type }));
  const a = el('a', { href: url, download: name });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// A millimetre size from its input, or null with the input marked invalid.
function size(input, most) {
  const v = Number(input.value);
  const ok = input.value.trim() !== '' && Number.isFinite(v) && v > 0 && v <= most;
  input.setAttribute('aria-invalid', ok ? 'false' : 'true');
  return ok ? v : null;
}

function say(message, problem = false) {
  ui.status.textContent = message;
  ui.status.classList.toggle('problem', problem);
}

const kB = (n) => (n / 1000).toFixed(1) + ' kB';

async function download(kind) {
  if (viewer.stopped()) return;
  const s = viewer.state();
  const stem = text(exported(WHAT.stem));
  const saved = [];
  const keep = (name, parts, type) => {
    save(name, parts, type);
    saved.push(name + ' (' + kB(parts.reduce((n, p) => n + p.length, 0)) + ')');
  };
  if (refined.chosen() && kind !== 'stl') {
    await refined.download(kind, stem);
    return;
  }
  if (kind === 'png') {
    keep(stem + '.png', await png(s.level), 'image/png');
  } else if (kind === 'r16') {
    keep(stem + '.r16', [exported(WHAT.r16)], 'application/octet-stream');
    keep(stem + '.json', [exported(WHAT.json)], 'application/json');
  } else if (kind === 'obj') {
    keep(stem + '.obj', [exported(WHAT.obj)], 'model/obj');
    if (s.coloured) keep(stem + '.mtl', [exported(WHAT.mtl)], 'model/mtl');
  } else if (kind === 'glb') {
    keep(stem + '.glb', [exported(WHAT.glb)], 'model/gltf-binary');
  } else {
    const width = size(ui.width, WIDTH_MM_MAX);
    const base = size(ui.base, BASE_MM_MAX);
    if (width === null || base === null) {
      say(`The solid needs a width above 0 and at most ${WIDTH_MM_MAX} mm and a base above 0 and at most ${BASE_MM_MAX} mm.`, true);
      return;
    }
    if (refined.chosen()) {
      await refined.download(kind, stem, width, base);
      return;
    }
    keep(stem + '.stl', [exported(WHAT.stl, width, base)], 'model/stl');
  }
  say('Saved ' + saved.join(' and ') + '.');
}

function numberField(id, label, value, most) {
  const wrap = el('label', { class: 'field', for: id }, label + ' ');
  const input = el('input', { id, type: 'number', inputmode: 'decimal', min: '0', max: String(most),
                              step: 'any', value: String(value), required: '' });
  wrap.append(input);
  return { wrap, input };
}

export function init(v) {
  viewer = v;
  const section = document.getElementById('download');
  if (!section) return;
  section.replaceChildren();
  section.append(el('h2', { id: 'download-title' }, 'Download'));
  section.append(el('p', { class: 'hint' },
    'The terrain on screen, every vertex of its level at its exact height: the same files as the ' +
    'terrain-export command line writes for this view’s link.'));
  const buttons = el('div', { class: 'group', role: 'group', 'aria-label': 'Files' });
  const kinds = [['png', 'Height map (16-bit PNG)'], ['r16', 'Raw height map (.r16 + .json)'],
                 ['obj', 'Mesh (.obj)'], ['stl', 'Solid for printing (.stl)'], ['glb', 'Mesh for 3-D tools (.glb)']];
  ui.buttons = [];
  for (const [kind, name] of kinds) {
    const b = el('button', { class: 'cmd', type: 'button', 'data-download': kind }, name);
    b.addEventListener('click', () => {
      download(kind).catch((e) => say('The file could not be made: ' + e.message, true));
    });
    buttons.append(b);
    ui.buttons.push(b);
  }
  section.append(buttons);
  const sizes = el('div', { class: 'group', role: 'group', 'aria-label': 'Size of the printed solid' });
  const width = numberField('download-width', 'Solid width (mm)', 100, WIDTH_MM_MAX);
  const base = numberField('download-base', 'Base under the lowest point (mm)', 5, BASE_MM_MAX);
  ui.width = width.input;
  ui.base = base.input;
  sizes.append(width.wrap, base.wrap);
  section.append(sizes);
  ui.status = el('p', { id: 'download-status', role: 'status' });
  section.append(ui.status);
  // Last, so that its lines, which fill in later, move nothing above them.
  refined.init(viewer, section, { save, say, stem: () => text(exported(WHAT.stem)) });
  section.hidden = false;
  viewer.onStop(() => {
    for (const b of ui.buttons) b.disabled = true;
    say('The viewer has stopped; open its link again to download its terrain.');
  });
}
