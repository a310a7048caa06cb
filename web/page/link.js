// The link to this view: the random stream's state before the current
// terrain's synthesis, the settings and the camera, so that it opens with one
// synthesis whatever came before. Reads that form and the older one (the
// seed and every command since the start, replayed), and refuses anything
// else with a message, acting on none of it.

export const MAX_KEYS = 20000;   // commands an older link may replay
const U32 = /^(0|[1-9][0-9]{0,9})$/;
const INT = /^-?(0|[1-9][0-9]{0,9})$/;

// The shortest decimal that reads back as the float h: the viewer's own
// printer, set once the link starts.
let printFloat = null;
export function floatText(h) {
  return printFloat(h);
}

// Whether the viewer takes an H step: the double sum above 0.01, its float below 1.99.
function stepTaken(h, delta) {
  const sum = h + Math.fround(delta);
  return sum > 0.01 && Math.fround(sum) < 1.99;
}

// Every H the arrow keys reach from the start, as the floats the viewer holds.
export const REACHABLE_H = (() => {
  const seen = new Set([Math.fround(0.6)]);
  const todo = [Math.fround(0.6)];
  while (todo.length && seen.size < 1000) {
    const h = todo.pop();
    for (const d of [0.2, -0.2]) {
      if (!stepTaken(h, d)) continue;
      const t = Math.fround(h + Math.fround(d));
      if (!seen.has(t)) { seen.add(t); todo.push(t); }
    }
  }
  return seen;
})();

function u32(text) {
  return text !== null && U32.test(text) && Number(text) <= 4294967295 ? Number(text) : null;
}

// An angle the drags reach (a multiple of 3 in -357..357) and a zoom (-16..-6 by 0.5).
function angle(text) {
  if (!INT.test(text)) return null;
  const a = Number(text);
  return a % 3 === 0 && a >= -357 && a <= 357 ? a : null;
}
function zoom(text) {
  if (!/^-?[0-9]{1,2}(\.[05])?$/.test(text)) return null;
  const z = Number(text);
  return z >= -16 && z <= -6 ? z : null;
}

// The camera of `view=AZ,EL,TW,ZOOM`, or null.
export function parseView(text) {
  const v = text.split(',');
  if (v.length !== 4) return null;
  const c = { azimuth: angle(v[0]), elevation: angle(v[1]), twist: angle(v[2]), zoom: zoom(v[3]) };
  return Object.values(c).some((x) => x === null) ? null : c;
}

// What an address asks for: { seed, view (the short form's whole state) or
// keys and camera (the older form), problems: [text] }. Values in a problem
// are left out whole.
export function parseAddress(search) {
  const params = new URLSearchParams(search);
  const out = { seed: null, state: null, keys: '', camera: null, problems: [] };
  const shown = (s) => JSON.stringify(s.length > 40 ? s.slice(0, 40) + '…' : s);
  const seedText = params.get('seed');
  if (seedText !== null) {
    out.seed = u32(seedText);
    if (out.seed === null)
      out.problems.push(`The seed ${shown(seedText)} is not a whole number from 0 to 4294967295; the clock is used.`);
  }
  if (params.has('rng')) {
    const rng = u32(params.get('rng'));
    const level = /^[1-6]$/.test(params.get('level') || '') ? Number(params.get('level')) : null;
    const hText = params.get('h') || '';
    const h = /^[0-9]\.[0-9]{1,9}$|^[0-9]$/.test(hText) ? Math.fround(Number(hText)) : null;
    const flag = (name) => (/^[01]$/.test(params.get(name) || '') ? Number(params.get(name)) : null);
    const mountain = flag('mountain'), coloured = flag('colours');
    const camera = parseView(params.get('view') || '');
    const pointer = (params.get('pointer') || '0,0').split(',');
    const int32 = (t) => (INT.test(t) && Math.abs(Number(t)) < 2 ** 31 ? Number(t) : null);
    const [lastX, lastY] = pointer.length === 2 ? pointer.map(int32) : [null, null];
    const bad = [];
    if (rng === null) bad.push('rng');
    if (level === null) bad.push('level');
    if (h === null || !REACHABLE_H.has(h)) bad.push('h');
    if (mountain === null) bad.push('mountain');
    if (coloured === null) bad.push('colours');
    if (camera === null) bad.push('view');
    if (lastX === null || lastY === null) bad.push('pointer');
    if (bad.length) {
      out.problems.push(`This link's ${bad.join(', ')} ${bad.length > 1 ? 'are' : 'is'} not a view the viewer can show; it starts from the first view.`);
    } else {
      out.state = { rng, level, h, mountain, coloured, ...camera, lastX, lastY };
    }
    return out;
  }
  const keys = params.get('keys');
  if (keys !== null) {
    if (!/^[1-6cmud]*$/.test(keys)) {
      out.problems.push(`The commands ${shown(keys)} hold letters other than 1-6, c, m, u and d; none of them is replayed.`);
    } else if (keys.length > MAX_KEYS) {
      out.problems.push(`This link holds ${keys.length} commands, more than the ${MAX_KEYS} the page replays; none of them is replayed.`);
    } else {
      out.keys = keys;
    }
  }
  const view = params.get('view');
  if (view !== null) {
    out.camera = parseView(view);
    if (out.camera === null)
      out.problems.push(`The view ${shown(view)} is not one the viewer can reach; it starts from the first view.`);
  }
  return out;
}

// The short address of a state.
export function addressOf(s) {
  return '?seed=' + s.seed + '&rng=' + s.rng + '&level=' + s.level + '&h=' + floatText(s.h) +
    '&mountain=' + s.mountain + '&colours=' + s.coloured +
    '&view=' + [s.azimuth, s.elevation, s.twist, s.zoom].join(',') + '&pointer=' + s.lastX + ',' + s.lastY;
}

function here() {
  return location.origin === 'null' ? location.href.split('?')[0] : location.origin + location.pathname;
}

// The older form: its commands replayed through the viewer's own keys, then
// its camera set as the short form sets it, which synthesizes once more from
// the stream's state before the terrain the commands left: the same terrain.
function replay(viewer, keys, camera) {
  for (const c of keys) {
    if (c === 'u') viewer.specialKey(101);
    else if (c === 'd') viewer.specialKey(103);
    else viewer.key(c.charCodeAt(0));
  }
  if (!camera) return;
  const s = viewer.state();
  viewer.restore({ ...s, ...camera, rng: s.rng });
}

export function startLink(viewer, request, showProblem) {
  printFloat = (h) => viewer.floatText(h);
  const link = document.getElementById('link');
  const again = document.getElementById('again');
  let address = '';
  viewer.link = () => address;
  if (request.state) viewer.restore(request.state);
  else if (request.keys || request.camera) replay(viewer, request.keys, request.camera);
  for (const p of request.problems) showProblem(p);
  const update = (s) => {
    address = here() + addressOf(s);
    link.href = address;
    again.href = address;
  };
  viewer.onChange(update);
  update(viewer.state());
}
