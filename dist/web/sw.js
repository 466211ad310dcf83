// The site's service worker: every file of one build in one cache named for that build
// (scripts/web-stamp.mjs writes the name and the list when the site is built), the site served
// from that cache first, so that the game starts offline. A new build's worker fills its own
// cache while the old one still serves; it takes over only when no page of the old build is
// open any more, so a page never mixes the files of two builds (the game's script knows the
// offsets in its own data package and fits its own WebAssembly only). Each file is revalidated
// with the host when a worker installs: the copy the first visit just fetched costs no second
// download, and a file the browser still holds from an older build is never taken.
// The cache may be emptied without the worker (the browser short of space, the player clearing
// it): a visit that finds a file of this build missing puts every missing one back, each
// checked against the hash the build gave it, so that what another build put on the host
// meanwhile never goes in, and the next offline start works again. The manifest's
// screenshots (a subfolder) are not cached: only the install dialog shows them.
"use strict";
const build = "unstamped";
const files = [];

// Copies of the game in different folders of one host keep their caches apart.
const cachePrefix = "quorvel " + self.registration.scope + " ";
const cacheName = cachePrefix + build;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) =>
    cache.addAll(files.map(([name]) => new Request(name, { cache: "no-cache" })))));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(names
    .filter((name) => name.startsWith(cachePrefix) && name !== cacheName)
    .map((name) => caches.delete(name)))));
});

// Update on the page: the new build's worker takes over from the old one.
self.addEventListener("message", (event) => {
  if (event.data && event.data.type === "update") {
    self.skipWaiting();
  }
});

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (byte) => byte.toString(16).padStart(2, "0")).join("");
}

// Puts back every file of this build missing from its cache, one refill at a time.
let refilling = null;
function refill() {
  if (!refilling) {
    refilling = caches.open(cacheName).then((cache) => Promise.all(files.map(([name, hash]) =>
      cache.match(name).then((hit) => hit || fetch(new Request(name, { cache: "no-cache" })).then((response) => {
        if (!response.ok) {
          return null;
        }
        return response.clone().arrayBuffer()
          .then((body) => crypto.subtle.digest("SHA-256", body))
          .then((digest) => (hex(digest) === hash ? cache.put(name, response) : null));
      }).catch(() => null))))).finally(() => {
      refilling = null;
    });
  }
  return refilling;
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || !request.url.startsWith(self.registration.scope)) {
    return;
  }
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((hit) => {
      if (hit) {
        return hit;
      }
      const path = new URL(request.url).pathname.slice(new URL(self.registration.scope).pathname.length);
      if (files.some(([name]) => name === (path || "./"))) {
        event.waitUntil(refill());
      }
      return fetch(request);
    }));
});
