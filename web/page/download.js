// The Download group: the terrain on screen as a 16-bit PNG, .r16 + .json,
// OBJ (+ .mtl) and a printable STL, each file made by the wasm's export
// library (the command line's own code) and saved through an <a download>.
// The PNG's container is written here: chunks with their CRC around the
// browser's own zlib stream (CompressionStream 'deflate'), no encoder shipped.
import { el } from './dom.js';

const WIDTH_MM_MAX = 10000;
const BASE_MM_MAX = 1000;
const WHAT = { scanlines: 0, pngText: 1, r16: 2, json: 3, obj: 4, mtl: 5, stl: 6, stem: 7 };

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

const CRC_TABLE = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}

// length, type, data, CRC of type and data (PNG's chunk layout, big-endian).
function chunk(type, data) {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; i++) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
  return out;
}

async function zlib(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// 16-bit grey, no alpha, side x side, the export library's samples and text.
async function png(level) {
  const side = 2 ** level + 1;
  const header = new Uint8Array(13);
  const hv = new DataView(header.buffer);
  hv.setUint32(0, side);
  hv.setUint32(4, side);
  header[8] = 16;   // bits per sample
  header[9] = 0;    // grey
  const parts = [new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header)];
  // "key\0value\0" pairs: each tEXt chunk is one key, a NUL and its value.
  const pairs = exported(WHAT.pngText);
  for (let at = 0; at < pairs.length;) {
    const keyEnd = pairs.indexOf(0, at);
    const valueEnd = pairs.indexOf(0, keyEnd + 1);
    parts.push(chunk('tEXt', pairs.slice(at, valueEnd)));
    at = valueEnd + 1;
  }
  parts.push(chunk('IDAT', await zlib(exported(WHAT.scanlines))));
  parts.push(chunk('IEND', new Uint8Array(0)));
  return parts;
}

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
  if (kind === 'png') {
    keep(stem + '.png', await png(s.level), 'image/png');
  } else if (kind === 'r16') {
    keep(stem + '.r16', [exported(WHAT.r16)], 'application/octet-stream');
    keep(stem + '.json', [exported(WHAT.json)], 'application/json');
  } else if (kind === 'obj') {
    keep(stem + '.obj', [exported(WHAT.obj)], 'model/obj');
    if (s.coloured) keep(stem + '.mtl', [exported(WHAT.mtl)], 'model/mtl');
  } else {
    const width = size(ui.width);
    const base = size(ui.base);
    showRefusal();
    if (width === null || base === null) {
      say(`No STL: the solid needs a width above 0 and at most ${WIDTH_MM_MAX} mm and a base above 0 and at most ${BASE_MM_MAX} mm.`, true);
      (width === null ? ui.width : ui.base).input.focus();
      return;
    }
    keep(stem + '.stl', [exported(WHAT.stl, width, base)], 'model/stl');
  }
  say('Saved ' + saved.join(' and ') + '.');
}

// A labelled millimetre field, with the message that says what it takes,
// shown while its value is not one.
function numberField(id, label, value, most, rule) {
  const wrap = el('label', { class: 'field', for: id }, label);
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
  const kinds = [['png', 'Height map (16-bit PNG)'], ['r16', 'Raw height map (.r16 + .json)'],
                 ['obj', 'Mesh (.obj)'], ['stl', 'Solid for printing (.stl)']];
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
  section.hidden = false;
  viewer.onStop(() => {
    for (const b of ui.buttons) b.disabled = true;
    say('The viewer has stopped; open its link again to download its terrain.');
  });
}
