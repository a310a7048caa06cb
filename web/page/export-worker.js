// The Download group's worker: its own build of the export library
// (terrain-export-worker.wasm, a bare module) makes the terrain on screen again from its
// state, refined or not, measures its files and writes them, posting progress
// as each buffer fills; the page's thread only receives the finished parts.
import { NAME_CAPACITY, OPERATION } from './contract.js';
import { pngParts } from './png.js';

const TYPES = { png: 'image/png', r16: 'application/octet-stream', json: 'application/json', obj: 'model/obj',
                mtl: 'model/mtl', stl: 'model/stl', glb: 'model/gltf-binary', tif: 'image/tiff' };

let sink = null;   // where the wasm's chunks go: { parts, bytes, onBytes }
let module = null; // the module's exports, once instantiated
// Its imports: each filled buffer, copied out at once, and memory growth (nothing to redo).
const imports = {
  env: {
    workerChunk(at, length) {
      const bytes = new Uint8Array(module.memory.buffer, at, length);
      if (sink.parts) sink.parts.push(bytes.slice());
      sink.bytes += length;
      if (sink.onBytes) sink.onBytes(sink.bytes);
    },
    emscripten_notify_memory_growth() {},
  },
};
const ready = fetch('terrain-export-worker.wasm')
  .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error('the export module could not be loaded'))))
  .then((bytes) => WebAssembly.instantiate(bytes, imports))
  .then(({ instance }) => {
    instance.exports._initialize();
    return instance.exports;
  });
let made = '';       // the terrain and level the worker's grid holds
let measured = null; // that terrain's file sizes, with its PNG

// One file through the wasm: its parts (count: only their length). onBytes(n) as it goes.
// `what` is one of contract.js's OPERATION.
function write(what, { count = false, mtl = '', width = 0, base = 0, onBytes = null } = {}) {
  sink = { parts: count ? null : [], bytes: 0, onBytes };
  const name = new TextEncoder().encode(mtl);
  if (name.length >= NAME_CAPACITY) throw new Error(`the file name ${mtl} is longer than ${NAME_CAPACITY - 1} bytes`);
  const at = module.workerBuffer();
  new Uint8Array(module.memory.buffer, at, NAME_CAPACITY).set([...name, 0]);
  if (module.workerWrite(what, width, base) !== 0) throw new Error('the export of this terrain failed');
  return sink;
}

// A file's size before it is written (OPERATION r16, stl or glb).
function size(what) {
  const n = module.workerSize(what);
  if (n < 0) throw new Error('the size of this terrain\'s file could not be measured');
  return n;
}

function refine(t, n) {
  const key = JSON.stringify([t, n]);
  if (key === made) return;
  made = '';
  measured = null;
  if (module.workerRefine(t.seed, t.rng, t.level, t.h, t.mountain, t.coloured, n) !== 0)
    throw new Error('this terrain cannot be made at that size here');
  made = key;
}

function sideOf(t, n) { return 2 ** (n || t.level) + 1; }

// Every file's size, made or counted, the OBJ's with an empty .mtl name; the PNG
// is kept for its download. progress(fraction) while the OBJ is counted.
async function measure(t, n, progress) {
  if (measured) return measured;
  const side = sideOf(t, n), cells = (side - 1) * (side - 1);
  const scan = write(OPERATION.pngScanlines);
  const png = await pngParts(side, concat(write(OPERATION.pngText).parts), scan.parts);
  const sizes = {
    png: png.reduce((a, p) => a + p.length, 0),
    r16: size(OPERATION.r16),
    json: write(OPERATION.json, { count: true }).bytes,
    stl: size(OPERATION.stl),
    glb: size(OPERATION.glb),
    tif: size(OPERATION.tif),
    mtl: t.coloured ? write(OPERATION.mtl, { count: true }).bytes : 0,
  };
  progress(0.2);
  // About 200 bytes of OBJ a cell, for the progress only.
  sizes.obj = write(OPERATION.obj, { count: true, onBytes: (b) => progress(0.2 + 0.8 * Math.min(1, b / (200 * cells))) })
    .bytes;
  measured = { sizes, png };
  return measured;
}

// The sizes of the files as saved under stem: the OBJ names its .mtl.
function sizesUnder(t, sizes, stem) {
  return { ...sizes, obj: sizes.obj + (t.coloured ? new TextEncoder().encode(stem + '.mtl').length : 0) };
}

function concat(parts) {
  const out = new Uint8Array(parts.reduce((a, p) => a + p.length, 0));
  let at = 0;
  for (const p of parts) { out.set(p, at); at += p.length; }
  return out;
}

// The lesson's jobs, kind 'lesson': a terrain's stats on its lattice or refined
// ('finer'), or with an ensemble's ('ensemble'), as the JSON text that the command
// line prints. The ensemble's terrains go a few at a time, for the progress.
const ENSEMBLE_STEP = 4;
function lessonJob(job, progress) {
  made = '';   // the grid holds the lesson's terrain now
  const t = job.terrain;
  let at = 0;
  if (job.what === 'finer') {
    at = module.workerMeasure(t.seed, t.rng, t.level, t.h, t.mountain, job.lattice === t.level ? 0 : job.lattice,
                              job.fourier);
  } else if (module.workerEnsembleBegin(t.seed, t.rng, t.level, t.h, t.mountain, job.fourier) === 0) {
    for (let done = 0; done < job.terrains;) {
      done = module.workerEnsembleAdd(Math.min(ENSEMBLE_STEP, job.terrains - done));
      if (done < job.terrains) progress(done / job.terrains);
    }
    at = module.workerEnsembleJson();
  }
  if (!at) throw new Error('this terrain cannot be measured here');
  const heap = new Uint8Array(module.memory.buffer);
  return new TextDecoder().decode(heap.subarray(at, heap.indexOf(0, at)));
}

self.onmessage = async ({ data: job }) => {
  const progress = (fraction) => self.postMessage({ id: job.id, progress: fraction });
  try {
    if (!module) module = await ready;
    if (job.op === 'lesson') {
      self.postMessage({ id: job.id, text: lessonJob(job, progress) });
      return;
    }
    const t = job.terrain;
    refine(t, job.n);
    const { sizes, png } = await measure(t, job.n, job.op === 'sizes' ? progress : () => {});
    // The command line's names; a refined terrain's carry its side.
    const stem = new TextDecoder().decode(concat(write(OPERATION.stem).parts));
    const exact = sizesUnder(t, sizes, stem);
    if (job.op === 'sizes') {
      self.postMessage({ id: job.id, sizes: exact });
      return;
    }
    const files = [];
    const total = job.kind === 'r16' ? exact.r16 + exact.json : job.kind === 'obj' ? exact.obj + exact.mtl
      : exact[job.kind];
    let before = 0;
    const add = (ext, what, options = {}) => {
      const s = write(what, { ...options, onBytes: (b) => progress(Math.min(1, (before + b) / total)) });
      before += s.bytes;
      files.push({ name: stem + '.' + ext, type: TYPES[ext], parts: s.parts });
    };
    if (job.kind === 'png') {
      files.push({ name: stem + '.png', type: TYPES.png, parts: png });
    } else if (job.kind === 'r16') {
      add('r16', OPERATION.r16);
      add('json', OPERATION.json);
    } else if (job.kind === 'obj') {
      add('obj', OPERATION.obj, { mtl: stem + '.mtl' });
      if (t.coloured) add('mtl', OPERATION.mtl);
    } else if (job.kind === 'stl') {
      add('stl', OPERATION.stl, { width: job.width, base: job.base });
    } else if (job.kind === 'tif') {
      add('tif', OPERATION.tif);
    } else {
      add('glb', OPERATION.glb);
    }
    // Blobs made here: the page receives references, never copies hundreds of megabytes itself.
    self.postMessage({ id: job.id, files: files.map((f) => ({ name: f.name, type: f.type,
                                                              blob: new Blob(f.parts, { type: f.type }) })) });
  } catch (e) {
    self.postMessage({ id: job.id, error: e.message });
  }
};
