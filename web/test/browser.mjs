// The browser test of the web build: node web/test/browser.mjs SITE SHOTS
// Serves SITE (build-web/) on 127.0.0.1, drives Debian's chromium through playwright-core and plays
// as a player would: the menu, a tap on "150", a drag and release of the ball, the round to its
// end; the score label read through the page's hook, the save file's score found again after a
// reload; a score saved right before the page is hidden or closed found again in a new page; the
// ui scene in Arabic and in Chinese; the platformer's landscape canvas and two fingers at once on
// its pad and jump button; a page without WebAssembly. A PNG of each step goes to SHOTS.
// Then the page once more over a throttled link (20 Mbit/s, 40 ms) for the time to the menu's first
// frame, written with the download sizes to SHOTS/report.json.
//
// Environment: CHROMIUM (the browser's executable; default: chromium on the PATH). Playwright gives
// each run a new profile folder of its own.

import { chromium } from "playwright-core";
import { execFileSync } from "node:child_process";
import { mkdirSync, statSync, writeFileSync, rmSync, readdirSync } from "node:fs";
import path from "node:path";
import { serve } from "../serve.mjs";

const site = path.resolve(process.argv[2] || "build-web");
const shots = path.resolve(process.argv[3] || path.join(site, "test-shots"));
mkdirSync(shots, { recursive: true });
for (const f of readdirSync(shots)) if (f.endsWith(".png")) rmSync(path.join(shots, f));

const executablePath = process.env.CHROMIUM || execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
const args = [
  "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--enable-unsafe-swiftshader",
  "--autoplay-policy=user-gesture-required",
];
// The browser's sandbox cannot start as root.
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");

const failures = [];
function check(ok, what) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures.push(what);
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

const server = await serve(site, 0);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({ executablePath, args, headless: true });
const report = {};
try {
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
  for (const how of ["hidden and frozen", "unfocused and frozen", "closed"]) {
    const ctx = await browser.newContext({ viewport: { width: 432, height: 768 }, hasTouch: true, locale: "en-US" });
    const p = await ctx.newPage();
    const errs = [];
    watchErrors(p, errs);
    await p.goto(base + "?scene=150&language=en-US&seed=7");
    await started(p);
    await sleep(1000);  // the ball settles; the level's first save (score 0) is stored meanwhile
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
    if (how !== "closed") await (await ctx.newCDPSession(p)).send("Page.setWebLifecycleState", { state: "frozen" });
    check(last > 0, `a point is saved before the page goes (score ${last})`);
    check(errs.length === 0, `no page errors before the page goes (${errs.join("; ")})`);
    // A frozen page stays open while the next one loads: what it stored, it stored on hiding.
    if (how === "closed") await p.close();
    const q = await ctx.newPage();
    await q.goto(base + "?language=en-US");
    await started(q);
    const kept = JSON.parse(await q.evaluate(() => window.tumbletPage.readData("PlayerDataManger.Json")) || "null");
    // The round goes on until the page stops: a later point may be kept too, never an older score.
    check(kept && kept.fenshu >= last, `a page ${how} right after a save keeps it (saved ${last}, kept ${kept && kept.fenshu})`);
    await ctx.close();
  }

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

  // The first frame of the menu over a 20 Mbit/s link with 40 ms of latency, nothing cached.
  {
    const ctx = await browser.newContext({ viewport: { width: 432, height: 768 } });
    const p = await ctx.newPage();
    const cdp = await ctx.newCDPSession(p);
    await cdp.send("Network.enable");
    await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
    await cdp.send("Network.emulateNetworkConditions", {
      offline: false, latency: 40, downloadThroughput: (20e6 / 8), uploadThroughput: (20e6 / 8),
    });
    await p.goto(base, { waitUntil: "commit" });
    await p.waitForFunction(() => parseFloat(document.getElementById("fill").style.width) > 0, null, { timeout: 30000, polling: 20 });
    await shot(p, "12-loading.png");
    check(await p.isVisible("#loading"), "a loading bar shows while the data downloads");
    await started(p);
    report.firstFrameMsThrottled = Math.round(await p.evaluate(() => window.tumbletPage.firstFrameMs));
    await ctx.close();
    const local = await browser.newContext({ viewport: { width: 432, height: 768 } });
    const q = await local.newPage();
    await q.goto(base);
    await started(q);
    report.firstFrameMsLoopback = Math.round(await q.evaluate(() => window.tumbletPage.firstFrameMs));
    await local.close();
  }
  const size = (f) => { try { return statSync(path.join(site, f)).size; } catch { return 0; } };
  report.bytes = {};
  for (const f of ["index.html", "tumblet.js", "tumblet.wasm", "tumblet.data", "fonts/wqy-microhei.ttc"])
    report.bytes[f] = { raw: size(f), gzip: size(f + ".gz") };
  report.firstDownloadGzip = ["index.html", "tumblet.js", "tumblet.wasm", "tumblet.data"].reduce((s, f) => s + size(f + ".gz"), 0);
  console.log(`     first frame of the menu: ${report.firstFrameMsThrottled} ms over 20 Mbit/s + 40 ms, ${report.firstFrameMsLoopback} ms on loopback`);
  console.log(`     first download (gzip): ${(report.firstDownloadGzip / 1e6).toFixed(2)} MB`);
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
