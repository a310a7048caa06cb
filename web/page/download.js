// The Download group: the terrain on screen as a 16-bit PNG, a GeoTIFF of its
// heights, .r16 + .json, OBJ (+ .mtl), a printable STL and glTF (.glb), each file made by the export
// worker (refined.js: the command line's own code, off the page's thread) and
// saved through an <a download>.
import { BASE_MM_MAX, WIDTH_MM_MAX } from './contract.js';
import { el } from './dom.js';
import * as refined from './refined.js';

let viewer = null;
const ui = {};

function save(name, parts, type) {
  const url = URL.createObjectURL(new Blob(parts, { type }));
  const a = el('a', { href: url, download: name });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// A millimetre size from its field, or null with the field marked invalid
// and its message shown beside it.
function size(field) {
  const { input, problem, most } = field;
  const v = Number(input.value);
  const ok = input.value.trim() !== '' && Number.isFinite(v) && v > 0 && v <= most;
  input.setAttribute('aria-invalid', ok ? 'false' : 'true');
  problem.hidden = ok;
  return ok ? v : null;
}

// The STL button names the fields that keep it from making the solid.
function showRefusal() {
  const bad = [ui.width, ui.base].filter((f) => f.input.getAttribute('aria-invalid') === 'true');
  if (bad.length) ui.stl.setAttribute('aria-describedby', bad.map((f) => f.problem.id).join(' '));
  else ui.stl.removeAttribute('aria-describedby');
}

function say(message, problem = false) {
  ui.status.textContent = message;
  ui.status.classList.toggle('problem', problem);
}

async function download(kind) {
  if (viewer.stopped()) return;
  let width = 0;
  let base = 0;
  if (kind === 'stl') {
    width = size(ui.width);
    base = size(ui.base);
    showRefusal();
    if (width === null || base === null) {
      say(`No STL: the solid needs a width above 0 and at most ${WIDTH_MM_MAX} mm and a base above 0 and at most ${BASE_MM_MAX} mm.`, true);
      (width === null ? ui.width : ui.base).input.focus();
      return;
    }
  }
  await refined.download(kind, width, base);
}

// A labelled millimetre field, with the message that says what it takes,
// shown while its value is not one.
function numberField(id, label, value, most, rule) {
  const wrap = el('label', { class: 'field' }, label);
  const input = el('input', { id, type: 'number', inputmode: 'decimal', min: '0', max: String(most),
                              step: 'any', value: String(value), required: '',
                              'aria-describedby': id + '-problem' });
  const problem = el('span', { id: id + '-problem', class: 'field-problem problem', hidden: '' }, rule);
  wrap.append(input, problem);
  const field = { wrap, input, problem, most };
  input.addEventListener('input', () => { size(field); showRefusal(); });
  return field;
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
  const kinds = [['png', 'Height map (16-bit PNG)'], ['tif', 'Heights for GIS (GeoTIFF)'],
                 ['r16', 'Raw height map (.r16 + .json)'],
                 ['obj', 'Mesh (.obj)'], ['glb', 'Mesh for 3-D tools (.glb)'], ['stl', 'Solid for printing (.stl)']];
  // The solid's sizes stand before its button, in a group of their own.
  const sizes = el('div', { class: 'group solid', role: 'group', 'aria-label': 'The printed solid' });
  ui.width = numberField('download-width', 'Solid width (mm)', 100, WIDTH_MM_MAX,
                         `A width above 0 and at most ${WIDTH_MM_MAX} mm.`);
  ui.base = numberField('download-base', 'Base under the lowest point (mm)', 5, BASE_MM_MAX,
                        `A base above 0 and at most ${BASE_MM_MAX} mm.`);
  sizes.append(ui.width.wrap, ui.base.wrap);
  ui.buttons = [];
  for (const [kind, name] of kinds) {
    const b = el('button', { class: 'cmd', type: 'button', 'data-download': kind }, name);
    b.addEventListener('click', () => {
      download(kind).catch((e) => say('The file could not be made: ' + e.message, true));
    });
    (kind === 'stl' ? sizes : buttons).append(b);
    ui.buttons.push(b);
    if (kind === 'stl') ui.stl = b;
  }
  section.append(buttons, sizes);
  ui.status = el('p', { id: 'download-status', role: 'status' });
  section.append(ui.status);
  // Last, so that its lines, which fill in later, move nothing above them.
  refined.init(viewer, section, { save, say });
  section.hidden = false;
  viewer.onStop(() => {
    for (const b of ui.buttons) b.disabled = true;
    say('The viewer has stopped; open its link again to download its terrain.');
  });
}
