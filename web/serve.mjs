// A static server for the web build, on 127.0.0.1 only: node web/serve.mjs [FOLDER] [PORT]
// (FOLDER default build-web, PORT default 8080; 0 lets the system pick one). It sends a file's
// precompressed .gz copy with Content-Encoding: gzip when the browser accepts it, the type the
// browser needs for .wasm, and asks browsers to check for a newer copy on every load.
// Also used by the browser test (import { serve } from "./serve.mjs").

import { createServer } from "node:http";
import { promises as fs } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".ttf": "font/ttf",
  ".ttc": "font/collection",
  ".json": "application/json",
  ".png": "image/png",
};

export function serve(folder, port = 0) {
  const root = path.resolve(folder);
  const server = createServer(async (req, res) => {
    try {
      if (req.method !== "GET" && req.method !== "HEAD") {
        res.writeHead(405, { Allow: "GET, HEAD" }).end();
        return;
      }
      let name = decodeURIComponent(new URL(req.url, "http://localhost").pathname);
      if (name.endsWith("/")) name += "index.html";
      const file = path.resolve(root, "." + name);
      // Nothing outside the served folder, and nothing of the build's own (libraries, CMake tree).
      const rel = path.relative(root, file);
      if (rel.startsWith("..") || path.isAbsolute(rel) || /^(deps|cmake)(\/|$)/.test(rel)) {
        res.writeHead(404).end();
        return;
      }
      const stat = await fs.stat(file).catch(() => null);
      if (!stat || !stat.isFile()) {
        res.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
        return;
      }
      const headers = {
        "Content-Type": TYPES[path.extname(file)] || "application/octet-stream",
        "Cache-Control": "no-cache",
        Vary: "Accept-Encoding",
      };
      let body = file;
      const gz = file + ".gz";
      if (/\bgzip\b/.test(req.headers["accept-encoding"] || "") && (await fs.stat(gz).catch(() => null))) {
        body = gz;
        headers["Content-Encoding"] = "gzip";
      }
      const bytes = await fs.readFile(body);
      headers["Content-Length"] = bytes.length;
      res.writeHead(200, headers);
      res.end(req.method === "HEAD" ? undefined : bytes);
    } catch (e) {
      res.writeHead(500, { "Content-Type": "text/plain" }).end(String(e) + "\n");
    }
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve(server));
  });
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
  const folder = process.argv[2] || "build-web";
  const port = Number(process.argv[3] ?? 8080);
  const server = await serve(folder, port);
  console.log(`serving ${folder} on http://127.0.0.1:${server.address().port}/ (Ctrl-C stops)`);
}
