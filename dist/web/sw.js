// The site's service worker: every file of one build in one cache named for that build
// (scripts/web-stamp.mjs writes the name and the list when the site is built), the site served
// from that cache first, so that the game starts offline. A new build's worker fills its own
// cache while the old one still serves; it takes over only when no page of the old build is
// open any more, so a page never mixes the files of two builds (the game's script knows the
// offsets in its own data package and fits its own WebAssembly only). Each file is revalidated
// with the host when a worker installs: the copy the first visit just fetched costs no second
// download, and a file the browser still holds from an older build is never taken.
"use strict";
const build = "unstamped";
const files = [];

// Copies of the game in different folders of one host keep their caches apart.
const cachePrefix = "quorvel " + self.registration.scope + " ";
const cacheName = cachePrefix + build;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) =>
    cache.addAll(files.map((file) => new Request(file, { cache: "no-cache" })))));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(names
    .filter((name) => name.startsWith(cachePrefix) && name !== cacheName)
    .map((name) => caches.delete(name)))));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || !request.url.startsWith(self.registration.scope)) {
    return;
  }
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((hit) => hit || fetch(request)));
});
