// The export worker's wasm at its limits, in node as export-worker.js loads
// it: every value out of range is refused with -1 and leaves no terrain
// behind, nothing answers before a terrain exists, the name buffer is never
// read past its end, and each of contract.js's operations writes its own file.
'use strict';
const { test, before } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');

const SITE = path.resolve(process.env.WEB_SITE || path.join(__dirname, '../../build-web/site'));
const SEED = 1767225600;
const RNG = 1533558706;

let worker;   // the module's exports
let contract; // site/contract.js
let chunks = [];

before(async () => {
  // An ES module in a folder of no package type: imported by its text, as
  // Node 18 (Debian's) takes a .js file for CommonJS.
  const text = fs.readFileSync(path.join(SITE, 'contract.js'), 'utf8');
  contract = await import('data:text/javascript,' + encodeURIComponent(text));
  const imports = {
    env: {
      workerChunk(at, length) { chunks.push(new Uint8Array(worker.memory.buffer, at, length).slice()); },
      emscripten_notify_memory_growth() {},
    },
  };
  const { instance } = await WebAssembly.instantiate(fs.readFileSync(path.join(SITE, 'terrain-export-worker.wasm')),
                                                     imports);
  worker = instance.exports;
  worker._initialize();
});

// One operation's output, or null when it was refused.
function write(name, width = 0, base = 0) {
  chunks = [];
  if (worker.workerWrite(contract.OPERATION[name], width, base) !== 0) return null;
  return Buffer.concat(chunks);
}

const refine = ({ level = 6, h = 0.6, mountain = 1, coloured = 1, n = 0 } = {}) =>
  worker.workerRefine(SEED, RNG, level, h, mountain, coloured, n);

function setName(bytes) {
  new Uint8Array(worker.memory.buffer, worker.workerBuffer(), bytes.length).set(bytes);
}

test('before any terrain, nothing is measured or written', () => {
  for (const name of ['r16', 'stl', 'glb']) assert.strictEqual(worker.workerSize(contract.OPERATION[name]), -1, name);
  for (const name of Object.keys(contract.OPERATION)) assert.strictEqual(write(name, 100, 5), null, name);
});

test('a refine out of range is refused, and leaves no terrain to write', () => {
  const cases = [
    { level: 0 }, { level: 7 }, { level: -1 }, { level: 1e9 },
    { h: NaN }, { h: 0 }, { h: 2 }, { h: -1 }, { h: Infinity }, { h: 0.505 }, { h: 0.02 }, { h: 1.9 },
    { mountain: 2 }, { mountain: -1 }, { coloured: 2 },
    { n: -1 }, { n: 6 }, { n: 7 }, { n: 9 }, { n: 11 }, { n: 12 }, { n: 1e9 },
  ];
  for (const c of cases) {
    assert.strictEqual(refine(), 0);
    assert.strictEqual(refine(c), -1, JSON.stringify(c, (k, v) => (Number.isFinite(v) || typeof v === 'object' ? v : String(v))));
    assert.strictEqual(worker.workerSize(contract.OPERATION.r16), -1, `a terrain stayed after ${JSON.stringify(c)}`);
    assert.strictEqual(write('r16'), null);
  }
});

test('each level and refined size the page offers is made, at its limits', () => {
  for (const [c, side] of [[{ level: 1 }, 3], [{ level: 6 }, 65], [{ level: 1, h: 0.20000003 }, 3],
                           [{ level: 6, h: 1.8000002, mountain: 0, coloured: 0 }, 65],
                           ...contract.REFINE_LEVELS.map((n) => [{ level: 3, n }, 2 ** n + 1])]) {
    assert.strictEqual(refine(c), 0, JSON.stringify(c));
    assert.strictEqual(worker.workerSize(contract.OPERATION.r16), 2 * side * side, JSON.stringify(c));
  }
});

test('each operation writes its own file, named by contract.js', () => {
  assert.strictEqual(refine({ level: 2 }), 0);
  const side = 5;
  setName(Buffer.from('peak.mtl\0'));
  const text = (name) => write(name).toString('latin1');
  assert.strictEqual(write('pngScanlines').length, side * (1 + 2 * side));
  assert.match(text('pngText'), /^[A-Za-z][^\0]*\0[^\0]*\0/);
  assert.strictEqual(write('r16').length, worker.workerSize(contract.OPERATION.r16));
  assert.strictEqual(JSON.parse(text('json')).size, side);
  assert.match(text('obj'), /^mtllib peak\.mtl$/m);
  assert.match(text('mtl'), /^newmtl /m);
  const stl = write('stl', 100, 5);
  assert.strictEqual(stl.length, worker.workerSize(contract.OPERATION.stl));
  assert.strictEqual(stl.readUInt32LE(80), (stl.length - 84) / 50);
  assert.strictEqual(text('stem'), `terrain-seed${SEED}-L2-H0.6-mountain`);
  const glb = write('glb');
  assert.strictEqual(glb.toString('latin1', 0, 4), 'glTF');
  assert.strictEqual(glb.length, worker.workerSize(contract.OPERATION.glb));
  // The refined terrain's names carry its side, as terrain-export's do.
  assert.strictEqual(refine({ level: 2, n: contract.REFINE_LEVELS[0] }), 0);
  assert.strictEqual(text('stem'), `terrain-seed${SEED}-L2-H0.6-mountain-${2 ** contract.REFINE_LEVELS[0] + 1}`);
});

test('operations and solid sizes out of range are refused', () => {
  assert.strictEqual(refine({ level: 2 }), 0);
  const count = Object.keys(contract.OPERATION).length;
  for (const what of [-1, count, count + 1, 1e9, -1e9]) {
    assert.strictEqual(worker.workerWrite(what, 100, 5), -1, String(what));
    assert.strictEqual(worker.workerSize(what), -1, String(what));
  }
  for (const [width, base] of [[0, 5], [-1, 5], [NaN, 5], [Infinity, 5], [contract.WIDTH_MM_MAX * 1.0000001, 5],
                               [100, 0], [100, NaN], [100, contract.BASE_MM_MAX * 1.0000001]])
    assert.strictEqual(write('stl', width, base), null, `${width} x ${base}`);
  for (const [width, base] of [[contract.WIDTH_MM_MAX, contract.BASE_MM_MAX], [1e-3, 1e-3]])
    assert.ok(write('stl', width, base), `${width} x ${base}`);
});

test('a name that fills the whole buffer is cut at its last byte, never read past it', () => {
  assert.strictEqual(refine({ level: 1 }), 0);
  setName(Buffer.alloc(contract.NAME_CAPACITY, 'a'.charCodeAt(0)));
  const obj = write('obj').toString('latin1');
  assert.match(obj, new RegExp(`^mtllib a{${contract.NAME_CAPACITY - 1}}$`, 'm'));
});
