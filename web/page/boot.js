// The page's plain script, which every browser runs and runs first, as soon
// as it arrives: it starts the viewer's wasm compiling while the modules
// still load, so that the start module finds it ready once it has made the
// context; and it says so when the page was opened as a file, from where
// browsers load neither the modules nor the wasm.
'use strict';
(function () {
  if (location.protocol === 'file:') {
    var tell = function () {
      var text = 'This page was opened as a file, and browsers load the viewer only from a web ' +
        'server. In the project folder run ./run.sh --web and open http://127.0.0.1:8000/, or put ' +
        'the site folder on any web host.';
      var loading = document.getElementById('loading');
      var failed = document.getElementById('failed');
      loading.textContent = text;
      failed.textContent = text;
      failed.hidden = false;
      document.getElementById('canvas').setAttribute('aria-label', 'the terrain viewer, which could not start');
      var buttons = document.querySelectorAll('button');
      for (var i = 0; i < buttons.length; i++) buttons[i].disabled = true;
    };
    // Run early, this may come before or after the document is parsed.
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', tell);
    else tell();
    return;
  }
  // The wasm from its preload (index.html), compiled as it streams in; the
  // start module (main.js) takes the promise, and compiles from the bytes
  // itself where this could not (a host that serves another type than
  // application/wasm).
  if (typeof WebAssembly === 'object' && WebAssembly.compileStreaming) {
    window.terrainWasm = WebAssembly.compileStreaming(fetch('terrain-viewer.wasm', { credentials: 'same-origin' }));
    window.terrainWasm.catch(function () {});
  }
})();
