// Keeps the site for use without the network: the first visit stores every file of the
// page, and every later one is served from the store. Each file is kept only if its bytes
// are those the site was built with, so that a captive portal's page or a damaged copy is
// never served in the site's place; a file that fails fails the whole install, which the
// page tells. The store is named after the site's contents, so a site built anew installs
// a new worker, which fills a new store and drops the old one.
'use strict';

const kStore = 'zephorin-@SITE_HASH@';
// Each file with the base64 SHA-256 of its bytes.
const kFiles = [@SITE_FILES@];

async function checkedAnswer(file, hash) {
  const name = file === './' ? 'index.html' : file;
  // Past the browser's own cache, which may hold the files of an older site.
  const answer = await fetch(new Request(file, { cache: 'reload', redirect: 'error' }))
    .catch(() => { throw new Error(`${name} could not be fetched`); });
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256',
    await answer.clone().arrayBuffer()));
  if (!answer.ok || btoa(String.fromCharCode(...digest)) !== hash) {
    throw new Error(`${name} is not the file this site was built with`);
  }
  return answer;
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const answers = await Promise.all(kFiles.map(([file, hash]) => checkedAnswer(file, hash)));
    const store = await caches.open(kStore);
    await Promise.all(answers.map((answer, index) => store.put(kFiles[index][0], answer)));
    await self.skipWaiting();
  })().catch(async (error) => {
    await caches.delete(kStore);
    const pages = await self.clients.matchAll({ type: 'window', includeUncontrolled: true });
    for (const page of pages) page.postMessage({ storeFailed: error.message });
    throw error;
  }));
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
