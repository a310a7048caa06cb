// The lesson's "Compare H": the terrain on screen synthesized again from the
// same random stream state at other H values, each drawn by the viewer's own
// drawing from its camera, level, mode and colours and kept as an image; a
// panel chosen sets the viewer to that terrain as its short link does.
import { el } from './dom.js';
import { sig } from './lesson_tables.js';

const SHOWN = [0.2, 0.6, 1.0, 1.4, 1.8];   // nominal H; each the link grammar's H nearest it

let viewer = null;
let lesson = null;    // { readStats(state), drawCurrent(), showTerrain() } from the panel
let ui = {};
let open = false;
let shownKey = '';
let pending = 0;      // a capture waiting for the view to settle
const urls = [];
const SETTLE_MS = 150;

// The H values of the panels for a current H: the five, the current one in
// place of the one at the same hundredth (the keys' 1.4000001 for 1.4), or added.
function panelHs(current) {
  const same = (a, b) => Math.round(a * 100) === Math.round(b * 100);
  const hs = SHOWN.map((n) => (same(n, current) ? current : viewer.nearestH(n)));
  if (!hs.includes(current)) hs.push(current);
  return hs.sort((a, b) => a - b);
}

// To hundredths, as the slider sets H: 0.2, 1, 1.35.
const hText = (h) => Number(h.toFixed(2)).toString();

// The canvas as it is now, copied into a 2-D canvas (as the page's own reading does).
export function snapshot() {
  const c = document.getElementById('canvas');
  const copy = document.createElement('canvas');
  copy.width = c.width;
  copy.height = c.height;
  copy.getContext('2d').drawImage(c, 0, 0);
  return copy;
}

function keyOf(s) {
  return [s.rng >>> 0, s.level, s.h, s.mountain, s.coloured, s.azimuth, s.elevation, s.twist, s.zoom,
          document.getElementById('canvas').width].join(' ');
}

// Draws each panel's terrain on the viewer's canvas and copies it, then the
// picture the page showed before; all in one task, so none is ever shown.
function capture() {
  const s = viewer.state();
  shownKey = keyOf(s);
  const hs = panelHs(s.h);
  const shots = [];
  for (const h of hs) {
    viewer.lessonStep(viewer.lessonStepCount() - 1, h);
    viewer.lessonDraw();
    shots.push({ h, canvas: snapshot(), stats: lesson.readStats(h) });
  }
  lesson.drawCurrent();
  for (const u of urls.splice(0)) URL.revokeObjectURL(u);
  // A panel that had the keyboard focus hands it to its successor of the same H.
  const focused = ui.grid.contains(document.activeElement) ? document.activeElement.dataset.h : null;
  ui.grid.replaceChildren();
  ui.grid.style.setProperty('--panels', String(hs.length));
  ui.section.dataset.ready = 'false';
  let loaded = 0;
  for (const shot of shots) {
    const current = shot.h === s.h;
    const st = shot.stats;
    const slope = st.slope === null ? 'no S(r) slope at level 1' : `S(r) slope ${sig(st.slope, 3)}`;
    const spectrum = st.spectrumSlope === null ? 'no spectrum slope' : `P(k) slope ${sig(st.spectrumSlope, 3)}`;
    const alt = `The same terrain at H = ${hText(shot.h)}${current ? ', the one on screen' : ''}: ` +
      `${slope}, ${spectrum}`;
    const img = el('img', { alt, 'data-h': viewer.floatText(shot.h), width: shot.canvas.width, height: shot.canvas.height });
    const button = el('button', { type: 'button', class: 'compare-panel', 'data-h': viewer.floatText(shot.h) });
    if (current) button.setAttribute('aria-current', 'true');
    const label = el('span', { class: 'compare-label', 'aria-hidden': 'true' });
    label.append(el('strong', {}, `H = ${hText(shot.h)}${current ? ' (on screen)' : ''}`), el('br'),
                 st.slope === null ? '—' : `slope ${sig(st.slope, 3)}`);
    button.append(img, label);
    button.addEventListener('click', () => choose(shot.h));
    ui.grid.append(button);
    if (focused === button.dataset.h) button.focus({ preventScroll: true });
    shot.canvas.toBlob((blob) => {
      if (!blob) return;
      const url = URL.createObjectURL(blob);
      urls.push(url);
      img.addEventListener('load', () => {
        if (++loaded === shots.length && shownKey === keyOf(viewer.state())) ui.section.dataset.ready = 'true';
      }, { once: true });
      img.src = url;
    }, 'image/png');
  }
  updateLink();
}

// The viewer set to that terrain as the short link with that H sets it.
function choose(h) {
  const s = viewer.state();
  viewer.restore({ ...s, h });
}

function updateLink() {
  if (ui.link) ui.link.href = `${viewer.linkOf(viewer.state())}&compare=1`;
}

export function buildCompare(v, panel) {
  viewer = v;
  lesson = panel;
  ui = {};
  ui.toggle = el('button', { type: 'button', class: 'cmd', id: 'lesson-compare-toggle', 'aria-expanded': 'false',
                             'aria-controls': 'lesson-compare' }, 'Compare H');
  const section = el('section', { id: 'lesson-compare', 'aria-labelledby': 'lesson-compare-title' });
  section.hidden = true;
  section.append(el('h2', { id: 'lesson-compare-title' }, 'The same terrain at other H'));
  section.append(el('p', {}, 'The same random numbers at each H: the stream\'s Gaussian deviates do not depend ' +
    'on H, so the same hills come out rougher (small H) or smoother (large H). Choose one to show it.'));
  ui.grid = el('div', { class: 'compare-grid', id: 'lesson-compare-grid' });
  ui.note = el('p', { class: 'hint', id: 'lesson-compare-note' },
    'From a chosen panel, ↑ and ↓ (Smoother, Rougher) synthesize anew from the stream, as the desktop viewer ' +
    'does: other hills. The slider above keeps these.');
  ui.link = el('a', { id: 'lesson-compare-link', href: '' }, 'Link to the same terrain at H 0.2 to 1.8');
  const linkLine = el('p');
  linkLine.append(ui.link);
  section.append(ui.grid, ui.note, linkLine);
  ui.section = section;
  ui.toggle.addEventListener('click', () => setOpen(!open));
  viewer.onChange(updateLink);
  return { toggle: ui.toggle, section };
}

export function setOpen(on) {
  open = on;
  ui.toggle.setAttribute('aria-expanded', String(on));
  ui.toggle.textContent = on ? 'Hide the comparison' : 'Compare H';
  ui.section.hidden = !on;
  clearTimeout(pending);
  if (on) {
    lesson.showTerrain();   // the panels compare the terrain itself, not a step of it
    capture();
  } else {
    shownKey = '';
  }
}

export function isOpen() { return open; }

// After any change of the view: the panels again when their terrain or camera changed.
// A drag changes the view many times a second: the panels follow once it rests.
export function compareChanged() {
  if (!open || viewer.stopped()) return;
  if (keyOf(viewer.state()) === shownKey) return;
  ui.section.dataset.ready = 'false';
  clearTimeout(pending);
  pending = setTimeout(() => {
    pending = 0;
    if (open && !viewer.stopped() && keyOf(viewer.state()) !== shownKey) capture();
  }, SETTLE_MS);
}

export function stopCompare() {
  clearTimeout(pending);
  if (ui.toggle) ui.toggle.disabled = true;
  for (const b of ui.grid ? ui.grid.querySelectorAll('button') : []) b.disabled = true;
}
