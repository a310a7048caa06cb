// The export worker's lesson measures against terrain-export's: "Measure it
// finer" (1025 a side) and an ensemble built in steps, by both methods, must
// print the command line's JSON byte for byte; prints how long each took here.
// Usage: node worker_measure.js terrain-export-worker.wasm terrain-export
'use strict';
const fs = require('fs');
const { execFileSync } = require('child_process');

const [wasmPath, exportPath] = process.argv.slice(2);

async function main() {
  let exports = null;
  const imports = { env: { workerChunk() {}, emscripten_notify_memory_growth() {} } };
  const { instance } = await WebAssembly.instantiate(fs.readFileSync(wasmPath), imports);
  exports = instance.exports;
  exports._initialize();
  const text = (at) => {
    if (!at) throw new Error('the worker gave no text');
    const bytes = new Uint8Array(exports.memory.buffer, at);
    return Buffer.from(bytes.subarray(0, bytes.indexOf(0))).toString('utf8');
  };
  const cli = (args) => execFileSync(exportPath, args, { encoding: 'utf8', maxBuffer: 1 << 26 });
  let failed = 0;
  const same = (name, got, want) => {
    if (got === want) { console.log(`ok ${name}`); return; }
    failed++;
    let i = 0;
    while (got[i] === want[i]) i++;
    console.log(`FAIL ${name}: first difference at ${i}: worker …${got.slice(i - 40, i + 40)}… ` +
                `command line …${want.slice(i - 40, i + 40)}…`);
  };
  // [seed, keys, refine (0: the viewer's lattice), method]: both modes, H 0.2 to 1.8, levels 6 and 3.
  const finer = [[5, '6mdd', 10, 'midpoint'], [8, '6uuuuuu', 10, 'midpoint'], [3, '3muu', 9, 'midpoint'],
    [3, '6m', 7, 'fourier'], [12, '6mu', 0, 'fourier'], [12, '4', 0, 'midpoint']];
  for (const [seed, keys, refine, method] of finer) {
    const args = ['--seed', String(seed), '--keys', keys, '--stats', '--method', method];
    if (refine) args.push('--refine', String(refine));
    const want = cli(args);
    const d = JSON.parse(want);
    const started = process.hrtime.bigint();
    const got = text(exports.workerMeasure(seed, d.rng, d.level, d.h, d.mountain ? 1 : 0, refine,
      method === 'fourier' ? 1 : 0));
    const ms = Number(process.hrtime.bigint() - started) / 1e6;
    same(`${args.join(' ')} (${ms.toFixed(0)} ms)`, `${got}\n`, want);
  }
  // [seed, keys, method, steps]: the ensemble added in steps, as the page shows its progress.
  const runs = [[5, '6m', 'midpoint', [1, 9, 90]], [9, '6uuuu', 'midpoint', [100]], [6, '4mu', 'fourier', [3, 7]]];
  for (const [seed, keys, method, steps] of runs) {
    const terrains = steps.reduce((a, b) => a + b, 0);
    const args = ['--seed', String(seed), '--keys', keys, '--stats', '--method', method, '--ensemble', String(terrains)];
    const want = cli(args);
    const d = JSON.parse(want);
    const started = process.hrtime.bigint();
    if (exports.workerEnsembleBegin(seed, d.rng, d.level, d.h, d.mountain ? 1 : 0, method === 'fourier' ? 1 : 0) !== 0)
      throw new Error('workerEnsembleBegin refused');
    let count = 0;
    for (const step of steps) count = exports.workerEnsembleAdd(step);
    const got = text(exports.workerEnsembleJson());
    const ms = Number(process.hrtime.bigint() - started) / 1e6;
    if (count !== terrains) throw new Error(`${count} terrains, not ${terrains}`);
    same(`${args.join(' ')} in steps ${steps.join(', ')} (${ms.toFixed(0)} ms)`, `${got}\n`, want);
  }
  if (exports.workerMeasure(1, 1, 7, 0.6, 0, 0, 0) !== 0 || exports.workerMeasure(1, 1, 6, 0.6, 0, 11, 0) !== 0)
    { failed++; console.log('FAIL a level out of range gave text'); }
  process.exit(failed ? 1 : 0);
}

main().catch((e) => { console.error(e); process.exit(1); });
