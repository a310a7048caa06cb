// The page's service worker: keeps one whole build of the site in the Cache
// API so that the page opens and draws with no network. This is the template;
// web/tools/stamp-sw.js writes the build's version and files into site/sw.js.
'use strict';

const VERSION = '__VERSION__';
// Each file of the build by its address relative to this file (so the site
// works from any sub-path), with the start of its bytes' SHA-256 in hex.
const FILES = __FILES__;
// Caches of this copy of the site: two copies at two folders of one host
// keep theirs apart.
const OWN = `terrain-viewer:${new URL(self.registration.scope).pathname}:`;
const CACHE = OWN + VERSION;
// The form of the names before they carried the scope.
const UNSCOPED = /^terrain-viewer-[0-9a-f]{16}$/;

async function hexDigest(buffer) {
  const bytes = new Uint8Array(await crypto.subtle.digest('SHA-256', buffer));
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

// Every file of the build or no install at all: a partly cached build would
// open offline as a mix of two versions. The page has just loaded most of
// them: the browser's cache answers, each revalidated with its ETag (a 304
// costs no body). Bytes not this build's own (a build replaced since this
// worker was fetched) fail the install; the next visit tries again.
async function fetchChecked(name) {
  const res = await fetch(new Request(name, { cache: 'no-cache' }));
  if (!res.ok) throw new Error(`${name}: HTTP ${res.status}`);
  const body = await res.clone().arrayBuffer();
  if (!(await hexDigest(body)).startsWith(FILES[name])) throw new Error(`${name}: not this build's bytes`);
  // A redirected answer cannot answer a navigation: keep its body and headers only.
  return res.redirected
    ? new Response(body, { status: res.status, statusText: res.statusText, headers: res.headers })
    : res;
}

async function fill() {
  const cache = await caches.open(CACHE);
  try {
    // The page's own address and index.html are one file, fetched once.
    const home = fetchChecked('./');
    await Promise.all(Object.keys(FILES).map(async (name) => {
      const res = name === './' || name === 'index.html' ? (await home).clone() : await fetchChecked(name);
      await cache.put(name, res);
    }));
  } catch (e) {
    await caches.delete(CACHE);
    throw e;
  }
}

// No skipWaiting here: a new build waits until no tab runs the old one, or
// until the page asks (its "Reload now" button), so that one tab never runs
// old code against new files. A reload of the one tab left is such a moment.
self.addEventListener('install', (event) => {
  // The build's files straight from its cache, without a turn through this
  // worker's script, where the browser can; a navigation still comes here.
  if (event.addRoutes) {
    event.addRoutes({ condition: { not: { requestMode: 'navigate' } }, source: { cacheName: CACHE } })
      .catch((e) => console.warn('terrain-viewer: no static routes:', e.message));
  }
  event.waitUntil(fill());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if ((name.startsWith(OWN) && name !== CACHE) || UNSCOPED.test(name)) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('message', (event) => {
  if (event.data && event.data.type === 'skip-waiting') self.skipWaiting();
});

// Cache first, from this build's own cache only. A navigation (a link to a view
// carries its state in the query) is answered by the cached page whatever its
// query; what the cache lacks comes from the network and is not kept.
async function answer(req) {
  const cache = await caches.open(CACHE);
  // ignoreVary: the cache holds one representation of each file, whatever
  // encoding the server chose for it.
  const hit = await cache.match(req, { ignoreSearch: req.mode === 'navigate', ignoreVary: true });
  return hit || fetch(req);
}

// A reload while a newer build waits, of the only tab of the old one: the new
// build takes over, and an empty answer that refreshes at once loads the page
// again, from it. (A reload asks past the cache; a new tab that opens the page
// beside the old one does not, and leaves that one on its build.)
async function navigate(req) {
  const waiting = self.registration.waiting;
  if (waiting && req.cache !== 'default' && (await self.clients.matchAll({ type: 'window' })).length <= 1) {
    waiting.postMessage({ type: 'skip-waiting' });
    return new Response('', { headers: { 'Content-Type': 'text/html; charset=utf-8', Refresh: '0' } });
  }
  return answer(req);
}

self.addEventListener('fetch', (event) => {
  const req = event.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== self.location.origin) return;
  event.respondWith(req.mode === 'navigate' ? navigate(req) : answer(req));
});
