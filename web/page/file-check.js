// A page opened as a file: browsers load neither its modules nor the wasm
// from file:// addresses, so this plain script, which they do run, says so
// and how to open it instead. Over http(s) it does nothing.
'use strict';
if (location.protocol === 'file:') {
  document.addEventListener('DOMContentLoaded', function () {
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
  });
}
