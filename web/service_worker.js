// Keeps the site for use without the network: the first visit stores every file of the
// page, and every later one is served from the store. The store is named after the
// site's contents, so a site built anew installs a new worker, which fills a new store
// and drops the old one.
'use strict';

const kStore = 'zephorin-@SITE_HASH@';
const kFiles = [@SITE_FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const store = await caches.open(kStore);
    // Past the browser's own cache, which may hold the files of an older site.
    await store.addAll(kFiles.map((file) => new Request(file, { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const names = await caches.keys();
    await Promise.all(names.filter((name) => name.startsWith('zephorin-') && name !== kStore)
      .map((name) => caches.delete(name)));
    await self.clients.claim();
  })());
});

// The query (NO87) is the page's own business: the same files serve every one.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith((async () => {
    const stored = await caches.match(event.request, { cacheName: kStore, ignoreSearch: true });
    return stored ?? fetch(event.request);
  })());
});
