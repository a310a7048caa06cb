// The page's service worker: keeps one whole build of the site in the Cache
// API so that the page opens and draws with no network. This is the template;
// web/tools/stamp-sw.js writes the build's version and file list into site/sw.js.
'use strict';

const VERSION = '__VERSION__';
// Addresses relative to this file, so the site works from any sub-path.
const FILES = __FILES__;
const PREFIX = 'terrain-viewer-';
const CACHE = PREFIX + VERSION;

// Every file of the build, fresh from the network (never the HTTP cache, which
// may still hold the previous build's bytes), or no install at all: a partly
// cached build would open offline as a mix of two versions.
async function fill() {
  const cache = await caches.open(CACHE);
  await Promise.all(FILES.map(async (name) => {
    const res = await fetch(new Request(name, { cache: 'reload' }));
    if (!res.ok) throw new Error(`${name}: HTTP ${res.status}`);
    // A redirected answer cannot answer a navigation: keep its body and headers only.
    const kept = res.redirected
      ? new Response(await res.blob(), { status: res.status, statusText: res.statusText, headers: res.headers })
      : res;
    await cache.put(name, kept);
  }));
}

// No skipWaiting here: a new build waits until every tab of the old one has
// closed, or until the page asks (its "Reload now" button), so that one tab
// never runs old code against new files.
self.addEventListener('install', (event) => {
  event.waitUntil(fill());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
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

self.addEventListener('fetch', (event) => {
  const req = event.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== self.location.origin) return;
  event.respondWith(answer(req));
});
