// The browser test of the web build: node web/test/browser.mjs SITE SHOTS
// Serves SITE (build-web/) on 127.0.0.1, drives Debian's chromium through playwright-core and plays
// as a player would: the menu, a tap on "150", a drag and release of the ball, the round to its
// end; the score label read through the page's hook, the save file's score found again after a
// reload; a score saved right before the page is hidden or closed found again in a new page; the
// ui scene in Arabic and in Chinese; the platformer's landscape canvas and two fingers at once on
// its pad and jump button; a page without WebAssembly. A PNG of each step goes to SHOTS.
// Then, as a new player on a phone would meet it, over an emulated "Fast 4G" link (8.1 Mbit/s,
// 165 ms round trip, emulated by the test's server for every request, a service worker's too):
// the bytes and time to the menu's first frame, a scene's pack waited for with its bar, a second
// visit's bytes and time, the menu and the scenes played opened with the network off; the web
// app manifest and its icons; frames shown per second (and the 95th percentile of the gaps between
// them) in level "1000", the platformer and the rhythm game at 1x and 4x CPU throttle, with GPU
// compositing on the machine's GPU or SwiftShader; and, when the native programs are built, a page
// opened with ?room-server= joining a room beside a native game. The figures go to
// SHOTS/report.json; times and frame rates are compared with their targets and reported, bytes
// and behaviour are checked.
//
// Environment: CHROMIUM (the browser's executable; default: chromium on the PATH); TUMBLET_WEB_TEST_PARTS
// (a comma list of the parts to run, below); TUMBLET_BUILD
// (the native build folder, default build: tumblet and tumblet-roomserver for the room check).
// Playwright gives each run a new profile folder of its own.

import { chromium } from "playwright-core";
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, statSync, writeFileSync, rmSync, readdirSync } from "node:fs";
import os from "node:os";
import net from "node:net";
import path from "node:path";
import { serve } from "../serve.mjs";

const site = path.resolve(process.argv[2] || "build-web");
const shots = path.resolve(process.argv[3] || path.join(site, "test-shots"));
mkdirSync(shots, { recursive: true });
for (const f of readdirSync(shots)) if (f.endsWith(".png")) rmSync(path.join(shots, f));

const executablePath = process.env.CHROMIUM || execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
// GPU compositing: WebGL drawn by the GPU process, on SwiftShader where there is no GPU. (With
// --disable-gpu every WebGL frame is copied back to a software compositor, a cost a phone does not
// have, which hides the game's own drawing cost.)
const args = [
  "--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
  "--disable-quic", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync",
  "--autoplay-policy=user-gesture-required",
];
// The browser's sandbox cannot start as root.
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");

// TUMBLET_WEB_TEST_PARTS=phone,frames runs only those parts (play, ui, platformer, games,
// background, nowasm, phone, manifest, frames, online); all by default.
const parts = (process.env.TUMBLET_WEB_TEST_PARTS || "").split(",").filter(Boolean);
const want = (part) => parts.length === 0 || parts.includes(part);

const failures = [];
function check(ok, what) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures.push(what);
}

// Times and frame rates depend on the machine and its load at the moment, and the first download
// grows with the game: they are measured and compared with their targets here (report.json's
// "targets"), and a miss is reported, not failed. Behaviour and the second visit's bytes are checks.
const targets = [];
function target(ok, what) {
  console.log(`${ok ? "meets" : "MISSES"} ${what}`);
  targets.push({ met: !!ok, what });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(page, fn, arg, what, timeout = 30000) {
  try {
    return await page.waitForFunction(fn, arg, { timeout, polling: 50 });
  } catch (e) {
    throw new Error(`timed out waiting for ${what}`);
  }
}

async function started(page) {
  await waitFor(page, () => window.tumbletPage && (window.tumbletPage.started || window.tumbletPage.error), null,
                "the first frame", 60000);
  const error = await page.evaluate(() => window.tumbletPage.error);
  if (error) throw new Error(`the page failed: ${error}`);
}

const object = (page, p) => page.evaluate((p) => {
  const d = window.tumbletPage.dump();
  return d && d.objects ? d.objects.find((o) => o.path === p) || null : null;
}, p);
const textOf = (o) => {
  const t = o && o.components.find((c) => c.type === "Text");
  return t ? t.fields.text : undefined;
};
const sceneOf = (page) => page.evaluate(() => window.tumbletPage.scene());
// The page point of a UI object (its position is in screen pixels) or of a world object.
async function pointOf(page, p, world = false) {
  const o = await object(page, p);
  if (!o) throw new Error(`no object ${p}`);
  return page.evaluate(({ pos, world }) => {
    const s = world ? window.tumbletPage.screenOf(pos[0], pos[1], pos[2]) : pos;
    return window.tumbletPage.pageOf(s[0], s[1]);
  }, { pos: o.position, world });
}

// A level opened in a page that never had the focus starts paused (the game pauses when its
// window is in the background): a player taps Resume.
async function resumeIfPaused(page) {
  const at = await page.evaluate(() => {
    const d = window.tumbletPage.dump();
    const label = d && d.objects && d.objects.find((o) => o.activeInHierarchy && /\/I18n_Resume$/.test(o.path));
    if (!label) return null;
    const button = d.objects.find((o) => o.path === label.path.replace(/\/I18n_Resume$/, ""));
    return window.tumbletPage.pageOf((button || label).position[0], (button || label).position[1]);
  });
  if (!at) return false;
  await page.touchscreen.tap(at.x, at.y);
  await sleep(400);
  return true;
}

// The page point of a UI element's centre, from its rectangle on screen where the dump gives it.
async function centreOf(page, p) {
  const o = await object(page, p);
  if (!o) throw new Error(`no object ${p}`);
  if (!o.activeInHierarchy) throw new Error(`${p} is not shown`);
  const r = o.screenRect;
  const s = r ? [r[0] + r[2] / 2, r[1] + r[3] / 2] : o.position;
  return page.evaluate((s) => window.tumbletPage.pageOf(s[0], s[1]), s);
}
async function tapOn(page, p) {
  const at = await centreOf(page, p);
  await page.touchscreen.tap(at.x, at.y);
}
// One finger held on a UI element for `ms`.
async function holdOn(page, cdp, p, ms) {
  const at = await centreOf(page, p);
  const point = [{ x: at.x, y: at.y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: point });
  await sleep(ms);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
}
// Whether the scene's pause layer is open, as its component says (null: the scene has none).
const pauseOpen = (page) => page.evaluate(() => {
  const d = window.tumbletPage.dump();
  const o = d && d.objects && d.objects.find((x) => x.path === "PauseLayer");
  const c = o && o.components.find((x) => x.type === "PauseLayer");
  return c ? c.fields.isOpen === true : null;
});
const waitScene = (page, name, timeout = 30000) =>
  waitFor(page, (name) => window.tumbletPage.scene().scene === name, name, `the scene ${name}`, timeout);

async function shot(page, name) {
  const file = path.join(shots, name);
  await page.screenshot({ path: file });
  console.log(`     screenshot ${path.relative(process.cwd(), file)}`);
}

function watchErrors(page, into) {
  page.on("pageerror", (e) => into.push(`page error: ${e.message}`));
  page.on("console", (m) => {
    if (m.type() === "error" && !/Failed to load resource/.test(m.text())) into.push(`console: ${m.text()}`);
  });
  page.on("response", (r) => {
    if (r.status() >= 400) into.push(`HTTP ${r.status()} for ${r.url()}`);
  });
}

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once("error", reject);
    s.listen(0, "127.0.0.1", () => {
      const port = s.address().port;
      s.close(() => resolve(port));
    });
  });
}

async function until(fn, ms, what) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await fn()) return;
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what}`);
}

// A room server and a native game in its room (both on loopback, both ended here), then the page
// opened with ?room-server= at the server's WebSocket port: both must be in the one room.
async function roomBesideNative(browser, base) {
  const build = path.resolve(process.env.TUMBLET_BUILD || "build");
  const game = path.join(build, "app/tumblet/tumblet");
  const roomServer = path.join(build, "app/roomserver/tumblet-roomserver");
  if (!existsSync(game) || !existsSync(roomServer)) {
    check(false, `a page joins a room beside a native game (no native ${existsSync(game) ? "tumblet-roomserver" : "tumblet"} in ${build})`);
    return;
  }
  const [tcp, ws] = [await freePort(), await freePort()];
  const work = mkdtempSync(path.join(os.tmpdir(), "tumblet-room-"));
  const children = [];
  const log = { server: "", game: "" };
  const run = (file, argv, key) => {
    const c = spawn(file, argv, { stdio: ["ignore", "pipe", "pipe"] });
    c.stdout.on("data", (d) => { log[key] = (log[key] + d).slice(-20000); });
    c.stderr.on("data", (d) => { log[key] = (log[key] + d).slice(-20000); });
    children.push(c);
    return c;
  };
  try {
    run(roomServer, ["--host", "127.0.0.1", "--port", String(tcp), "--ws-port", String(ws)], "server");
    await until(() => new Promise((r) => {
      const c = net.connect(ws, "127.0.0.1", () => { c.destroy(); r(true); });
      c.on("error", () => r(false));
    }), 10000, "the room server");
    run(game, ["--headless", "--realtime", "--scene", "online", "--frames", "3600", "--seed", "2",
               "--room-server", `127.0.0.1:${tcp}`, "--data-dir", path.join(work, "native")], "game");
    await until(() => /连接成功/.test(log.game), 15000, "the native game's connection");
    const ctx = await browser.newContext({ viewport: { width: 915, height: 412 }, hasTouch: true, isMobile: true, locale: "en-US" });
    const p = await ctx.newPage();
    await p.goto(`${base}?scene=online&language=en-US&room-server=127.0.0.1:${ws}`);
    await started(p);
    let texts = [];
    try {
      await until(async () => {
        texts = await p.evaluate(() => window.tumbletPage.dump().objects.flatMap((o) =>
          o.components.filter((c) => c.type === "Text").map((c) => c.fields.text || "")));
        return texts.some((t) => /rooms 2\/4/.test(t));
      }, 20000, "the room of two");
    } catch (e) {
      // reported below
    }
    const label = texts.find((t) => /rooms/.test(t)) || texts.join(" | ").slice(0, 200);
    check(texts.some((t) => /rooms 2\/4/.test(t)), `a page opened with ?room-server= joins the room beside a native game ("${label}")`);
    report.roomBesideNative = label;
    await shot(p, "17-online-beside-native.png");
    await ctx.close();
  } catch (e) {
    check(false, `a page joins a room beside a native game (${e.message}; server: ${log.server.slice(-300)} game: ${log.game.slice(-300)})`);
  } finally {
    for (const c of children) c.kill("SIGTERM");
    rmSync(work, { recursive: true, force: true });
  }
}

const server = await serve(site, 0);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({ executablePath, args, headless: true });
const report = {};
try {
  if (want("play")) {
  // A phone in portrait: touch and a mouse.
  const context = await browser.newContext({ viewport: { width: 432, height: 768 }, hasTouch: true, locale: "en-US" });
  // Headless chromium lets audio start without a gesture; a phone's browser does not: audio
  // contexts here begin suspended, as they would there.
  await context.addInitScript(() => {
    const Base = window.AudioContext || window.webkitAudioContext;
    if (!Base) return;
    window.AudioContext = window.webkitAudioContext = class extends Base {
      constructor(options) {
        super(options);
        this.suspend();
      }
    };
  });
  const page = await context.newPage();
  const errors = [];
  watchErrors(page, errors);

  await page.goto(base + "?language=en-US&seed=7");
  await started(page);
  const menu = await sceneOf(page);
  check(menu.scene === "start", `the page opens the title menu (scene ${menu.scene})`);
  const box = await page.evaluate(() => { const r = document.getElementById("canvas").getBoundingClientRect(); return [r.width, r.height]; });
  check(box[0] === 432 && box[1] === 768, `the portrait menu fills the portrait viewport (canvas ${box})`);
  await sleep(300);
  await shot(page, "01-menu.png");

  // A tap on "150"; the tap also starts the sound (browsers hold audio back until a gesture).
  check(textOf(await object(page, "Canvas/Level150/Label")) === "150", "the menu shows the button 150");
  const audioState = () => page.evaluate(() => {
    const sdl = window.Module && window.Module.SDL2;
    return sdl && sdl.audioContext ? sdl.audioContext.state : "none";
  });
  const soundBefore = await audioState();
  const at150 = await pointOf(page, "Canvas/Level150");
  await page.touchscreen.tap(at150.x, at150.y);
  await waitFor(page, () => window.tumbletPage.scene().scene === "150", null, "the level 150");
  check(true, "a tap on 150 opens the level");
  await sleep(200);
  const soundAfter = await audioState();
  check(soundBefore === "suspended" && soundAfter === "running", `the sound starts on the first tap (${soundBefore} -> ${soundAfter})`);
  await sleep(1000);  // the ball settles on the bar
  await shot(page, "02-level.png");

  // The ball dragged to the left and released.
  const ball = await pointOf(page, "Ball", true);
  await page.mouse.move(ball.x, ball.y);
  await page.mouse.down();
  for (let i = 1; i <= 12; ++i) {
    await page.mouse.move(ball.x - 4 * i, ball.y);
    await sleep(16);
  }
  await shot(page, "03-drag.png");
  await page.mouse.up();
  await sleep(500);
  const falling = await object(page, "Ball");
  await shot(page, "04-play.png");
  check(falling.position[1] < 15.0, `the released ball falls (y ${falling.position[1].toFixed(2)})`);

  // The round ends by itself (the timer, or the ball at the bottom).
  await waitFor(page, () => {
    const d = window.tumbletPage.dump();
    const p = d && d.objects && d.objects.find((o) => o.path === "Canvas/ResultPanel");
    return p && p.activeInHierarchy;
  }, null, "the round's end", 90000);
  await sleep(1500);  // the score display rolls up
  const score = Number(textOf(await object(page, "Canvas/Score")));
  check(Number.isInteger(score) && score > 0, `the score label reads a score (${score})`);
  await shot(page, "05-round-end.png");
  const saved = JSON.parse(await page.evaluate(() => window.tumbletPage.readData("PlayerDataManger.Json")) || "null");
  check(saved && saved.fenshu === score, `the save file holds the score (${saved && saved.fenshu})`);

  // A reload: the save folder comes back from the browser's storage.
  await sleep(500);  // the sync to IndexedDB after the save
  await page.reload();
  await started(page);
  const again = JSON.parse(await page.evaluate(() => window.tumbletPage.readData("PlayerDataManger.Json")) || "null");
  check(again && again.fenshu === score, `after a reload the save file still holds the score (${again && again.fenshu})`);
  await shot(page, "06-reloaded.png");
  check(errors.length === 0, `no page errors (${errors.join("; ")})`);
  await context.close();

  // A save right before the page goes: hidden (a phone switching apps, which then freezes the
  // page and may drop it), or the tab closed; or the window loses focus (another window on a
  // desktop: the game's own flush then). A sync lists the stored files before it writes; here that
  // listing is held back until the page is gone, as on a busy phone where it ends frames after the
  // save. The score must come back all the same.
  for (const how of ["hidden and frozen", "unfocused and frozen", "closed", "killed"]) {
    const ctx = await browser.newContext({ viewport: { width: 432, height: 768 }, hasTouch: true, locale: "en-US" });
    const p = await ctx.newPage();
    const errs = [];
    watchErrors(p, errs);
    await p.goto(base + "?scene=150&language=en-US&seed=7");
    await started(p);
    await sleep(1000);  // the ball settles; the level's first save (score 0) is stored meanwhile
    await resumeIfPaused(p);
    await p.evaluate(() => {
      const open = IDBIndex.prototype.openKeyCursor;
      const setter = Object.getOwnPropertyDescriptor(IDBRequest.prototype, "onsuccess").set;
      IDBIndex.prototype.openKeyCursor = function (...args) {
        const request = open.apply(this, args);
        Object.defineProperty(request, "onsuccess", { configurable: true, set() { setter.call(request, () => {}); } });
        return request;
      };
    });
    const at = await pointOf(p, "Ball", true);
    await p.mouse.move(at.x, at.y);
    await p.mouse.down();
    for (let i = 1; i <= 12; ++i) {
      await p.mouse.move(at.x - 4 * i, at.y);
      await sleep(16);
    }
    await p.mouse.up();
    const scoreOf = () => {
      const d = JSON.parse(window.tumbletPage.readData("PlayerDataManger.Json") || "null");
      return d ? d.fenshu : -1;
    };
    await p.evaluate(`window.savedScore = ${scoreOf}`);
    await waitFor(p, () => window.savedScore() > 0, null, "a point saved", 60000);
    // Read and hidden in one task: the score is the one saved when the page goes.
    const last = await p.evaluate((how) => {
      const score = window.savedScore();
      if (how.startsWith("hidden")) {
        Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
        Object.defineProperty(document, "hidden", { configurable: true, get: () => true });
        document.dispatchEvent(new Event("visibilitychange"));
      } else if (how.startsWith("unfocused")) {
        window.dispatchEvent(new FocusEvent("blur"));
      }
      return score;
    }, how);
    if (how === "killed") {
      // The renderer killed outright: nothing of the page runs after this.
      // The crashed page is closed before the next one opens, so that the next page's navigation
      // never waits on what is left of the dead renderer.
      const crashed = new Promise((r) => p.once("crash", r));
      const cdp = await ctx.newCDPSession(p);
      await Promise.race([cdp.send("Page.crash").catch(() => {}), sleep(1000)]);
      await Promise.race([crashed, sleep(5000)]);
      await p.close().catch(() => {});
    } else if (how !== "closed") await (await ctx.newCDPSession(p)).send("Page.setWebLifecycleState", { state: "frozen" });
    check(last > 0, `a point is saved before the page goes (score ${last})`);
    check(errs.filter((e) => !/crash/i.test(e)).length === 0, `no page errors before the page goes (${errs.join("; ")})`);
    // A frozen page stays open while the next one loads: what it stored, it stored on hiding.
    if (how === "closed") await p.close();
    const q = await ctx.newPage();
    await q.goto(base + "?language=en-US", { timeout: 60000 });
    await started(q);
    const kept = JSON.parse(await q.evaluate(() => window.tumbletPage.readData("PlayerDataManger.Json")) || "null");
    // The round goes on until the page stops: a later point may be kept too, never an older score.
    check(kept && kept.fenshu >= last, `a page ${how} right after a save keeps it (saved ${last}, kept ${kept && kept.fenshu})`);
    await ctx.close();
  }

  }

  if (want("ui")) {
  // The ui scene in Arabic and Chinese: the labels carry the language's texts.
  for (const [tag, name, pattern] of [["ar-SA", "07-ui-arabic.png", /[\u0600-\u06FF]/], ["zh-CN", "08-ui-chinese.png", /[\u4E00-\u9FFF]/]]) {
    const ctx = await browser.newContext({ viewport: { width: 432, height: 768 }, hasTouch: true });
    const p = await ctx.newPage();
    const errs = [];
    watchErrors(p, errs);
    await p.goto(`${base}?scene=ui&language=${tag}`);
    await started(p);
    await sleep(700);
    const texts = await p.evaluate(() => window.tumbletPage.dump().objects.flatMap((o) =>
      o.activeInHierarchy ? o.components.filter((c) => c.type === "Text").map((c) => c.fields.text) : []));
    check(texts.some((t) => pattern.test(t || "")), `the ui scene in ${tag} shows its language (${texts.filter((t) => pattern.test(t || "")).slice(0, 2).join(" | ")})`);
    await shot(p, name);
    check(errs.length === 0, `no page errors in ${tag} (${errs.join("; ")})`);
    await ctx.close();
  }

  }

  if (want("platformer")) {
  // The platformer is landscape: in a portrait viewport its canvas is a landscape box.
  {
    const ctx = await browser.newContext({ viewport: { width: 432, height: 768 } });
    const p = await ctx.newPage();
    await p.goto(`${base}?scene=platformer`);
    await started(p);
    await sleep(500);
    const r = await p.evaluate(() => { const r = document.getElementById("canvas").getBoundingClientRect(); return [r.width, r.height]; });
    check(r[0] === 432 && r[1] < r[0], `the landscape platformer is a landscape box in a portrait viewport (canvas ${r})`);
    await shot(p, "09-platformer.png");
    await ctx.close();
  }

  // Two fingers at once on a landscape phone: one holds the pad's right arrow, the other taps jump.
  {
    const ctx = await browser.newContext({ viewport: { width: 768, height: 432 }, hasTouch: true, isMobile: true });
    const p = await ctx.newPage();
    const errs = [];
    watchErrors(p, errs);
    await p.goto(`${base}?scene=platformer`);
    await started(p);
    await sleep(800);  // the hero lands
    await resumeIfPaused(p);
    const r = await p.evaluate(() => { const r = document.getElementById("canvas").getBoundingClientRect(); return [r.width, r.height]; });
    check(r[0] === 768 && r[1] === 432, `the landscape platformer fills the landscape viewport (canvas ${r})`);
    check(await p.evaluate(() => window.tumbletPage.refits) === 0, "the canvas has the scene's shape from the first frame");
    const right = await pointOf(p, "Canvas/Pad/Right");
    const jump = await pointOf(p, "Canvas/Jump");
    const hero0 = (await object(p, "PlayerSp2")).position;
    const cdp = await ctx.newCDPSession(p);
    const touch = (type, points) => cdp.send("Input.dispatchTouchEvent", {
      type, touchPoints: points.map(([pt, id]) => ({ x: pt.x, y: pt.y, id, radiusX: 4, radiusY: 4, force: 1 })),
    });
    await touch("touchStart", [[right, 1]]);
    await sleep(300);
    await touch("touchStart", [[right, 1], [jump, 2]]);
    let top = hero0[1];
    for (let i = 0; i < 8; ++i) {
      await sleep(50);
      top = Math.max(top, (await object(p, "PlayerSp2")).position[1]);
    }
    await shot(p, "10-two-fingers.png");
    await touch("touchEnd", [[right, 1]]);
    await sleep(400);
    const hero1 = (await object(p, "PlayerSp2")).position;
    await touch("touchEnd", []);
    check(hero1[0] > hero0[0] + 0.5, `a finger on the right arrow walks the hero (x ${hero0[0].toFixed(2)} -> ${hero1[0].toFixed(2)})`);
    check(top > hero0[1] + 0.5, `a second finger on jump meanwhile jumps (y ${hero0[1].toFixed(2)} -> top ${top.toFixed(2)})`);
    check(errs.length === 0, `no page errors in the platformer (${errs.join("; ")})`);
    await ctx.close();
  }

  }

  if (want("games")) {
  // A phone in a player's hand (390 x 844, touch only): from the title menu through "More games"
  // into a game, played a little, paused and back to the list; a second game the same way; then
  // back to the title menu. Every step is a tap or a held finger where the dump puts the control.
  {
    // No service worker here: the CJK subset's response is held back for a while (below), which
    // the browser's routing does not reach through a worker.
    const ctx = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, locale: "en-US",
                                           serviceWorkers: "block" });
    const p = await ctx.newPage();
    const cdp = await ctx.newCDPSession(p);
    const errs = [];
    watchErrors(p, errs);
    await p.route(/wqy-microhei-subset\./, async (route) => {
      await sleep(1500);
      await route.continue();
    });
    await p.goto(base + "?language=en-US&seed=4");
    await started(p);
    await sleep(300);
    await tapOn(p, "Canvas/MoreGames");
    await waitScene(p, "games");
    await sleep(400);
    await shot(p, "18-phone-games.png");
    // The settings show each language in its own script: the fonts of those scripts come when
    // the panel first needs them (not in the first download), and the labels draw again then.
    check(!(await p.evaluate(() => window.tumbletPage.fontsAsked || [])).some((f) => /wqy|Thai|Arabic/.test(f)),
          "in English no CJK, Thai or Arabic font is asked for before a text needs it");
    await tapOn(p, "Canvas/SettingsButton");
    await waitFor(p, () => (window.tumbletPage.fontsAsked || []).some((f) => /wqy-microhei-subset/.test(f)), null,
                  "the CJK subset asked for by the settings' language buttons");
    // The Chinese button's name while its font is on its way, and once it is in.
    await sleep(500);
    const chinese = await centreOf(p, "Canvas/Settings/Panel/Lang_8");
    const clip = { x: chinese.x - 40, y: chinese.y - 14, width: 80, height: 28 };
    const waiting = await p.screenshot({ clip });
    await sleep(2000);  // the held response, then the game's next look (every 200 ms)
    const drawn = await p.screenshot({ clip });
    check(!waiting.equals(drawn), "a label drawn before its font came is drawn again once the font is in (the Chinese button's name)");
    await shot(p, "18b-phone-settings.png");
    check(!(await p.evaluate(() => window.tumbletPage.fontsAsked)).some((f) => /wqy-microhei\.ttc/.test(f)),
          "the settings' language names need the CJK subset only, not the whole CJK font");
    await tapOn(p, "Canvas/Settings/Panel/CloseButton");
    await sleep(600);
    // Each game: its tile, what a finger does there, and the object that shows it happened.
    const games = [
      { tile: "Canvas/Tiles/Tile_platformer", scene: "platformer", hold: "Canvas/Pad/Right", mover: "PlayerSp2" },
      { tile: "Canvas/Tiles/Tile_rooms", scene: "rooms", hold: "Canvas/Right", mover: "Hero" },
    ];
    for (const [i, g] of games.entries()) {
      await tapOn(p, g.tile);
      await waitScene(p, g.scene);
      await sleep(800);  // the scene settles (the hero lands)
      await resumeIfPaused(p);
      check(await pauseOpen(p) === false, `${g.scene} from the games list runs, its pause layer closed`);
      const before = (await object(p, g.mover)).position;
      await holdOn(p, cdp, g.hold, 600);
      await sleep(100);
      const after = (await object(p, g.mover)).position;
      await shot(p, `${19 + 2 * i}-phone-${g.scene}.png`);
      check(after[0] > before[0] + 0.3, `a finger held on ${g.hold} moves ${g.mover} in ${g.scene} (x ${before[0].toFixed(2)} -> ${after[0].toFixed(2)})`);
      await tapOn(p, "PauseLayer/PauseButton");
      await waitFor(p, () => {
        const d = window.tumbletPage.dump();
        const o = d.objects.find((x) => x.path === "PauseLayer/Panel");
        return o && o.activeInHierarchy;
      }, null, `the pause layer of ${g.scene}`);
      const held = (await object(p, g.mover)).position;
      await sleep(400);
      const still = (await object(p, g.mover)).position;
      check(await pauseOpen(p) === true && still[0] === held[0] && still[1] === held[1],
            `a tap on pause opens the pause layer of ${g.scene} and stops the game (${g.mover} at ${held.map((v) => v.toFixed(2))} then ${still.map((v) => v.toFixed(2))})`);
      await shot(p, `${20 + 2 * i}-phone-${g.scene}-paused.png`);
      await tapOn(p, "PauseLayer/Panel/BackButton");
      await waitScene(p, "games");
      check(true, `Back on the pause layer of ${g.scene} returns to the games list`);
      await sleep(400);
    }
    await tapOn(p, "Canvas/BackButton");
    await waitScene(p, "start");
    check(true, "Back on the games list returns to the title menu");
    await shot(p, "23-phone-start-again.png");
    check(errs.length === 0, `no page errors on the way through the games (${errs.join("; ")})`);
    await ctx.close();
  }
  }

  if (want("background")) {
  // The page sent to the background pauses the game, as a native window going to the background
  // does, from the page's visibility alone: a page under test has the focus emulated, so no blur
  // ever comes. A hidden page gets no animation frames: the layer must be open at once, in the
  // task that hid the page. Then pagehide alone (a page left for another, kept for going back).
  {
    const ctx = await browser.newContext({ viewport: { width: 915, height: 412 }, hasTouch: true, isMobile: true, locale: "en-US" });
    const p = await ctx.newPage();
    const cdp = await ctx.newCDPSession(p);
    const errs = [];
    watchErrors(p, errs);
    await p.goto(base + "?scene=platformer&language=en-US");
    await started(p);
    await sleep(800);
    await resumeIfPaused(p);
    check(await pauseOpen(p) === false, "the platformer runs before the page is hidden");
    const setVisible = (visible) => p.evaluate((visible) => {
      const state = visible ? "visible" : "hidden";
      Object.defineProperty(document, "visibilityState", { configurable: true, get: () => state });
      Object.defineProperty(document, "hidden", { configurable: true, get: () => !visible });
      document.dispatchEvent(new Event("visibilitychange"));
      const d = window.tumbletPage.dump();
      const o = d.objects.find((x) => x.path === "PauseLayer");
      return o.components.find((x) => x.type === "PauseLayer").fields.isOpen;
    }, visible);
    check(await setVisible(false) === true, "a page hidden pauses the game before it stops (the pause layer open in the same task)");
    await cdp.send("Page.setWebLifecycleState", { state: "frozen" });
    await sleep(300);
    await cdp.send("Page.setWebLifecycleState", { state: "active" });
    await setVisible(true);
    const held = (await object(p, "PlayerSp2")).position;
    await sleep(400);
    const still = (await object(p, "PlayerSp2")).position;
    check(await pauseOpen(p) === true && still[0] === held[0] && still[1] === held[1],
          "back in front, the game stays paused until the player resumes");
    await shot(p, "24-background-paused.png");
    await resumeIfPaused(p);
    check(await pauseOpen(p) === false, "Resume closes the pause layer");
    const onPagehide = await p.evaluate(() => {
      window.dispatchEvent(new PageTransitionEvent("pagehide", { persisted: true }));
      const d = window.tumbletPage.dump();
      return d.objects.find((x) => x.path === "PauseLayer").components.find((x) => x.type === "PauseLayer").fields.isOpen;
    });
    check(onPagehide === true, "pagehide pauses the game too");
    check(errs.length === 0, `no page errors on hiding (${errs.join("; ")})`);
    await ctx.close();
  }
  }

  if (want("nowasm")) {
  // A browser without WebAssembly gets a clear message.
  {
    const ctx = await browser.newContext({ viewport: { width: 432, height: 768 } });
    await ctx.addInitScript(() => { delete window.WebAssembly; });
    const p = await ctx.newPage();
    await p.goto(base);
    const text = await p.textContent("#message");
    check(/WebAssembly/.test(text || "") && await p.isVisible("#message"), `a browser without WebAssembly is told so ("${text}")`);
    await shot(p, "11-no-webassembly.png");
    await ctx.close();
  }

  }

  // As a new player on a phone: "Fast 4G" (8.1 Mbit/s down, 165 ms round trip), nothing cached.
  // The link is the server's (every request waits the round trip, all bodies share the rate), so
  // it also holds for what the service worker fetches; bytes are counted as the server sends them.
  const FAST_4G = { latencyMs: 165, bytesPerSecond: 8.1e6 / 8 };
  const PHONE = { viewport: { width: 412, height: 915 }, hasTouch: true, isMobile: true, locale: "en-US" };
  if (want("phone")) {
    const ctx = await browser.newContext(PHONE);
    const p = await ctx.newPage();
    const errs = [];
    watchErrors(p, errs);
    server.resetStats();
    server.link = FAST_4G;
    await p.goto(base + "?language=en-US", { waitUntil: "commit" });
    await p.waitForFunction(() => parseFloat(document.getElementById("fill").style.width) > 0, null, { timeout: 30000, polling: 20 });
    await shot(p, "12-loading.png");
    check(await p.isVisible("#loading"), "a loading bar shows while the data downloads");
    await started(p);
    const first = { ms: Math.round(await p.evaluate(() => window.tumbletPage.firstFrameMs)), bytes: server.stats.bytes, paths: [...server.stats.paths],
                    timeline: await p.evaluate(() => window.tumbletPage.timeline) };
    console.log(`     first visit: ${JSON.stringify(first.timeline)}`);
    report.firstVisit = first;
    target(first.bytes <= 1.5e6, `the menu's first frame needs at most 1.5 MB on Fast 4G (${(first.bytes / 1e6).toFixed(3)} MB)`);
    target(first.ms <= 2500, `the menu's first frame shows within 2.5 s on Fast 4G (${first.ms} ms)`);
    // A level at once, before its pack is in: the menu waits with a bar, then the level opens.
    const at = await pointOf(p, "Canvas/Level150");
    await p.touchscreen.tap(at.x, at.y);
    const t0 = Date.now();
    let sawBar = false, sawProgress = false;
    for (let i = 0; i < 400; ++i) {
      const st = await p.evaluate(() => ({
        bar: getComputedStyle(document.getElementById("packbar")).display !== "none",
        fill: parseFloat(document.getElementById("packfill").style.width) || 0,
        scene: window.tumbletPage.scene().scene,
      }));
      if (st.bar && !sawBar) await shot(p, "13-pack-wait.png");
      sawBar = sawBar || st.bar;
      sawProgress = sawProgress || (st.bar && st.fill > 0);
      if (st.scene === "150") break;
      await sleep(10);
    }
    report.packWaitMs = Date.now() - t0;
    check(await p.evaluate(() => window.tumbletPage.scene().scene) === "150", `the level opens once its pack is in (${report.packWaitMs} ms)`);
    check(sawBar && sawProgress, `the wait for the level's pack shows a bar with its progress (bar ${sawBar}, progress ${sawProgress})`);
    // The whole CJK font: an English game never needs it; its subset is not in the first download.
    check(!server.stats.paths.some((u) => /wqy-microhei\./.test(u)), "the whole CJK font is not fetched in English");
    check(!first.paths.some((u) => /wqy-microhei-subset\./.test(u)), "no CJK font comes before the menu's first frame in English");
    // The service worker keeps the site, then a second visit on the same link.
    await waitFor(p, () => window.tumbletPage.worker === "ready", null, "the service worker", 30000);
    await sleep(1500);  // it keeps what the page tells it
    await p.close();
    server.resetStats();
    const q = await ctx.newPage();
    watchErrors(q, errs);
    await q.goto(base + "?language=en-US", { waitUntil: "commit" });
    await started(q);
    const second = { ms: Math.round(await q.evaluate(() => window.tumbletPage.firstFrameMs)), bytes: server.stats.bytes, requests: server.stats.requests,
                     timeline: await q.evaluate(() => window.tumbletPage.timeline) };
    console.log(`     second visit: ${JSON.stringify(second.timeline)}`);
    report.secondVisit = second;
    check(second.bytes < 50e3, `a second visit transfers under 50 KB (${second.bytes} B in ${second.requests} requests)`);
    target(second.ms <= 800, `a second visit shows the menu within 0.8 s on Fast 4G (${second.ms} ms)`);
    await q.close();
    // The games list from the title menu, then a game from it: each waits for its packs.
    server.link = null;
    {
      const g = await ctx.newPage();
      watchErrors(g, errs);
      await g.goto(base + "?language=en-US");
      await started(g);
      const more = await pointOf(g, "Canvas/MoreGames");
      await g.touchscreen.tap(more.x, more.y);
      await waitFor(g, () => window.tumbletPage.scene().scene === "games", null, "the games list");
      await sleep(500);
      await shot(g, "14-games.png");
      const tile = await pointOf(g, "Canvas/Tiles/Tile_platformer");
      await g.touchscreen.tap(tile.x, tile.y);
      await waitFor(g, () => window.tumbletPage.scene().scene === "platformer", null, "the platformer from the games list");
      check(true, "the title menu opens the games list, and the list a game");
      await sleep(1500);  // the worker keeps what was fetched
      await g.close();
    }
    // The network off: the menu and the scenes played open from what the worker kept.
    server.down = true;
    const r = await ctx.newPage();
    try {
      await r.goto(base + "?language=en-US");
      await started(r);
      check((await sceneOf(r)).scene === "start", "with the network off the menu opens");
      const at150 = await pointOf(r, "Canvas/Level150");
      await r.touchscreen.tap(at150.x, at150.y);
      await waitFor(r, () => window.tumbletPage.scene().scene === "150", null, "the level 150 offline", 15000);
      check(true, "with the network off the level played before opens");
      await shot(r, "15-offline.png");
      const g = await ctx.newPage();
      await g.goto(base + "?scene=platformer&language=en-US");
      await started(g);
      check((await sceneOf(g)).scene === "platformer", "with the network off the platformer played before opens");
      await g.close();
    } finally {
      server.down = false;
    }
    check(errs.length === 0, `no page errors on the phone (${errs.join("; ")})`);
    await ctx.close();
  }

  // The web app manifest: read by the browser without errors, full screen, the first scene's
  // orientation, and its icons there.
  if (want("manifest")) {
    const ctx = await browser.newContext(PHONE);
    const p = await ctx.newPage();
    await p.goto(base + "?language=en-US");
    await started(p);
    const cdp = await ctx.newCDPSession(p);
    const m = await cdp.send("Page.getAppManifest");
    const manifest = JSON.parse(m.data || "{}");
    check(m.errors.length === 0 && manifest.name === "Tumblet" && manifest.display === "fullscreen" && manifest.orientation === "portrait",
          `the manifest is read (${m.errors.map((e) => e.message).join("; ") || "no errors"}: ${manifest.name}, ${manifest.display}, ${manifest.orientation})`);
    const icons = await p.evaluate(async (list) => Promise.all(list.map(async (icon) => {
      const r = await fetch(icon.src);
      const b = new Uint8Array(await r.arrayBuffer());
      const dv = new DataView(b.buffer);
      return { src: icon.src, sizes: icon.sizes, ok: r.ok && b[1] === 0x50 && b[2] === 0x4e, size: b.length > 24 ? `${dv.getUint32(16)}x${dv.getUint32(20)}` : "" };
    })), manifest.icons || []);
    check(icons.length >= 2 && icons.every((i) => i.ok && i.size === i.sizes) && icons.some((i) => i.sizes === "512x512"),
          `the manifest's icons are there (${icons.map((i) => `${i.sizes}${i.ok && i.size === i.sizes ? "" : " missing"}`).join(", ")})`);
    report.manifest = { name: manifest.name, display: manifest.display, orientation: manifest.orientation, icons: icons.map((i) => i.sizes) };
    await ctx.close();
  }

  // Frames shown per second, GPU composited, at 1x and with the CPU 4x slower: level "1000" (the
  // ball released among its boxes), the platformer, the rhythm game. 3 s each after the scene
  // settles.
  if (want("frames")) {
  report.framesShown = {};
  for (const [scene, viewport] of [["1000", { width: 412, height: 915 }], ["platformer", { width: 915, height: 412 }], ["rhythm", { width: 915, height: 412 }]]) {
    for (const rate of [1, 4]) {
      const ctx = await browser.newContext({ viewport, hasTouch: true, isMobile: true, locale: "en-US" });
      const p = await ctx.newPage();
      const cdp = await ctx.newCDPSession(p);
      await p.goto(`${base}?scene=${scene}&language=en-US&seed=3`);
      await started(p);
      await sleep(300);
      await resumeIfPaused(p);
      await cdp.send("Emulation.setCPUThrottlingRate", { rate });
      await sleep(800);
      if (scene === "1000") {
        const ball = await pointOf(p, "Ball", true);
        await p.mouse.move(ball.x, ball.y);
        await p.mouse.down();
        await p.mouse.move(ball.x - 20, ball.y, { steps: 4 });
        await p.mouse.up();
      }
      await sleep(300);
      const m = await p.evaluate(async () => {
        const from = performance.now();
        const game0 = window.tumbletPage.scene().frame;
        await new Promise((r) => setTimeout(r, 3000));
        const to = performance.now();
        const shown = window.tumbletPage.shown.filter((t) => t >= from && t <= to);
        const gaps = shown.slice(1).map((t, i) => t - shown[i]).sort((a, b) => a - b);
        return {
          fps: shown.length / ((to - from) / 1000),
          p95: gaps.length ? gaps[Math.min(gaps.length - 1, Math.floor(0.95 * gaps.length))] : 1e9,
          max: gaps.length ? gaps[gaps.length - 1] : 1e9,
          game: (window.tumbletPage.scene().frame - game0) / ((to - from) / 1000),
        };
      });
      const fig = { fps: +m.fps.toFixed(1), gameFramesPerSecond: +m.game.toFixed(1), p95GapMs: +m.p95.toFixed(1), maxGapMs: +m.max.toFixed(1) };
      report.framesShown[`${scene}@${rate}x`] = fig;
      console.log(`     ${scene} at ${rate}x CPU: ${fig.fps} frames shown a second, gaps p95 ${fig.p95GapMs} ms, max ${fig.maxGapMs} ms`);
      if (scene === "1000" && rate === 1) {
        target(m.fps >= 30, `level 1000 shows at least 30 frames a second on this GPU (${fig.fps})`);
        target(m.p95 <= 250, `level 1000 has no frame gap over 250 ms at the 95th percentile (${fig.p95GapMs} ms)`);
      }
      await ctx.close();
    }
  }

  }

  // The online scene with no server at the address the page gives it: the game's own label says
  // so, in the player's language.
  if (want("online")) {
    const nowhere = await freePort();
    for (const [tag, pattern] of [["en-US", /Cannot reach the server/], ["zh-CN", /无法连接服务器/]]) {
      const ctx = await browser.newContext({ ...PHONE, locale: tag, viewport: { width: 915, height: 412 } });
      const p = await ctx.newPage();
      await p.goto(`${base}?scene=online&language=${tag}&room-server=127.0.0.1:${nowhere}`);
      await started(p);
      let text = "";
      try {
        await until(async () => {
          text = textOf(await object(p, "RoomCanvas/NetError")) || "";
          return pattern.test(text);
        }, 15000, "the network error label");
      } catch {
        // reported below
      }
      check(pattern.test(text), `the online scene without a server says so in ${tag} ("${text}")`);
      await shot(p, `16-online-no-server-${tag}.png`);
      await ctx.close();
    }
  }

  // The online scene from a page opened with ?room-server=, beside a native game in the same room.
  if (want("online")) await roomBesideNative(browser, base);

  const size = (f) => { try { return statSync(path.join(site, f)).size; } catch { return 0; } };
  const table = JSON.parse(readFileSync(path.join(site, "site.json"), "utf8"));
  report.bytes = {};
  for (const [plain, f] of Object.entries(table.files))
    report.bytes[plain] = { raw: size(f.name), gzip: size(f.name + ".gz"), brotli: size(f.name + ".br") };
  report.bytes["index.html"] = { raw: size("index.html"), gzip: size("index.html.gz"), brotli: size("index.html.br") };
  if (report.firstVisit && report.secondVisit)
    console.log(`     first visit on Fast 4G: ${report.firstVisit.bytes} B, menu at ${report.firstVisit.ms} ms; second visit: ${report.secondVisit.bytes} B, menu at ${report.secondVisit.ms} ms`);
  report.load = os.loadavg().map((l) => +l.toFixed(1));
  report.cores = os.cpus().length;
  report.targets = targets;
  console.log(`     machine load ${report.load.join(" ")} on ${report.cores} cores; targets met ${targets.filter((t) => t.met).length} of ${targets.length}`);
  writeFileSync(path.join(shots, "report.json"), JSON.stringify(report, null, 1) + "\n");
} catch (e) {
  failures.push(e.message);
  console.log(`FAIL ${e.message}`);
} finally {
  await browser.close();
  server.close();
}

if (failures.length) {
  console.log(`${failures.length} check(s) failed`);
  process.exit(1);
}
console.log("browser test passed");
