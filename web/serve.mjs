// A static server for the web build: node web/serve.mjs [FOLDER] [PORT] [--public]
// (FOLDER default build-web, PORT default 8080; 0 lets the system pick one). On 127.0.0.1 only,
// unless --public: then on every address of the machine, so that a phone on the same network can
// open the page (and play online with the servers of this machine, which the page finds at its
// own host).
//
// It sends a file's precompressed copy when the browser accepts it (.br before .gz), the type the
// browser needs for .wasm, and the cache headers of the site's two kinds of files: names with a
// hash of their bytes (tumblet.HASH.wasm, packs/NAME.HASH.pack) never change, so browsers keep
// them a year without asking again; every other file (the page, the service worker, the manifest)
// is asked again on each load, with validators (ETag, Last-Modified), so an unchanged one costs a
// "304 Not Modified" and no body.
// Also used by the browser test (import { serve } from "./serve.mjs").

import { createServer } from "node:http";
import { createHash } from "node:crypto";
import { promises as fs } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".pack": "application/octet-stream",
  ".ttf": "font/ttf",
  ".ttc": "font/collection",
  ".json": "application/json",
  ".webmanifest": "application/manifest+json",
  ".png": "image/png",
};
const HASHED = /\.[0-9a-f]{12}\.[a-z]+$/;
// Files larger than this are not served (the site's largest, the whole CJK font, is about 5 MB).
const MAX_FILE = 64 * 1024 * 1024;

// A link to emulate for tests (server.link = {latencyMs, bytesPerSecond}, or null for none): each
// response waits the round trip before its headers, and the bodies of all responses share one
// link of that rate, sent in slices. It holds for every request, also a service worker's (which
// the browser's own throttling of a page does not reach). server.stats counts what was sent
// (bytes of headers and bodies, requests, the paths); server.down refuses every connection, as a
// network that is off.
async function send(server, res, status, headers, bytes) {
  const link = server.link;
  const head = 200 + Object.entries(headers).reduce((n, [k, v]) => n + k.length + String(v).length + 4, 0);
  server.stats.bytes += head + (bytes ? bytes.length : 0);
  if (!link) {
    res.writeHead(status, headers).end(bytes);
    return;
  }
  await new Promise((r) => setTimeout(r, link.latencyMs));
  res.writeHead(status, headers);
  const slice = 16384;
  for (let at = 0; bytes && at < bytes.length; at += slice) {
    const part = bytes.subarray(at, Math.min(bytes.length, at + slice));
    const now = performance.now();
    server.linkFreeAt = Math.max(now, server.linkFreeAt || 0) + (1000 * part.length) / link.bytesPerSecond;
    await new Promise((r) => setTimeout(r, Math.max(0, server.linkFreeAt - now)));
    if (res.destroyed) return;
    res.write(part);
  }
  res.end();
}

export function serve(folder, port = 0, host = "127.0.0.1") {
  const root = path.resolve(folder);
  const etags = new Map();  // file -> [mtimeMs, size, etag]
  async function etagOf(file, stat) {
    const known = etags.get(file);
    if (known && known[0] === stat.mtimeMs && known[1] === stat.size) return known[2];
    const etag = '"' + createHash("sha1").update(await fs.readFile(file)).digest("base64url").slice(0, 20) + '"';
    if (etags.size > 1024) etags.clear();
    etags.set(file, [stat.mtimeMs, stat.size, etag]);
    return etag;
  }
  const server = createServer(async (req, res) => {
    if (server.down) {
      req.socket.destroy();
      return;
    }
    try {
      server.stats.requests += 1;
      if (server.stats.paths.length < 4096) server.stats.paths.push(req.url);
      if (req.method !== "GET" && req.method !== "HEAD") {
        res.writeHead(405, { Allow: "GET, HEAD" }).end();
        return;
      }
      let name = decodeURIComponent(new URL(req.url, "http://localhost").pathname);
      if (name.endsWith("/")) name += "index.html";
      const file = path.resolve(root, "." + name);
      // Nothing outside the served folder, nothing of the build's own (libraries, CMake tree,
      // test output), and no compressed copy asked for by its own name.
      const rel = path.relative(root, file);
      if (rel.startsWith("..") || path.isAbsolute(rel) || /^(deps|cmake|test-shots)(\/|$)/.test(rel) || /\.(gz|br)$/.test(rel)) {
        res.writeHead(404).end();
        return;
      }
      const stat = await fs.stat(file).catch(() => null);
      if (!stat || !stat.isFile() || stat.size > MAX_FILE) {
        res.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
        return;
      }
      const headers = {
        "Content-Type": TYPES[path.extname(file)] || "application/octet-stream",
        Vary: "Accept-Encoding",
      };
      let body = file, bodyStat = stat;
      const accepts = req.headers["accept-encoding"] || "";
      for (const [token, ext] of [["br", ".br"], ["gzip", ".gz"]]) {
        if (!new RegExp(`\\b${token}\\b`).test(accepts)) continue;
        const s = await fs.stat(file + ext).catch(() => null);
        if (s && s.isFile()) {
          body = file + ext;
          bodyStat = s;
          headers["Content-Encoding"] = token;
          break;
        }
      }
      if (HASHED.test(path.basename(file))) {
        headers["Cache-Control"] = "public, max-age=31536000, immutable";
      } else {
        // The validator of what is sent: each encoding its own.
        const etag = await etagOf(body, bodyStat);
        headers["Cache-Control"] = "no-cache";
        headers.ETag = etag;
        headers["Last-Modified"] = new Date(Math.floor(stat.mtimeMs / 1000) * 1000).toUTCString();
        const match = req.headers["if-none-match"];
        if (match && match.split(",").map((t) => t.trim().replace(/^W\//, "")).includes(etag)) {
          delete headers["Content-Type"];
          await send(server, res, 304, headers, null);
          return;
        }
      }
      const bytes = await fs.readFile(body);
      headers["Content-Length"] = bytes.length;
      await send(server, res, 200, headers, req.method === "HEAD" ? null : bytes);
    } catch (e) {
      res.writeHead(500, { "Content-Type": "text/plain" }).end(String(e) + "\n");
    }
  });
  server.link = null;
  server.down = false;
  server.stats = { bytes: 0, requests: 0, paths: [] };
  server.resetStats = () => { server.stats = { bytes: 0, requests: 0, paths: [] }; };
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, () => resolve(server));
  });
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
  const args = process.argv.slice(2);
  const pub = args.includes("--public");
  const rest = args.filter((a) => a !== "--public");
  const folder = rest[0] || "build-web";
  const port = Number(rest[1] ?? 8080);
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    console.error(`serve.mjs: ${rest[1]} is not a port`);
    process.exit(2);
  }
  const server = await serve(folder, port, pub ? "0.0.0.0" : "127.0.0.1");
  const at = server.address().port;
  if (pub) {
    const { networkInterfaces } = await import("node:os");
    const addresses = Object.values(networkInterfaces()).flat().filter((a) => a && a.family === "IPv4" && !a.internal);
    console.log(`serving ${folder} on port ${at} of every address of this machine (Ctrl-C stops):`);
    for (const a of addresses) console.log(`  http://${a.address}:${at}/`);
    if (!addresses.length) console.log(`  http://127.0.0.1:${at}/ (no other address found)`);
  } else {
    console.log(`serving ${folder} on http://127.0.0.1:${at}/ (Ctrl-C stops)`);
  }
}
