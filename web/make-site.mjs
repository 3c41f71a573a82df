// Writes the web site:
//   node make-site.mjs SITE WEB_DIR JS WASM DATA PACKS_DIR LATER_FONTS_DIR
// SITE gets the page (index.html), the service worker (sw.js), the web app manifest and its icons
// (drawn from WEB_DIR/icon.svg and icon-maskable.svg), and the game's files under names that carry
// a hash of their bytes: tumblet.HASH.js, .wasm, .data, packs/NAME.HASH.pack (PACKS_DIR, from
// make-packs.py) and fonts/wqy-microhei.HASH.ttc. The page and the worker get the table of those
// names, their sizes and each scene's packs written into them (also SITE/site.json). Each file
// that compresses is also written as a .gz (gzip -9) and a .br (brotli 11) copy, with no name or
// time inside, so equal inputs give equal bytes, for servers that send precompressed files.
// Files of an earlier site under other hashes are removed.

import { createHash } from "node:crypto";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync, existsSync } from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

const [site, webDir, js, wasm, data, packsDir, laterFonts] = process.argv.slice(2);
if (!laterFonts) {
  console.error("make-site.mjs SITE WEB_DIR JS WASM DATA PACKS_DIR LATER_FONTS_DIR");
  process.exit(2);
}

const hashOf = (bytes) => createHash("sha256").update(bytes).digest("hex").slice(0, 12);
const HASHED = /\.[0-9a-f]{12}\.[a-z]+(\.gz|\.br)?$/;

if (existsSync(site)) for (const f of readdirSync(site)) if (HASHED.test(f)) rmSync(path.join(site, f));
for (const dir of ["packs", "fonts", "icons"]) {
  rmSync(path.join(site, dir), { recursive: true, force: true });
  mkdirSync(path.join(site, dir), { recursive: true });
}
for (const old of ["tumblet.js", "tumblet.wasm", "tumblet.data"]) for (const ext of ["", ".gz", ".br"]) rmSync(path.join(site, old + ext), { force: true });

const written = [];
function write(rel, bytes, compress = true) {
  writeFileSync(path.join(site, rel), bytes);
  if (compress) written.push(rel);
}

const files = {};
function hashed(plain, source) {
  const bytes = readFileSync(source);
  const ext = path.extname(plain);
  const name = `${plain.slice(0, -ext.length)}.${hashOf(bytes)}${ext}`;
  write(name, bytes);
  files[plain] = { name, bytes: bytes.length };
}

hashed("tumblet.js", js);
hashed("tumblet.wasm", wasm);
hashed("tumblet.data", data);
const packTable = JSON.parse(readFileSync(path.join(packsDir, "packs.json"), "utf8"));
for (const name of Object.keys(packTable.packs)) hashed(`packs/${name}.pack`, path.join(packsDir, "packs", `${name}.pack`));
for (const f of readdirSync(laterFonts)) hashed(`fonts/${f}`, path.join(laterFonts, f));

// The icons, drawn for the app: any size from the drawing, the maskable one with its background
// to the edges (a launcher cuts it to its own shape).
for (const [svg, out, size] of [["icon.svg", "icon-192.png", 192], ["icon.svg", "icon-512.png", 512],
                                 ["icon-maskable.svg", "icon-maskable-512.png", 512]]) {
  execFileSync("rsvg-convert", ["-w", String(size), "-h", String(size), "-o", path.join(site, "icons", out), path.join(webDir, svg)]);
}

// The first scene's shape is the orientation the app opens in.
let orientation = "portrait";
try {
  const first = JSON.parse(readFileSync(path.join(packsDir, "core", "scenes", `${packTable.first}.json`), "utf8"));
  const r = first.settings && first.settings.referenceResolution;
  if (Array.isArray(r) && r[0] > r[1]) orientation = "landscape";
} catch {
  // No such file: portrait, as the title menu is.
}
const manifest = {
  name: "Tumblet",
  short_name: "Tumblet",
  description: "Drop the ball, smash the boxes; and more games besides.",
  start_url: "./",
  scope: "./",
  display: "fullscreen",
  display_override: ["fullscreen", "standalone"],
  orientation,
  background_color: "#000000",
  theme_color: "#1d2b3a",
  icons: [
    { src: "icons/icon-192.png", sizes: "192x192", type: "image/png", purpose: "any" },
    { src: "icons/icon-512.png", sizes: "512x512", type: "image/png", purpose: "any" },
    { src: "icons/icon-maskable-512.png", sizes: "512x512", type: "image/png", purpose: "maskable" },
  ],
};
write("manifest.webmanifest", JSON.stringify(manifest, null, 1) + "\n");

const table = { first: packTable.first, files, packs: {}, scenes: packTable.scenes };
for (const [name, p] of Object.entries(packTable.packs)) table.packs[name] = { bytes: p.bytes, files: p.files, scenes: p.scenes };
const version = hashOf(JSON.stringify(table));
const inline = (text, value) => {
  const re = /\/\*TUMBLET_SITE\*\/[\s\S]*?\/\*END\*\//;
  if (!re.test(text)) throw new Error("no /*TUMBLET_SITE*/ place in the file");
  return text.replace(re, () => JSON.stringify(value));
};
write("index.html", inline(readFileSync(path.join(webDir, "index.html"), "utf8"), table));
write("sw.js", inline(readFileSync(path.join(webDir, "sw.js"), "utf8"),
                      { version, files, first: ["tumblet.js", "tumblet.wasm", "tumblet.data"] }));
write("site.json", JSON.stringify({ version, ...table }, null, 1) + "\n");

for (const rel of written) {
  const bytes = readFileSync(path.join(site, rel));
  writeFileSync(path.join(site, rel + ".gz"), zlib.gzipSync(bytes, { level: 9 }));
  writeFileSync(path.join(site, rel + ".br"), zlib.brotliCompressSync(bytes, {
    params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
  }));
}
console.log(`web site: ${written.length} files in ${site} (version ${version})`);
