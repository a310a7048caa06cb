// Installing and offline use: registers the service worker (sw.js) that keeps
// the site for use with no network, and says in #update when a newer build
// has been fetched and waits, what opens it, and offers a button that
// switches to it now.

// The worker hands over on a reload of the old build's last tab.
const NOTE = 'A new version is ready: it opens when you reload this page with no other tab of it open, or now.';

// Shows the note for `worker`, a new build installed while an older one
// controls this page.
function offer(worker) {
  const note = document.getElementById('update');
  if (!note || !note.hidden) return;
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'cmd';
  button.textContent = 'Reload now';
  button.addEventListener('click', () => {
    button.disabled = true;
    // Only a switch the user asked for reloads: the very first worker's
    // claim of this page also changes the controller.
    navigator.serviceWorker.addEventListener('controllerchange', () => location.reload(), { once: true });
    worker.postMessage({ type: 'skip-waiting' });
  });
  note.textContent = NOTE + ' ';
  note.append(button);
  note.hidden = false;
}

function watch(registration) {
  // With no controller this is the first install: nothing older to replace.
  const older = () => navigator.serviceWorker.controller !== null;
  const follow = (worker) => worker.addEventListener('statechange', () => {
    if (worker.state === 'installed' && older()) offer(worker);
  });
  // Registered when idle, the page may find a new build already installing.
  if (registration.waiting && older()) offer(registration.waiting);
  else if (registration.installing) follow(registration.installing);
  registration.addEventListener('updatefound', () => {
    if (registration.installing) follow(registration.installing);
  });
}

export function init() {
  // Service workers need a secure context and an http(s) page; opened as a
  // plain file the page simply works online only.
  if (!('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol)) return;
  // When the page is idle: the worker's install then finds what the page
  // has loaded in the browser's cache. Relative: the worker's scope is the
  // folder the page is served from.
  const register = () => navigator.serviceWorker.register('sw.js').then(watch, (e) => {
    console.warn('terrain-viewer: no offline copy:', e && e.message ? e.message : e);
  });
  if (window.requestIdleCallback) requestIdleCallback(register, { timeout: 2000 });
  else setTimeout(register, 0);
}
