// The canvas's size: the largest square that fits the viewport with the
// page's margins (at least 280 CSS px), beside the controls where the
// viewport is wider than tall and leaves them room, above them otherwise;
// its drawing buffer is that side times devicePixelRatio, in whole pixels.

const MARGIN = 12;      // CSS px around and between the columns
const MIN_SIDE = 280;   // CSS px
const PANEL_MIN = 320;         // CSS px the controls need beside the canvas

// The layout for a viewport of width x height CSS px, with `header` px of
// heading above the canvas and H slider below it when the controls go below.
function layoutFor(width, height, header) {
  const besideSide = Math.min(width - PANEL_MIN - 3 * MARGIN, height - 2 * MARGIN);
  if (width > height && besideSide >= MIN_SIDE) return { wide: true, side: Math.floor(besideSide) };
  const side = Math.min(width - 2 * MARGIN, height - 2 * MARGIN - header);
  return { wide: false, side: Math.max(MIN_SIDE, Math.floor(side)) };
}

// The drawing buffer's side for a CSS side at a device-pixel ratio.
function bufferSide(side, ratio) {
  return Math.max(1, Math.round(side * ratio));
}

let onBuffer = () => {};
let last = { wide: null, side: 0, buffer: 0 };

function apply() {
  const root = document.documentElement;
  const top = document.getElementById('top');
  const width = root.clientWidth;
  const height = window.innerHeight;
  // Whether the controls go beside the canvas does not depend on the heading;
  // below it, the heading's height at full width comes off the side.
  let l = layoutFor(width, height, 0);
  if (!l.wide) {
    document.body.classList.remove('wide');
    const slider = document.getElementById('slider-block').getBoundingClientRect().height;
    l = layoutFor(width, height, top.getBoundingClientRect().height + MARGIN + slider);
  }
  document.body.classList.toggle('wide', l.wide);
  root.style.setProperty('--side', l.side + 'px');
  const buffer = bufferSide(l.side, window.devicePixelRatio || 1);
  const changed = buffer !== last.buffer;
  last = { wide: l.wide, side: l.side, buffer };
  if (changed) onBuffer(buffer);
}

// Lays the page out now and whenever the viewport, its orientation or the
// device-pixel ratio changes; `resized(bufferSide)` hears every new buffer side.
// Until showText(), the page's text is not laid out (page.css): sizing the
// canvas and drawing its first frame wait for no text. The first measure
// takes the wide layout, where the heading's height does not count; below the
// canvas it does, and the heading is laid out at once.
export function startLayout(resized) {
  onBuffer = resized;
  document.body.classList.add('starting', 'wide');
  apply();
  window.addEventListener('resize', apply);
  window.addEventListener('orientationchange', apply);
  const watchRatio = () => {
    const q = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    q.addEventListener('change', () => { apply(); watchRatio(); }, { once: true });
  };
  watchRatio();
}

export function currentLayout() { return last; }

// The page's text laid out and shown: after the first frame, or sooner when
// the viewer is slow to come or cannot start. Measured again: a page that
// now scrolls has a scroll bar's width less beside the canvas.
export function showText() {
  if (!document.body.classList.contains('starting')) return;
  document.body.classList.remove('starting');
  apply();
}
