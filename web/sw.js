// The service worker: on install it stores the page, the game and the opening's files (unless
// the page has stored them already); the resource groups are stored as they are fetched (by the
// page, which fetches every one of them in the background), so that after the first visit the
// game starts and plays without a network. A new build has a new cache name; the old cache is
// dropped once the new one is complete.
"use strict";
const CACHE = "wombaloo-@VERSION@";
const FILES = @FILES@;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) =>
    Promise.all(FILES.map((file) => cache.match(file).then((hit) => hit || cache.add(file)))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith("wombaloo-") && n !== CACHE)
                                        .map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

// From the cache first; anything else of ours that is fetched is stored for next time.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    caches.open(CACHE).then((cache) =>
      cache.match(request, {ignoreSearch: true}).then((hit) =>
        hit || fetch(request).then((response) => {
          if (response.ok) cache.put(request, response.clone());
          return response;
        }))));
});
