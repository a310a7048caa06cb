// What the page says of the view: the readout beside the canvas, the
// canvas's accessible name (kept current), and a polite announcement once a
// change has settled, at most once a second while a drag goes on.

import { hText } from './controls.js';

const SETTLE_MS = 500;    // quiet time before a change is announced
const AT_MOST_MS = 1000;  // announcements are at least this far apart

function describe(s) {
  return `level ${s.level} ${s.mountain ? 'mountain' : 'landscape'}, H ${hText(s.h)}, ` +
    `${s.coloured ? 'height colours' : 'all green'}, seen from azimuth ${s.azimuth}°, ` +
    `elevation ${s.elevation}°, twist ${s.twist}°, zoom ${s.zoom.toFixed(1)}`;
}

function readoutText(s) {
  return `level ${s.level} · H ${hText(s.h)} · ${s.mountain ? 'mountain' : 'landscape'} · ` +
    `colours ${s.coloured ? 'on' : 'off'} · seed ${s.seed} · azimuth ${s.azimuth}°, ` +
    `elevation ${s.elevation}°, twist ${s.twist}°, zoom ${s.zoom.toFixed(1)}`;
}

export function startReadout(viewer) {
  const canvas = document.getElementById('canvas');
  const readout = document.getElementById('readout');
  const announce = document.getElementById('announce');
  // The first view is the page's own content, not news.
  let pending = null, settleTimer = 0, lastSaid = 0, said = describe(viewer.state());

  function say() {
    settleTimer = 0;
    if (!pending) return;
    const text = describe(pending);
    pending = null;
    lastSaid = performance.now();
    if (text !== said) {
      said = text;
      announce.textContent = text;
    }
  }
  viewer.onChange((s) => {
    const text = readoutText(s);
    if (readout.textContent !== text) readout.textContent = text;
    const name = describe(s);
    if (canvas.getAttribute('aria-label') !== name) canvas.setAttribute('aria-label', name);
    pending = s;
    clearTimeout(settleTimer);
    const wait = Math.max(SETTLE_MS, AT_MOST_MS - (performance.now() - lastSaid));
    settleTimer = setTimeout(say, wait);
  });
  viewer.onStop(() => {
    clearTimeout(settleTimer);
    canvas.setAttribute('aria-label', 'the terrain viewer, stopped; its last picture');
    announce.textContent = 'The viewer has stopped.';
  });
}
