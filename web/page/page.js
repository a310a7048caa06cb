// The page around the viewer: starts it with the clock (or ?seed=N), turns
// the browser's keys, mouse, wheel and touches into GLUT events, adds the
// on-screen command buttons, the readout and the link to the current view,
// and stops everything once the viewer quits.
'use strict';

var Module = (function () {
  var canvas = document.getElementById('canvas');
  var controls = document.getElementById('controls');
  var readout = document.getElementById('readout');
  var link = document.getElementById('link');
  var params = new URLSearchParams(location.search);

  var seed = 0;          // the clock the viewer read at start, whole seconds
  var commands = '';     // every command key since start: 1-6 c m, u/d arrows
  var stopped = false;
  var frames = 0;
  var frameRequested = false;
  var listening = new AbortController();
  var heldButtons = 0;   // mouse buttons pressed on the canvas and not released
  var touchButton = -1;  // the button a touch gesture drives: 0, 2, or -1
  var lastX = 0, lastY = 0;

  function showProblem(text) {
    var p = document.getElementById('failed');
    p.textContent = text;
    p.hidden = false;
  }

  // Calls into the viewer; its quit ends in an exit, thrown as ExitStatus.
  function call(name) {
    if (stopped) return;
    var args = Array.prototype.slice.call(arguments, 1);
    try {
      Module[name].apply(null, args);
    } catch (e) {
      if (e && e.name === 'ExitStatus') {
        stop();
        return;
      }
      showProblem('The viewer failed: ' + e);
      throw e;
    }
    show();
  }

  function stop() {
    stopped = true;
    listening.abort();
    document.querySelectorAll('#buttons button').forEach(function (b) { b.disabled = true; });
    var note = document.getElementById('stopped');
    note.textContent = 'The viewer has stopped (q). Reload the page to start it again.';
    note.className = 'shown';
    link.removeAttribute('href');
  }

  function state() {
    var p = Module._webReadout() >> 3;
    var v = HEAPF64.subarray(p, p + 8);
    return { level: v[0], h: v[1], mountain: v[2], coloured: v[3],
             azimuth: v[4], elevation: v[5], twist: v[6], zoom: v[7] };
  }

  function viewAddress(s) {
    var q = '?seed=' + seed + (commands ? '&keys=' + commands : '') +
            '&view=' + [s.azimuth, s.elevation, s.twist, s.zoom].join(',');
    return location.origin + location.pathname + q;
  }

  function show() {
    if (stopped) return;
    var s = state();
    readout.textContent = 'level ' + s.level + ' · H ' + s.h.toFixed(1) + ' · ' +
      (s.mountain ? 'mountain' : 'landscape') + ' · colours ' + (s.coloured ? 'on' : 'off') +
      ' · seed ' + seed + ' · azimuth ' + s.azimuth + '°, elevation ' + s.elevation +
      '°, twist ' + s.twist + '°, zoom ' + s.zoom.toFixed(1);
    link.href = viewAddress(s);
  }

  function requestFrame() {
    if (frameRequested || stopped) return;
    frameRequested = true;
    requestAnimationFrame(function () {
      frameRequested = false;
      if (stopped) return;
      call('_webDisplay');
      frames++;
    });
  }

  // The commands that change what the viewer shows, as the link records them.
  var COMMAND_KEYS = { 49: '1', 50: '2', 51: '3', 52: '4', 53: '5', 54: '6',
                       67: 'c', 99: 'c', 77: 'm', 109: 'm' };
  function key(code) {
    if (COMMAND_KEYS[code]) commands += COMMAND_KEYS[code];
    call('_webKey', code);
  }
  function specialKey(code) {
    if (code === 101) commands += 'u';
    if (code === 103) commands += 'd';
    call('_webSpecialKey', code);
  }

  // GLUT's codes for the keys that are not characters.
  var SPECIAL = { F1: 1, F2: 2, F3: 3, F4: 4, F5: 5, F6: 6, F7: 7, F8: 8, F9: 9, F10: 10,
                  F11: 11, F12: 12, ArrowLeft: 100, ArrowUp: 101, ArrowRight: 102,
                  ArrowDown: 103, PageUp: 104, PageDown: 105, Home: 106, End: 107, Insert: 108 };
  var CONTROL = { Backspace: 8, Tab: 9, Enter: 13, Escape: 27, Delete: 127 };

  function onKeyDown(e) {
    if (e.ctrlKey || e.metaKey || e.altKey) return;   // the browser's own shortcuts
    if (e.target && e.target.tagName === 'BUTTON' && (e.key === 'Enter' || e.key === ' ')) return;
    if (e.key in SPECIAL) {
      e.preventDefault();
      specialKey(SPECIAL[e.key]);
    } else if (e.key in CONTROL) {
      if (e.key === 'Tab') return;   // keeps the page's keyboard navigation
      e.preventDefault();
      key(CONTROL[e.key]);
    } else if (e.key.length === 1 && e.key.charCodeAt(0) < 256) {
      e.preventDefault();
      key(e.key.charCodeAt(0));
    }
  }

  function position(e) {
    var r = canvas.getBoundingClientRect();
    return { x: Math.floor(e.clientX - r.left), y: Math.floor(e.clientY - r.top) };
  }

  function button(b, up, p) {
    lastX = p.x;
    lastY = p.y;
    call('_webButton', b, up ? 1 : 0, p.x, p.y);
  }

  function pointer(p) {
    lastX = p.x;
    lastY = p.y;
    call('_webPointer', p.x, p.y);
  }

  function onMouseDown(e) {
    if (e.button > 2) return;   // back and forward would leave the page
    e.preventDefault();
    heldButtons |= 1 << e.button;
    button(e.button, false, position(e));
  }

  // As with a window system's pointer grab, a drag begun on the canvas goes
  // on, and ends, wherever the pointer is.
  function onMouseUp(e) {
    if (!(heldButtons & (1 << e.button))) return;
    heldButtons &= ~(1 << e.button);
    button(e.button, true, position(e));
  }

  function onMouseMove(e) {
    if (heldButtons) pointer(position(e));
  }

  // The wheel is buttons 3 (up) and 4 (down), pressed and released.
  function onWheel(e) {
    e.preventDefault();
    if (e.deltaY === 0) return;
    var b = e.deltaY < 0 ? 3 : 4;
    var p = position(e);
    button(b, false, p);
    button(b, true, p);
  }

  function touchPoint(touches) {
    var x = 0, y = 0;
    for (var i = 0; i < touches.length; i++) {
      x += touches[i].clientX;
      y += touches[i].clientY;
    }
    return position({ clientX: x / touches.length, clientY: y / touches.length });
  }

  // One finger drags as the left button, two as the right; the gesture ends
  // when a finger lifts.
  function onTouchStart(e) {
    e.preventDefault();
    var p = touchPoint(e.touches);
    if (e.touches.length === 1 && touchButton === -1) {
      touchButton = 0;
      button(0, false, p);
    } else if (e.touches.length >= 2 && touchButton !== 2) {
      if (touchButton === 0) button(0, true, p);
      touchButton = 2;
      button(2, false, p);
    }
  }

  function onTouchMove(e) {
    e.preventDefault();
    if (touchButton !== -1) pointer(touchPoint(e.touches));
  }

  function onTouchEnd(e) {
    e.preventDefault();
    if (touchButton === -1 || touchButton === -2) {
      if (e.touches.length === 0) touchButton = -1;
      return;
    }
    if (touchButton === 2 && e.touches.length < 2 || touchButton === 0 && e.touches.length === 0) {
      button(touchButton, true, { x: lastX, y: lastY });
      touchButton = e.touches.length === 0 ? -1 : -2;   // -2: wait for every finger to lift
    }
  }

  function listen() {
    var o = { signal: listening.signal };
    var active = { signal: listening.signal, passive: false };
    document.addEventListener('keydown', onKeyDown, o);
    canvas.addEventListener('mousedown', onMouseDown, o);
    window.addEventListener('mouseup', onMouseUp, o);
    window.addEventListener('mousemove', onMouseMove, o);
    canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); }, o);
    canvas.addEventListener('wheel', onWheel, active);
    canvas.addEventListener('touchstart', onTouchStart, active);
    canvas.addEventListener('touchmove', onTouchMove, active);
    canvas.addEventListener('touchend', onTouchEnd, active);
    canvas.addEventListener('touchcancel', onTouchEnd, active);
    document.querySelectorAll('#buttons button').forEach(function (b) {
      b.addEventListener('click', function () {
        if (b.dataset.key) key(Number(b.dataset.key));
        else specialKey(Number(b.dataset.special));
      }, o);
    });
  }

  // ?seed=N: a whole number of seconds, 0 to 2^32 - 1.
  function seedFromAddress() {
    var s = params.get('seed');
    if (s === null) return null;
    if (/^[0-9]{1,10}$/.test(s) && Number(s) <= 4294967295) return Number(s);
    showProblem('The seed "' + s + '" is not a whole number from 0 to 4294967295; the clock is used.');
    return null;
  }

  // The steps of 3 degrees, +1 or -1 each, that take an angle from `from`
  // to `to` under the viewer's truncating wrap: [direction, count], or null.
  function angleSteps(from, to) {
    for (var n = 0, up = from, down = from; n <= 240; n++) {
      if (up === to) return [1, n];
      if (down === to) return [-1, n];
      up = (up + 3) % 360;
      down = (down - 3) % 360;
    }
    return null;
  }

  // Replays the link's commands and drags through the same handlers.
  function restore() {
    var keys = params.get('keys') || '';
    for (var i = 0; i < keys.length; i++) {
      var c = keys[i];
      if (c >= '1' && c <= '6') key(c.charCodeAt(0));
      else if (c === 'c' || c === 'm') key(c.charCodeAt(0));
      else if (c === 'u') specialKey(101);
      else if (c === 'd') specialKey(103);
    }
    var view = (params.get('view') || '').split(',').map(Number);
    if (view.length !== 4 || view.some(function (v) { return !isFinite(v); })) return;
    var s = state();
    var az = angleSteps(s.azimuth, view[0]);
    var el = angleSteps(s.elevation, view[1]);
    var tw = angleSteps(s.twist, view[2]);
    var zoomSteps = (view[3] - s.zoom) / 0.5;
    if (!az || !el || !tw || !Number.isInteger(zoomSteps) || view[3] < -16 || view[3] > -6) {
      showProblem('The view in this address is not one the viewer can reach; it starts from the first view.');
      return;
    }
    var p = { x: lastX, y: lastY };
    function move(dx, dy, n) {
      for (var k = 0; k < n; k++) {
        p = { x: p.x + dx, y: p.y + dy };
        pointer(p);
      }
    }
    // Left drag: right turns the azimuth by -3, down the elevation by +3.
    button(0, false, p);
    move(-az[0], 0, az[1]);
    move(0, el[0], el[1]);
    button(0, true, p);
    // Right drag: right twists by +3, up zooms in by 0.5.
    button(2, false, p);
    move(tw[0], 0, tw[1]);
    move(0, zoomSteps > 0 ? -1 : 1, Math.abs(zoomSteps));
    button(2, true, p);
  }

  function start() {
    var fixed = seedFromAddress();
    seed = fixed !== null ? fixed : Math.floor(Date.now() / 1000);
    // The viewer seeds itself from the clock once, at start: it reads `seed`.
    var realNow = Date.now;
    Date.now = function () { return seed * 1000; };
    try {
      Module.callMain([]);
    } finally {
      Date.now = realNow;
    }
    if (!Module.webgl) {
      showProblem('This browser offers no WebGL, which the viewer needs.');
      stopped = true;
      return;
    }
    restore();
    listen();
    show();
  }

  // For tests and tools: what the page shows, never a way into the viewer.
  window.terrainPage = {
    frames: function () { return frames; },
    stopped: function () { return stopped; },
    seed: function () { return seed; },
    state: function () { return stopped ? null : state(); },
  };

  return {
    noInitialRun: true,
    print: function (line) {
      console.log(line);
      controls.textContent += line + '\n';
    },
    printErr: function (line) { console.error(line); },
    onRuntimeInitialized: start,
    onAbort: function (what) { showProblem('The viewer could not start: ' + what); },
    requestFrame: requestFrame,
  };
})();
