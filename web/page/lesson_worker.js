// The lesson's way to the export worker: measurements too long for the page's
// own thread (the terrain at 1025 a side, an ensemble of terrains), asked as
// jobs of the worker's "lesson" kind, with their progress as they go.
let worker = null;
let jobs = 0;
const pending = new Map();

function failAll(message) {
  for (const job of pending.values()) job.reject(new Error(message));
  pending.clear();
}

// The worker's JSON text for one job; onProgress(fraction 0..1) as it goes.
// job: { what: 'finer' | 'ensemble', terrain: { seed, rng, level, h, mountain }, ... }.
export function askWorker(job, onProgress = () => {}) {
  if (!worker) {
    worker = new Worker('export-worker.js', { type: 'module' });
    worker.onmessage = ({ data }) => {
      const p = pending.get(data.id);
      if (!p) return;
      if (data.progress !== undefined) {
        p.onProgress(data.progress);
        return;
      }
      pending.delete(data.id);
      if (data.error) p.reject(new Error(data.error));
      else p.resolve(data.text);
    };
    worker.onerror = (e) => failAll(e.message || 'the measuring worker failed');
  }
  const id = ++jobs;
  return new Promise((resolve, reject) => {
    pending.set(id, { resolve, reject, onProgress });
    worker.postMessage({ op: 'lesson', id, ...job });
  });
}
