// The command buttons (each does what its key does), showing the viewer's
// state: the current level pressed, the toggles pressed while on, the H
// between its buttons, which turn off where the viewer refuses the step; the
// camera buttons (each press one step of the matching drag, repeating while
// held); and the Quit button, which asks first. All disabled until the
// viewer runs and once it has stopped.

// Each camera button: the drag's button (0 left, 2 right) and its one-pixel motion.
export const CAMERA = {
  'turn-left': [0, -1, 0], 'turn-right': [0, 1, 0], 'turn-up': [0, 0, -1], 'turn-down': [0, 0, 1],
  'twist-left': [2, -1, 0], 'twist-right': [2, 1, 0], 'nearer': [2, 0, -1], 'farther': [2, 0, 1],
};
const REPEAT_DELAY = 400;   // ms before a held button repeats
const REPEAT_EVERY = 80;    // ms between repeats

function buttons() {
  return document.querySelectorAll('#panel button.cmd, #quit-dialog button');
}

export function setEnabled(on) {
  for (const b of buttons()) b.disabled = !on;
}

// One step of a camera button's drag: press, one motion a pixel from the
// last motion position the viewer holds, release; so a step never takes a
// second one. For a caller that holds no drag of its own.
export function stepCamera(viewer, name) {
  if (viewer.stopped()) return;
  const [b, dx, dy] = CAMERA[name];
  const s = viewer.state();
  viewer.button(b, false, s.lastX, s.lastY);
  viewer.pointer(s.lastX + dx, s.lastY + dy);
  viewer.button(b, true, s.lastX + dx, s.lastY + dy);
}

const H_STEP = 0.2;   // the arrow keys' step of H

// H as the page shows it: to hundredths, the second decimal only where it
// is not 0 ("0.6", "1.0", "0.73"); every H a link or the slider gives is one.
export function hText(h) {
  const t = h.toFixed(2);
  return t.endsWith('0') ? t.slice(0, -1) : t;
}

// The buttons' state for the viewer's state s.
function showState(viewer, s) {
  for (const b of document.querySelectorAll('#commands button[data-key]')) {
    const key = b.dataset.key;
    let on = null;
    if (key >= '1' && key <= '6') on = s.level === Number(key);
    else if (key === 'c') on = s.coloured === 1;
    else if (key === 'm') on = s.mountain === 1;
    if (on !== null && b.getAttribute('aria-pressed') !== String(on)) b.setAttribute('aria-pressed', String(on));
  }
  for (const m of document.querySelectorAll('#commands .mode')) {
    m.classList.toggle('on', Number(m.dataset.mountain) === s.mountain);
  }
  document.getElementById('h-now').textContent = 'H ' + hText(s.h);
  for (const b of document.querySelectorAll('#commands button[data-special]')) {
    const refused = !viewer.hStepAccepted(s.h, b.dataset.special === 'ArrowUp' ? H_STEP : -H_STEP);
    b.setAttribute('aria-disabled', String(refused));
  }
}

export function startControls(viewer, input) {
  const listening = new AbortController();
  const o = { signal: listening.signal };
  const dialog = document.getElementById('quit-dialog');

  function cameraStep(name) {
    if (!input.busy()) stepCamera(viewer, name);
  }

  for (const b of document.querySelectorAll('#commands button[data-key], #commands button[data-special]')) {
    b.addEventListener('click', () => {
      if (b.getAttribute('aria-disabled') === 'true') return;
      if (b.dataset.key) viewer.key(b.dataset.key);
      else viewer.specialKey(b.dataset.special);
    }, o);
  }

  for (const b of document.querySelectorAll('button[data-camera]')) {
    const name = b.dataset.camera;
    let timer = 0;
    const stopRepeat = () => { clearTimeout(timer); clearInterval(timer); timer = 0; };
    b.addEventListener('pointerdown', (e) => {
      if (e.button !== 0) return;
      cameraStep(name);
      stopRepeat();
      timer = setTimeout(() => { timer = setInterval(() => cameraStep(name), REPEAT_EVERY); }, REPEAT_DELAY);
    }, o);
    for (const end of ['pointerup', 'pointerleave', 'pointercancel', 'blur']) b.addEventListener(end, stopRepeat, o);
    // Enter and Space step on every key-down, the key's own repeats included.
    b.addEventListener('keydown', (e) => {
      if (e.key !== 'Enter' && e.key !== ' ') return;
      e.preventDefault();
      cameraStep(name);
    }, o);
    b.addEventListener('keyup', (e) => { if (e.key === ' ') e.preventDefault(); }, o);
    // A click from the pointer has stepped already; one from assistive
    // technology (detail 0, no pointer press) steps here.
    b.addEventListener('click', (e) => { if (e.detail === 0 && !timer) cameraStep(name); }, o);
    viewer.onStop(stopRepeat);
  }

  document.getElementById('quit').addEventListener('click', () => {
    if (typeof dialog.showModal === 'function') dialog.showModal();
    else if (window.confirm('Stop the viewer?')) viewer.key('q');
  }, o);
  document.getElementById('quit-yes').addEventListener('click', () => {
    dialog.close();
    viewer.key('q');
  }, o);
  document.getElementById('quit-no').addEventListener('click', () => dialog.close(), o);

  viewer.onChange((s) => showState(viewer, s));
  viewer.onStop(() => {
    listening.abort();
    if (dialog.open) dialog.close();
    setEnabled(false);
  });
  setEnabled(true);
}
