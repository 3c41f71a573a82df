// The service worker of the web build: it keeps the site in the browser so that a later visit
// downloads next to nothing and a visit without a network still opens the game.
//
// Files whose names carry a hash of their bytes (the code, the data, the packs, the whole CJK
// font: the table below, written by web/make-site.mjs) never change under their names: they are
// answered from the cache, and fetched and kept the first time they are asked for (a pack is kept
// once the player has opened its scene). When installed, the worker keeps the first download (the
// page, the code and the data, which the browser's own cache still holds right after the first
// visit, so they do not come over the network again) and whatever the page tells it it has
// fetched already. The page itself, its manifest and icons are answered from the cache and
// refreshed from the network meanwhile, so an updated site shows at the visit after the one that
// saw it. A new site's worker drops the kept files that neither its table nor the one before names.

const SITE = /*TUMBLET_SITE*/{"version": "", "files": {}, "first": []}/*END*/;
const FILES = "tumblet-files";
const PAGE = "tumblet-page";
const hashed = new Set(Object.values(SITE.files).map((f) => f.name));
const pageFiles = ["./", "manifest.webmanifest", "icons/icon-192.png", "icons/icon-512.png", "icons/icon-maskable-512.png"];

function nameOf(url) {
  const u = new URL(url);
  const scope = new URL(self.registration.scope);
  return u.origin === scope.origin && u.pathname.startsWith(scope.pathname) ? u.pathname.slice(scope.pathname.length) : null;
}

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const files = await caches.open(FILES);
    await files.addAll(SITE.first.map((f) => SITE.files[f].name).filter((n) => n));
    const page = await caches.open(PAGE);
    await Promise.all(pageFiles.map((f) => page.add(f).catch(() => {})));
    await self.skipWaiting();
  })());
});

// Kept files that neither this site's table nor the one before it names are dropped: a page of
// the site before (answered from the cache while its update comes) still finds its files.
self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    const files = await caches.open(FILES);
    const page = await caches.open(PAGE);
    const before = await page.match("tumblet-tables.json").then((r) => (r ? r.json() : {})).catch(() => ({}));
    const keep = new Set([...hashed, ...((before.version !== SITE.version && before.current) || before.previous || [])]);
    for (const request of await files.keys()) {
      const name = nameOf(request.url);
      if (name !== null && !keep.has(name)) await files.delete(request);
    }
    const previous = before.version === SITE.version ? before.previous || [] : before.current || [];
    await page.put("tumblet-tables.json", new Response(JSON.stringify({ version: SITE.version, current: [...hashed], previous })));
    await self.clients.claim();
  })());
});

// The page names what it fetched before the worker took over (the packs of the scenes opened).
self.addEventListener("message", (event) => {
  const list = event.data && Array.isArray(event.data.keep) ? event.data.keep.slice(0, 256) : [];
  event.waitUntil((async () => {
    const files = await caches.open(FILES);
    for (const name of list) {
      if (typeof name !== "string" || !hashed.has(name)) continue;
      if (!(await files.match(name))) await files.add(name).catch(() => {});
    }
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const name = nameOf(request.url);
  if (name === null) return;
  if (hashed.has(name)) {
    event.respondWith((async () => {
      const files = await caches.open(FILES);
      const kept = await files.match(request, { ignoreSearch: true });
      if (kept) return kept;
      const response = await fetch(request);
      if (response.ok) await files.put(request, response.clone());
      return response;
    })());
    return;
  }
  if (name === "sw.js") return;
  // The page, its manifest and icons: answered from the cache at once when kept there (a page
  // opens without a round trip), and asked of the network meanwhile, whose answer is kept for the
  // next visit; asked of the network first when not kept.
  const key = request.mode === "navigate" || name === "" || name === "index.html" ? "./" : request;
  event.respondWith((async () => {
    const page = await caches.open(PAGE);
    const kept = await page.match(key, { ignoreSearch: true });
    const fresh = fetch(request).then(async (response) => {
      if (response.ok) await page.put(key, response.clone());
      return response;
    });
    if (kept) {
      event.waitUntil(fresh.catch(() => {}));
      return kept;
    }
    return fresh;
  })());
});
