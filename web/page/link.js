// The link to this view: the random stream's state before the current
// terrain's synthesis, the settings and the camera, so that it opens with one
// synthesis whatever came before. Opens that form and the older one (the
// seed and every command since the start, replayed); the viewer reads and
// writes both, and refuses anything else with a reason, acting on none of it.
import { LINK_LETTER } from './contract.js';

// What an address asks for, read by the viewer's own link grammar (the one
// terrain-export reads, so both open and refuse the same addresses):
// { seed, state (the short form's whole state) or keys and camera (the older
// form), problems: [text] }. A refused link is acted on not at all.
export function readAddress(viewer, search) {
  const out = { seed: null, state: null, keys: '', camera: null, problems: [] };
  const r = viewer.parseLink(search);
  if (r.status === 1) return out;
  if (r.status !== 0) {
    out.problems.push(`This link cannot be opened: ${r.problem}. The viewer starts from a new terrain.`);
    return out;
  }
  const q = r.request;
  out.seed = q.seed;
  const camera = q.hasView ? { azimuth: q.azimuth, elevation: q.elevation, twist: q.twist, zoom: q.zoom } : null;
  if (q.shortForm) {
    // Without a view or a pointer, the viewer's own start values stay.
    out.state = { rng: q.rng, level: q.level, h: q.h, mountain: q.mountain, coloured: q.coloured, ...camera,
                  ...(q.hasPointer ? { lastX: q.lastX, lastY: q.lastY } : {}) };
  } else {
    out.keys = q.keys;
    out.camera = camera;
  }
  return out;
}

function here() {
  return location.origin === 'null' ? location.href.split('?')[0] : location.origin + location.pathname;
}

// The older form: its commands replayed through the viewer's own keys, then
// its camera set as the short form sets it, which synthesizes once more from
// the stream's state before the terrain the commands left: the same terrain.
function replay(viewer, keys, camera) {
  for (const c of keys) {
    if (Object.hasOwn(LINK_LETTER, c)) viewer.specialKey(LINK_LETTER[c]);
    else viewer.key(c);
  }
  if (!camera) return;
  const s = viewer.state();
  viewer.restore({ ...s, ...camera, rng: s.rng });
}

export function startLink(viewer, request, showProblem) {
  const link = document.getElementById('link');
  const again = document.getElementById('again');
  let address = '';
  if (request.state) viewer.restore({ ...viewer.state(), ...request.state });
  else if (request.keys || request.camera) replay(viewer, request.keys, request.camera);
  for (const p of request.problems) showProblem(p);
  const update = (s) => {
    address = here() + viewer.linkOf(s);
    link.href = address;
    again.href = address;
  };
  viewer.onChange(update);
  update(viewer.state());
}
