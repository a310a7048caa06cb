// The browser's keys, mouse buttons, motion and wheel as the viewer's GLUT
// events, and startInput, which listens for them and for the touch gestures
// (gestures.js) on one shared state until the viewer stops.
import { KEY, SPECIAL_KEY } from './contract.js';
import { stepCamera } from './controls.js';
import { canvasPoint, endGesture, gestureHolds, listenForTouches } from './gestures.js';

// Ctrl + wheel (also a trackpad's pinch): pixels of deltaY per Nearer or
// Farther step; in lines or pages, one step per notch (event).
const WHEEL_STEP_PX = 100;
// How long the hint to hold Ctrl shows, once per visit, ms.
const HINT_MS = 2000;

// GLUT button -> its MouseEvent.buttons bit.
const MASK = { 0: 1, 1: 4, 2: 2 };

// Keys go to the viewer wherever the focus is (a button of any kind, a link,
// a summary, a panel, the canvas), since a click leaves the focus on what it
// pressed; except in what takes typing (a text or number field, a text area,
// a list box, editable text), in the quit question, and for the arrows on the
// H slider, which move it. Enter and Space stay the focused control's: no
// command uses them.
function keyIsViewers(target, key) {
  if (!target || !target.closest) return true;
  if (target.closest('dialog, textarea, select, [contenteditable]:not([contenteditable="false"])')) return false;
  if (target.tagName !== 'INPUT') return true;
  if (target.type === 'range') return !Object.hasOwn(SPECIAL_KEY, key);
  return ['button', 'submit', 'reset', 'checkbox', 'radio', 'image'].includes(target.type);
}

// A key with Ctrl, Alt or Meta is never a command: it stays the browser's.
function onKeyDown(s, e) {
  if (e.ctrlKey || e.metaKey || e.altKey || !keyIsViewers(e.target, e.key)) return;
  // The command keys the page takes (contract.js): either case, and only these.
  if (Object.hasOwn(KEY, e.key)) {
    e.preventDefault();
    s.viewer.key(e.key);
  } else if (Object.hasOwn(SPECIAL_KEY, e.key)) {
    e.preventDefault();
    s.viewer.specialKey(e.key);
  }
}

const pointOf = (s, e) => canvasPoint(s.canvas, e.clientX, e.clientY);

// Mouse: buttons pressed on the canvas drive the drag wherever the pointer
// goes, as under a window system's grab, until they are released.
function release(s, b, p) {
  s.held &= ~(1 << b);
  s.viewer.button(b, true, p.x, p.y);
}

function onMouseDown(s, e) {
  if (e.button > 2 || s.gesture) return;   // back and forward would leave the page
  e.preventDefault();
  s.canvas.focus({ preventScroll: true });
  s.held |= 1 << e.button;
  const p = pointOf(s, e);
  s.viewer.button(e.button, false, p.x, p.y);
}

function onMouseUp(s, e) {
  if (s.held & (1 << e.button)) release(s, e.button, pointOf(s, e));
}

function onMouseMove(s, e) {
  if (!s.held) return;
  const p = pointOf(s, e);
  // A release the page never heard (outside the window, a lost event): the
  // buttons the event says are up are released before the move counts.
  for (const b of [0, 1, 2]) if ((s.held & (1 << b)) && !(e.buttons & MASK[b])) release(s, b, p);
  if (s.held) s.viewer.pointer(p.x, p.y);
}

// Leaving the window: nothing held stays held.
function releaseAll(s) {
  for (const b of [0, 1, 2]) if (s.held & (1 << b)) release(s, b, { x: 0, y: 0 });
  endGesture(s, false);
}

// Ctrl + wheel in pixels adds up to whole steps, the rest kept for the next.
function zoomSteps(s, e) {
  if (e.deltaMode !== WheelEvent.DOM_DELTA_PIXEL) return Math.sign(e.deltaY);
  s.wheelRest += e.deltaY;
  const n = Math.trunc(s.wheelRest / WHEEL_STEP_PX);
  s.wheelRest -= n * WHEEL_STEP_PX;
  return n;
}

function showHint(s) {
  s.hinted = true;
  const hint = document.createElement('p');
  hint.id = 'wheel-hint';
  hint.setAttribute('role', 'status');
  s.canvas.parentElement.append(hint);
  hint.textContent = 'Ctrl + scroll to zoom';
  setTimeout(() => hint.remove(), HINT_MS);
}

// With Ctrl (a pinch, too) the wheel is the Nearer and Farther buttons, and
// the browser's own zoom is kept off; not during a drag.
function zoomByWheel(s, e) {
  e.preventDefault();
  const n = zoomSteps(s, e);
  if (s.held || gestureHolds(s)) return;
  for (let i = 0; i < Math.abs(n); i++) stepCamera(s.viewer, n > 0 ? 'farther' : 'nearer');
}

// Otherwise it is buttons 3 (up) and 4 (down), pressed and released, as
// freeglut reports it; the page scrolls as well, since the viewer gives the
// wheel no command.
function onWheel(s, e) {
  if (e.ctrlKey) return zoomByWheel(s, e);
  if (e.deltaY === 0) return;
  if (!s.hinted) showHint(s);
  const b = e.deltaY < 0 ? 3 : 4;
  const p = pointOf(s, e);
  s.viewer.button(b, false, p.x, p.y);
  s.viewer.button(b, true, p.x, p.y);
}

// Listens until the viewer stops; busy() is whether a mouse button or a
// gesture holds a viewer button down.
export function startInput(viewer) {
  const canvas = document.getElementById('canvas');
  const listening = new AbortController();
  const o = { signal: listening.signal };
  const active = { signal: listening.signal, passive: false };
  // wheelRest: deltaY pixels of Ctrl + wheel not yet a step; the rest as gestures.js says.
  const s = { viewer, canvas, held: 0, gesture: null, wheelRest: 0, hinted: false };
  const on = (target, type, handler, options) => target.addEventListener(type, (e) => handler(s, e), options);
  on(document, 'keydown', onKeyDown, o);
  on(canvas, 'mousedown', onMouseDown, o);
  on(window, 'mouseup', onMouseUp, o);
  on(window, 'mousemove', onMouseMove, o);
  on(window, 'blur', releaseAll, o);
  canvas.addEventListener('contextmenu', (e) => e.preventDefault(), o);
  on(canvas, 'wheel', onWheel, active);
  listenForTouches(s, active);
  viewer.onStop(() => listening.abort());
  return { busy: () => s.held !== 0 || gestureHolds(s) };
}
