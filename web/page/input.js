// The browser's keys, mouse, wheel and touches as the viewer's GLUT events.
// The mouse is passed on as it is; a touch gesture becomes a drag whose
// motion events follow the fingers' travel, one event per fixed share of the
// canvas side (or per 3 degrees of turn), each one pixel in the direction
// moved, so the viewer takes the same step per event as from a mouse.
// Ctrl + wheel zooms by the camera buttons' steps.
import { stepCamera } from './controls.js';

// Share of the canvas side that makes one motion event of a touch drag.
export const TRAVEL_SHARE = 1 / 60;
// Degrees of turn of the line between two fingers that make one twist event.
export const TURN_STEP = 3;
// Ctrl + wheel (also a trackpad's pinch): pixels of deltaY per Nearer or
// Farther step; in lines or pages, one step per notch (event).
export const WHEEL_STEP_PX = 100;
// How long the hint to hold Ctrl shows, once per visit, ms.
const HINT_MS = 2000;

// The command keys the page takes: either case, and only these.
const KEYS = { 1: 49, 2: 50, 3: 51, 4: 52, 5: 53, 6: 54, c: 99, C: 67, m: 109, M: 77, q: 113, Q: 81 };
const SPECIAL = { ArrowUp: 101, ArrowDown: 103 };

// The direction of a travel (dx, dy) as a one-pixel step: a component counts
// when the travel is within 67.5 degrees of its axis.
export function stepOf(dx, dy) {
  const length = Math.hypot(dx, dy);
  const limit = length * Math.sin(Math.PI / 8);
  return [Math.abs(dx) >= limit ? Math.sign(dx) : 0, Math.abs(dy) >= limit ? Math.sign(dy) : 0];
}

// Whole units in `amount`, toward zero.
function units(amount, unit) {
  return Math.trunc(amount / unit);
}

// An angle difference in degrees, in (-180, 180].
function turnOf(degrees) {
  let d = degrees % 360;
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

// Keys go to the viewer while the focus is on the page itself, the canvas or
// one of the page's own command and camera buttons (whose Enter and Space
// stay theirs: no command uses them); never on a field, a link or another
// control, which keep their keys.
function focusIsFree(target) {
  if (!target || target === document.body || target === document.documentElement) return true;
  if (target.id === 'canvas') return true;
  if (target.matches('#commands button, #camera button')) return true;
  return !target.closest('button, a, input, select, textarea, summary, dialog, [contenteditable], [tabindex]');
}

export function startInput(viewer) {
  const canvas = document.getElementById('canvas');
  const listening = new AbortController();
  const o = { signal: listening.signal };
  const active = { signal: listening.signal, passive: false };
  let held = 0;          // mouse buttons pressed on the canvas and not yet released
  let gesture = null;    // the touch gesture in progress

  // A client position as drawing-buffer pixels of the canvas.
  function position(clientX, clientY) {
    const r = canvas.getBoundingClientRect();
    const scale = canvas.width / r.width;
    return { x: Math.floor((clientX - r.left) * scale), y: Math.floor((clientY - r.top) * scale) };
  }
  const unit = () => canvas.getBoundingClientRect().width * TRAVEL_SHARE;

  // A key with Ctrl, Alt or Meta is never a command: it stays the browser's.
  function onKeyDown(e) {
    if (e.ctrlKey || e.metaKey || e.altKey || !focusIsFree(e.target)) return;
    if (e.key in KEYS) {
      e.preventDefault();
      viewer.key(KEYS[e.key]);
    } else if (e.key in SPECIAL) {
      e.preventDefault();
      viewer.specialKey(SPECIAL[e.key]);
    }
  }

  // Mouse: buttons pressed on the canvas drive the drag wherever the pointer
  // goes, as under a window system's grab, until they are released.
  const MASK = { 0: 1, 1: 4, 2: 2 };   // GLUT button -> MouseEvent.buttons bit
  function release(b, p) {
    held &= ~(1 << b);
    viewer.button(b, true, p.x, p.y);
  }
  function onMouseDown(e) {
    if (e.button > 2 || gesture) return;   // back and forward would leave the page
    e.preventDefault();
    canvas.focus({ preventScroll: true });
    held |= 1 << e.button;
    const p = position(e.clientX, e.clientY);
    viewer.button(e.button, false, p.x, p.y);
  }
  function onMouseUp(e) {
    if (held & (1 << e.button)) release(e.button, position(e.clientX, e.clientY));
  }
  function onMouseMove(e) {
    if (!held) return;
    const p = position(e.clientX, e.clientY);
    // A release the page never heard (outside the window, a lost event): the
    // buttons the event says are up are released before the move counts.
    for (const b of [0, 1, 2]) if ((held & (1 << b)) && !(e.buttons & MASK[b])) release(b, p);
    if (held) viewer.pointer(p.x, p.y);
  }
  function releaseAll() {
    for (const b of [0, 1, 2]) if (held & (1 << b)) release(b, { x: 0, y: 0 });
    endGesture();
  }

  // The wheel is buttons 3 (up) and 4 (down), pressed and released, as
  // freeglut reports it; the page scrolls as well, since the viewer gives
  // the wheel no command. With Ctrl (a pinch, too) it is the Nearer and
  // Farther buttons instead, and the browser's own zoom is kept off.
  let wheelRest = 0;     // deltaY pixels of Ctrl + wheel not yet a step
  let hinted = false;
  function zoomSteps(e) {
    if (e.deltaMode !== WheelEvent.DOM_DELTA_PIXEL) return Math.sign(e.deltaY);
    wheelRest += e.deltaY;
    const n = Math.trunc(wheelRest / WHEEL_STEP_PX);
    wheelRest -= n * WHEEL_STEP_PX;
    return n;
  }
  function showHint() {
    hinted = true;
    const hint = document.createElement('p');
    hint.id = 'wheel-hint';
    hint.setAttribute('role', 'status');
    canvas.parentElement.append(hint);
    hint.textContent = 'Ctrl + scroll to zoom';
    setTimeout(() => hint.remove(), HINT_MS);
  }
  function onWheel(e) {
    if (e.ctrlKey) {
      e.preventDefault();
      const n = zoomSteps(e);
      if (held || (gesture && gesture.button !== -1)) return;
      for (let i = 0; i < Math.abs(n); i++) stepCamera(viewer, n > 0 ? 'farther' : 'nearer');
      return;
    }
    if (e.deltaY === 0) return;
    if (!hinted) showHint();
    const b = e.deltaY < 0 ? 3 : 4;
    const p = position(e.clientX, e.clientY);
    viewer.button(b, false, p.x, p.y);
    viewer.button(b, true, p.x, p.y);
  }

  // Touch: one finger is the left-button drag; two fingers the right-button
  // drag, spreading as upward motion (nearer) and turning as sideways motion.
  function fingers(list) {
    return Array.from(list, (t) => ({ id: t.identifier, x: t.clientX, y: t.clientY }));
  }
  function move(dx, dy) {
    gesture.at = { x: gesture.at.x + dx, y: gesture.at.y + dy };
    viewer.pointer(gesture.at.x, gesture.at.y);
  }
  function startGesture(list) {
    if (list.length === 1) {
      const f = list[0];
      const at = position(f.x, f.y);
      gesture = { button: 0, ids: [f.id], anchor: { x: f.x, y: f.y }, at };
    } else {
      const [a, b] = list;
      const at = position((a.x + b.x) / 2, (a.y + b.y) / 2);
      gesture = { button: 2, ids: [a.id, b.id], at, distance: Math.hypot(b.x - a.x, b.y - a.y),
                  angle: Math.atan2(b.y - a.y, b.x - a.x) * 180 / Math.PI };
    }
    viewer.button(gesture.button, false, gesture.at.x, gesture.at.y);
  }
  function endGesture(waitForLift) {
    if (gesture && gesture.button >= 0) viewer.button(gesture.button, true, gesture.at.x, gesture.at.y);
    gesture = waitForLift ? { button: -1, ids: [] } : null;
  }
  function onTouchStart(e) {
    e.preventDefault();
    if (held) return;
    const list = fingers(e.touches);
    if (gesture && gesture.button === -1) return;            // a gesture ended; every finger must lift
    if (gesture && gesture.button === 2) return;             // a third finger changes nothing
    if (gesture && gesture.button === 0) endGesture(false);  // a second finger: now the right button
    startGesture(list.slice(0, 2));
  }
  function onTouchMove(e) {
    e.preventDefault();
    if (!gesture || gesture.button === -1) return;
    const list = fingers(e.touches);
    const f = gesture.ids.map((id) => list.find((t) => t.id === id));
    if (f.some((t) => !t)) return;
    const u = unit();
    if (gesture.button === 0) {
      const dx = f[0].x - gesture.anchor.x, dy = f[0].y - gesture.anchor.y;
      const n = units(Math.hypot(dx, dy), u);
      if (n < 1) return;
      const [sx, sy] = stepOf(dx, dy);
      const k = n * u / Math.hypot(dx, dy);
      gesture.anchor = { x: gesture.anchor.x + dx * k, y: gesture.anchor.y + dy * k };
      for (let i = 0; i < n; i++) move(sx, sy);
    } else {
      const distance = Math.hypot(f[1].x - f[0].x, f[1].y - f[0].y);
      const angle = Math.atan2(f[1].y - f[0].y, f[1].x - f[0].x) * 180 / Math.PI;
      const zoom = units(distance - gesture.distance, u);
      gesture.distance += zoom * u;
      for (let i = 0; i < Math.abs(zoom); i++) move(0, -Math.sign(zoom));   // spreading: upward, nearer
      const turn = units(turnOf(angle - gesture.angle), TURN_STEP);
      gesture.angle += turn * TURN_STEP;
      // Turning clockwise on the screen twists the picture clockwise: rightward motion.
      for (let i = 0; i < Math.abs(turn); i++) move(Math.sign(turn), 0);
    }
  }
  function onTouchEnd(e) {
    e.preventDefault();
    if (!gesture) return;
    if (e.touches.length === 0) {
      endGesture(false);
    } else if (gesture.button !== -1) {
      endGesture(true);   // lifting a finger ends the gesture
    }
  }
  function onTouchCancel(e) {
    e.preventDefault();
    endGesture(e.touches.length > 0);
  }

  document.addEventListener('keydown', onKeyDown, o);
  canvas.addEventListener('mousedown', onMouseDown, o);
  window.addEventListener('mouseup', onMouseUp, o);
  window.addEventListener('mousemove', onMouseMove, o);
  window.addEventListener('blur', releaseAll, o);
  canvas.addEventListener('contextmenu', (e) => e.preventDefault(), o);
  canvas.addEventListener('wheel', onWheel, active);
  canvas.addEventListener('touchstart', onTouchStart, active);
  canvas.addEventListener('touchmove', onTouchMove, active);
  canvas.addEventListener('touchend', onTouchEnd, active);
  canvas.addEventListener('touchcancel', onTouchCancel, active);
  viewer.onStop(() => listening.abort());
  return { busy: () => held !== 0 || (gesture !== null && gesture.button !== -1) };
}
