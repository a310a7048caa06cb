// The H slider: the terrain on screen synthesized again from the same random
// stream state at any H from 0.2 to 1.8 in hundredths, with the seed, level,
// mode, colours, camera and pointer kept; at most one synthesis per frame.
import { hText } from './controls.js';

let viewer = null;
let slider = null;
let value = null;
let pending = null;    // the hundredths asked for and not yet drawn
let frameAsked = false;

// The float nearest to the decimal n / 100, as the link grammar reads it:
// n / 100 is the double nearest to the decimal, and that rounds to the
// nearest float for every n from 20 to 180 (checked by the page's tests).
const floatOf = (hundredths) => Math.fround(hundredths / 100);

function show(h) {
  const text = hText(h);
  value.textContent = 'H ' + text;
  slider.setAttribute('aria-valuetext', 'H ' + text);
}

// In the animation frame: one synthesis for every input event since the last
// frame, drawn in this frame.
function flush() {
  frameAsked = false;
  if (pending === null || viewer.stopped()) return;
  const h = floatOf(pending);
  pending = null;
  const s = viewer.state();
  if (s.h !== h) viewer.restore({ ...s, h });
  viewer.drawNow();
}

function moved() {
  pending = Math.round(Number(slider.value) * 100);
  slider.dataset.moving = 'true';
  show(floatOf(pending));
  if (!frameAsked) {
    frameAsked = true;
    requestAnimationFrame(flush);
  }
}

// The slider follows the viewer's H (the arrow keys', a link's, a panel's),
// except while a move of its own waits for its frame.
function follow(s) {
  if (pending !== null) return;
  const text = hText(s.h);
  if (Number(slider.value) !== Number(text)) slider.value = text;
  show(s.h);
}

export function init(v) {
  viewer = v;
  slider = document.getElementById('h-slider');
  value = document.getElementById('h-slider-value');
  const listening = new AbortController();
  const o = { signal: listening.signal };
  slider.addEventListener('input', moved, o);
  slider.addEventListener('change', () => { slider.dataset.moving = 'false'; }, o);
  viewer.onChange(follow);
  viewer.onStop(() => {
    listening.abort();
    slider.disabled = true;
  });
  follow(viewer.state());
  slider.disabled = viewer.stopped();
}
