// Touch gestures as the viewer's mouse drags: one finger is the left-button
// drag, two fingers the right-button drag (spread and turn), lifting or a
// cancel ends it. Plain functions over the input state input.js passes in.

// Share of the canvas side that makes one motion event of a touch drag.
const TRAVEL_SHARE = 1 / 60;
// Degrees of turn of the line between two fingers that make one twist event.
const TURN_STEP = 3;

// The shared state, made by input.js: { viewer, canvas, held, gesture }.
// held: mouse buttons down on the canvas, one bit per GLUT button; while any
// is, touches are ignored. gesture: null, the drag in progress
// ({ button: 0 or 2, ids, at, ... }, at in drawing-buffer pixels), or
// { button: -1, ids: [] } after a gesture ended with fingers still down,
// until every finger lifts.

// A client position as drawing-buffer pixels of the canvas.
export function canvasPoint(canvas, clientX, clientY) {
  const r = canvas.getBoundingClientRect();
  const scale = canvas.width / r.width;
  return { x: Math.floor((clientX - r.left) * scale), y: Math.floor((clientY - r.top) * scale) };
}

// The direction of a travel (dx, dy) as a one-pixel step: a component counts
// when the travel is within 67.5 degrees of its axis.
function stepOf(dx, dy) {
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

// The travel of one motion event, in CSS px.
function travelUnit(canvas) {
  return canvas.getBoundingClientRect().width * TRAVEL_SHARE;
}

function fingers(list) {
  return Array.from(list, (t) => ({ id: t.identifier, x: t.clientX, y: t.clientY }));
}

// The line from finger a to b: its length (CSS px) and direction (degrees).
function lineOf(a, b) {
  return { distance: Math.hypot(b.x - a.x, b.y - a.y), angle: Math.atan2(b.y - a.y, b.x - a.x) * 180 / Math.PI };
}

// One motion event: the drag's point moved by (dx, dy) pixels.
function move(s, dx, dy) {
  const g = s.gesture;
  g.at = { x: g.at.x + dx, y: g.at.y + dy };
  s.viewer.pointer(g.at.x, g.at.y);
}

// One finger presses the left button where it is; two, the right button
// midway between them.
function startGesture(s, list) {
  if (list.length === 1) {
    const f = list[0];
    const at = canvasPoint(s.canvas, f.x, f.y);
    s.gesture = { button: 0, ids: [f.id], anchor: { x: f.x, y: f.y }, at };
  } else {
    const [a, b] = list;
    const at = canvasPoint(s.canvas, (a.x + b.x) / 2, (a.y + b.y) / 2);
    s.gesture = { button: 2, ids: [a.id, b.id], at, ...lineOf(a, b) };
  }
  s.viewer.button(s.gesture.button, false, s.gesture.at.x, s.gesture.at.y);
}

// Releases the gesture's button, if any; with waitForLift, no new gesture
// starts until every finger is up.
export function endGesture(s, waitForLift) {
  const g = s.gesture;
  if (g && g.button >= 0) s.viewer.button(g.button, true, g.at.x, g.at.y);
  s.gesture = waitForLift ? { button: -1, ids: [] } : null;
}

// Whether a gesture holds a viewer button down.
export function gestureHolds(s) {
  return s.gesture !== null && s.gesture.button !== -1;
}

// One finger: each whole unit of travel from the anchor is one event, and
// the anchor follows by exactly those units, so no travel is lost or counted
// twice.
function dragOne(s, [f], u) {
  const g = s.gesture;
  const dx = f.x - g.anchor.x, dy = f.y - g.anchor.y;
  const n = units(Math.hypot(dx, dy), u);
  if (n < 1) return;
  const [sx, sy] = stepOf(dx, dy);
  const k = n * u / Math.hypot(dx, dy);
  g.anchor = { x: g.anchor.x + dx * k, y: g.anchor.y + dy * k };
  for (let i = 0; i < n; i++) move(s, sx, sy);
}

// Two fingers: spreading is upward motion (nearer), one event per unit;
// turning is sideways motion, one event per TURN_STEP degrees.
function pinchTurn(s, [a, b], u) {
  const g = s.gesture;
  const { distance, angle } = lineOf(a, b);
  const zoom = units(distance - g.distance, u);
  g.distance += zoom * u;
  for (let i = 0; i < Math.abs(zoom); i++) move(s, 0, -Math.sign(zoom));
  const turn = units(turnOf(angle - g.angle), TURN_STEP);
  g.angle += turn * TURN_STEP;
  // Turning clockwise on the screen twists the picture clockwise: rightward motion.
  for (let i = 0; i < Math.abs(turn); i++) move(s, Math.sign(turn), 0);
}

function onTouchStart(s, e) {
  e.preventDefault();
  if (s.held) return;
  const list = fingers(e.touches);
  const g = s.gesture;
  if (g && g.button === -1) return;            // a gesture ended; every finger must lift
  if (g && g.button === 2) return;             // a third finger changes nothing
  if (g && g.button === 0) endGesture(s, false);  // a second finger: now the right button
  startGesture(s, list.slice(0, 2));
}

function onTouchMove(s, e) {
  e.preventDefault();
  if (!gestureHolds(s)) return;
  const list = fingers(e.touches);
  const f = s.gesture.ids.map((id) => list.find((t) => t.id === id));
  if (f.some((t) => !t)) return;
  const u = travelUnit(s.canvas);
  if (s.gesture.button === 0) dragOne(s, f, u);
  else pinchTurn(s, f, u);
}

function onTouchEnd(s, e) {
  e.preventDefault();
  if (!s.gesture) return;
  if (e.touches.length === 0) endGesture(s, false);
  else if (s.gesture.button !== -1) endGesture(s, true);   // lifting a finger ends the gesture
}

function onTouchCancel(s, e) {
  e.preventDefault();
  endGesture(s, e.touches.length > 0);
}

// The canvas's touch events, with `options` (not passive: each one is the
// page's, never a scroll or the browser's zoom).
export function listenForTouches(s, options) {
  const on = (type, handler) => s.canvas.addEventListener(type, (e) => handler(s, e), options);
  on('touchstart', onTouchStart);
  on('touchmove', onTouchMove);
  on('touchend', onTouchEnd);
  on('touchcancel', onTouchCancel);
}
