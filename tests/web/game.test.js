// The browser test: the web build (build-web/site) in Debian's Chromium, emulating a phone held
// in landscape (1280 x 720, touch). It plays as a child would, with touch events: the first tap,
// the main menu, a slot, the first character dragged onto its silhouette. Positions come from the
// game's own display tree (the automation protocol's `tree` and `state`, asked through the page).
// Screenshots go to build-web/screenshots/.
"use strict";
const {test, before, after} = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const {chromium} = require("playwright-core");
const {serve} = require("./serve");

const ROOT = path.resolve(__dirname, "../..");
const SITE = process.env.WOMBALOO_SITE || path.join(ROOT, "build-web/site");
const SHOTS = process.env.WOMBALOO_SHOTS || path.join(ROOT, "build-web/screenshots");
const WIDTH = 1280, HEIGHT = 720;
// Loading and software-rendered frames on a small machine: generous limits, never a fixed wait.
const LOAD_MS = 120000, PLAY_MS = 60000;
const SEED = Number(process.env.WOMBALOO_SEED || Math.floor(Math.random() * 1e6));

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const file = path.join(dir, name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch {}
    }
  }
  throw new Error("no chromium on PATH (set CHROMIUM to its path)");
}

const BROWSER_ARGS = [
  "--enable-unsafe-swiftshader", "--use-angle=swiftshader", "--ignore-gpu-blocklist",
  "--autoplay-policy=no-user-gesture-required",
  "--disable-background-networking", "--disable-component-update", "--disable-sync",
  "--disable-quic", "--no-first-run",
];
let server, browser, context, page, cdp;
const consoleLines = [];
const timings = {};

before(async () => {
  assert.ok(fs.existsSync(path.join(SITE, "wombaloo.wasm")), `no web build in ${SITE}: run scripts/web`);
  fs.mkdirSync(SHOTS, {recursive: true});
  server = await serve(SITE);
  browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: BROWSER_ARGS,
  });
  context = await browser.newContext({
    viewport: {width: WIDTH, height: HEIGHT},
    screen: {width: WIDTH, height: HEIGHT},
    deviceScaleFactor: 1,
    hasTouch: true,
    isMobile: true,
    userAgent: "Mozilla/5.0 (Linux; Android 14; Tablet) AppleWebKit/537.36 (KHTML, like Gecko) " +
               "Chrome/156.0.0.0 Mobile Safari/537.36",
  });
  page = await context.newPage();
  page.on("console", (m) => consoleLines.push(m.text()));
  page.on("pageerror", (e) => consoleLines.push(`page error: ${e.message}`));
  cdp = await context.newCDPSession(page);
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
  if (Object.keys(timings).length) {
    fs.writeFileSync(path.join(SHOTS, "timings.json"), JSON.stringify(timings, null, 2) + "\n");
    console.log("timings (ms from navigation):", JSON.stringify(timings));
  }
});

// --- The game, through the page --------------------------------------------------------------

const VERBOSE = !!process.env.WOMBALOO_TEST_VERBOSE;
const ask = async (command) => {
  const t0 = Date.now();
  const answer = await page.evaluate((c) => window.wombaloo(c), command);
  if (VERBOSE) console.log(`${command.cmd} ${Date.now() - t0} ms`);
  return answer;
};
const state = () => ask({cmd: "state"});
const tree = () => ask({cmd: "tree"}).then((a) => a.root);

async function waitFor(what, predicate, limitMs = PLAY_MS) {
  const end = Date.now() + limitMs;
  let last;
  while (Date.now() < end) {
    last = await predicate();
    if (last) return last;
    await page.waitForFunction((f) => window.wombaloo({cmd: "state"}).frame > f,
                               (await state()).frame, {timeout: limitMs, polling: 20});
  }
  throw new Error(`timed out waiting for ${what}`);
}

// Waits until the game has run at least `n` more frames.
async function frames(n = 1) {
  const t0 = Date.now();
  const start = (await state()).frame;
  await page.waitForFunction((f) => window.wombaloo({cmd: "state"}).frame >= f, start + n,
                             {timeout: PLAY_MS, polling: 20});
  if (VERBOSE) console.log(`frames ${n} ${Date.now() - t0} ms`);
}

function walk(node, visit) {
  visit(node);
  for (const c of node.children || []) walk(c, visit);
}
function findAll(root, predicate) {
  const out = [];
  walk(root, (n) => { if (predicate(n)) out.push(n); });
  return out;
}
const centre = (b) => ({x: (b[0] + b[2]) / 2, y: (b[1] + b[3]) / 2});

// Content units to the page's CSS pixels, by the visible area the game published.
async function toPage(p) {
  const g = (await state()).globals;
  return {x: (p.x - g.LEFT) * WIDTH / g.ANCHOt, y: (p.y - g.TOP) * HEIGHT / g.ALTOt};
}

// A screenshot with the game's loop held still, so that a slow machine's busy page still lets
// the browser take its picture.
async function shot(name) {
  await page.evaluate(() => Module.pauseMainLoop());
  try {
    const t0 = Date.now();
    await page.screenshot({path: path.join(SHOTS, name), timeout: LOAD_MS});
    if (VERBOSE) console.log(`screenshot ${name} ${Date.now() - t0} ms`);
  } finally {
    await page.evaluate(() => Module.resumeMainLoop());
  }
}

// --- Touches, as the touch screen sends them --------------------------------------------------

async function touch(type, p) {
  const t0 = Date.now();
  const q = await toPage(p);
  await cdp.send("Input.dispatchTouchEvent", {
    type, touchPoints: type === "touchEnd" ? [] : [{x: q.x, y: q.y, id: 1, radiusX: 4, radiusY: 4, force: 1}],
  });
  if (VERBOSE) console.log(`touch ${type} ${Date.now() - t0} ms`);
}
async function tap(p) {
  await touch("touchStart", p);
  await frames(2);
  await touch("touchEnd", p);
  await frames(2);
}

// --- The test ---------------------------------------------------------------------------------

// Each step plays on from where the one before left the game: after a failure the rest skip.
let failed = null;
function step(name, body) {
  test(name, async (t) => {
    if (failed) {
      t.skip(`after "${failed}" failed`);
      return;
    }
    try {
      await body(t);
    } catch (e) {
      failed = name;
      throw e;
    }
  });
}

step("the page loads, starts on the first tap and shows the opening", async () => {
  // The game's shuffles follow the seed: a failure replays with WOMBALOO_SEED=N.
  console.log(`seed ${SEED}`);
  await page.goto(`${server.url}?seed=${SEED}`, {waitUntil: "load", timeout: LOAD_MS});
  await page.waitForSelector("html[data-state=ready]", {timeout: LOAD_MS});
  timings.ready = await page.evaluate(() => performance.now());
  await page.tap("#play");
  await page.waitForFunction(() => window.wombaloo({cmd: "state"}).frame >= 1,
                             null, {timeout: LOAD_MS, polling: 5});
  timings.firstFrame = await page.evaluate(() => performance.now());
  // The tap has let the page play sound: the game's audio is open and running.
  await page.waitForFunction(() => Module.SDL2 && Module.SDL2.audioContext &&
                                   Module.SDL2.audioContext.state === "running",
                             null, {timeout: PLAY_MS});
  const s = await state();
  assert.equal(s.globals.ANCHOt, 1280, "a 16:9 screen shows 1280 content units across");
  assert.equal(s.globals.ALTOt, 720);
  assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector("canvas")).touchAction), "none");
  const size = await page.evaluate(() => [document.querySelector("canvas").width, document.querySelector("canvas").height]);
  assert.deepEqual(size, [WIDTH, HEIGHT], "the canvas fills the screen");
});

step("the main menu comes after the opening", async () => {
  await waitFor("the main menu", async () => {
    const s = await state();
    return s.scene === "intro" && !s.transition;
  });
  timings.mainMenu = await page.evaluate(() => performance.now());
  // Let the leaves and slots settle in before looking.
  await frames(90);
  await shot("main-menu.png");
});

step("tapping a slot opens its puzzle", async () => {
  const root = await tree();
  const scene = root.children.find((c) => c.props && c.props.scene === "intro");
  assert.ok(scene, "the main menu's view is on the stage");
  const slots = findAll(scene, (n) => n.type === "group" && n.props && typeof n.props.id === "number")
    .filter((n) => n.bounds[0] >= -160 && n.bounds[2] <= 1120);
  assert.ok(slots.length > 0, "a slot is on screen");
  const slot = slots[0];
  await tap(centre(slot.bounds));
  await waitFor(`puzzle${slot.props.id}`, async () => {
    const s = await state();
    return s.scene === `puzzle${slot.props.id}` && !s.transition && s.globals.nEscena === slot.props.id;
  });
});

step("the first character, dragged onto its silhouette, is placed", async () => {
  const s = await state();
  const folder = `escena${s.globals.nEscena}`;
  const view = () => ask({cmd: "tree", scene: s.scene}).then((a) => a.root);
  const figures = (v) => findAll(v, (n) => n.props && n.props.name && typeof n.props.id === "number");
  // The first character arrives and swells in (800 ms), then breathes.
  const first = await waitFor("the first character", async () =>
    figures(await view()).find((n) => n.props.colocada === false));
  const name = first.props.name;
  const find = async () => {
    const v = await view();
    return {
      figure: figures(v).find((n) => n.props.name === name),
      silhouette: findAll(v, (n) => n.type === "image" && n.file === `${folder}/${name}.png`)[0],
      circles: findAll(v, (n) => n.type === "circle"),
    };
  };
  await waitFor(`${name} to finish arriving`, async () => {
    const {figure} = await find();
    return Math.abs(figure.alpha - 1) < 1e-3 && Math.abs(figure.xScale - 1) < 0.06;
  });
  let {figure, silhouette, circles} = await find();
  assert.ok(silhouette, `the silhouette of ${name} is on screen`);
  await shot("puzzle.png");

  // Where it belongs: the pale circle marks its body's middle, away from where the figure
  // stands by as much as its place is away from the silhouette's.
  const circle = circles.sort((a, b) => Math.hypot(a.x - figure.x, a.y - figure.y) -
                                        Math.hypot(b.x - figure.x, b.y - figure.y))[0];
  assert.ok(circle, "the pale circle behind the new arrival");
  const place = {x: silhouette.x + figure.x - circle.x, y: silhouette.y + figure.y - circle.y};

  // A finger on the figure: from its middle outwards until the figure is held.
  const middle = centre(figure.bounds);
  let grab = null;
  for (const [ox, oy] of [[0, 0], [0, 20], [0, -20], [20, 0], [-20, 0], [0, 40], [30, 30], [-30, 30],
                          [0, -40], [40, 0], [-40, 0], [30, -30], [-30, -30]]) {
    const p = {x: middle.x + ox, y: middle.y + oy};
    await touch("touchStart", p);
    await frames(1);
    ({figure} = await find());
    if (figure.props.isFocus) { grab = p; break; }
    await touch("touchEnd", p);
    await frames(1);
  }
  assert.ok(grab, `a finger on ${name} holds it`);

  // The finger slides the figure over to its place in a few steps; it snaps there when it
  // comes within reach.
  const from = {x: figure.x, y: figure.y};
  const steps = 6;
  let at = grab;
  for (let i = 1; i <= steps && !figure.props.colocada; ++i) {
    at = {x: grab.x + (place.x - from.x) * i / steps, y: grab.y + (place.y - from.y) * i / steps};
    await touch("touchMove", at);
    await frames(1);
    ({figure} = await find());
  }
  await touch("touchEnd", at);
  await frames(2);
  ({figure} = await find());
  assert.equal(figure.props.colocada, true, `${name} is placed on its silhouette`);
  assert.ok(Math.hypot(figure.x - place.x, figure.y - place.y) < 1, `${name} stands in its place`);
  await frames(45);
  await shot("puzzle-placed.png");
});

// A hidden page is the game in the background: the game runs no frames, its clock stands still
// and its audio context is suspended; shown again, both resume where they stopped. (Chromium
// here never reports its own page hidden: not for a second tab, a minimised window or a page
// frozen through the DevTools protocol, headless or on a bare X server. So the page is told
// it is hidden as the browser would tell it: its visibility and a visibilitychange event.)
const setHidden = (hidden) => page.evaluate((h) => {
  if (h === null) {
    delete document.visibilityState;
    delete document.hidden;
  } else {
    Object.defineProperty(document, "visibilityState",
                          {configurable: true, get: () => (h ? "hidden" : "visible")});
    Object.defineProperty(document, "hidden", {configurable: true, get: () => h});
  }
  document.dispatchEvent(new Event("visibilitychange"));
}, hidden);

step("a hidden page holds still and falls silent, and both resume when it is shown", async () => {
  const audio = () => page.evaluate(() => Module.SDL2.audioContext.state);
  assert.equal(await audio(), "running");
  assert.equal((await state()).paused, false);
  await setHidden(true);
  await page.waitForFunction(() => Module.SDL2.audioContext.state === "suspended", null,
                             {timeout: PLAY_MS});
  const away = await state();
  assert.equal(away.paused, true);
  for (const stream of (await ask({cmd: "sounds"})).playing)
    assert.equal(stream.paused, true, `${stream.file} is paused`);
  // The page's loop goes on calling; the game takes no frame for a second and a half.
  await page.evaluate(() => new Promise((done) => setTimeout(done, 1500)));
  const still = await state();
  assert.equal(still.frame, away.frame, "no frames while hidden");
  assert.equal(still.time, away.time, "the game's clock stood still");
  assert.equal(await audio(), "suspended");

  await setHidden(false);
  await page.waitForFunction(() => Module.SDL2.audioContext.state === "running", null,
                             {timeout: PLAY_MS});
  await frames(3);
  const back = await state();
  assert.equal(back.paused, false);
  assert.ok(back.time - away.time < 1000,
            `the clock goes on from where it stopped (${away.time} -> ${back.time} ms)`);
  await setHidden(null);
});

step("Escape is the back key: from a puzzle back to the main menu", async () => {
  await page.keyboard.press("Escape");
  await waitFor("the main menu again", async () => {
    const s = await state();
    return s.scene === "intro" && !s.transition;
  });
});

step("the browser's back gesture is the back key: on the main menu it asks to leave", async () => {
  await page.evaluate(() => history.back());
  await waitFor("the exit menu", async () => (await state()).overlay === "exitmenu");
  await frames(30);
  await shot("exit-menu.png");
  assert.equal(findAll(await tree(), (n) => n.type === "button" && n.file === "images/brate.png").length,
               0, "no rate button: the browser has no store");
  // The music switch, off and on again: each choice is kept in the page's localStorage.
  const kept = () => page.evaluate(() => JSON.parse(localStorage.getItem("wombaloo.settings")));
  for (const on of [false, true]) {
    const music = findAll(await tree(), (n) => n.type === "button" && n.file === "images/bmusica.png")[0];
    assert.ok(music, "the exit menu has its music switch");
    await tap(centre(music.bounds));
    assert.equal((await kept()).music, on, `music ${on ? "on" : "off"} is kept`);
  }
  assert.equal((await state()).overlay, "exitmenu", "the switches keep the menu open");
  assert.equal(await page.evaluate(() => document.documentElement.dataset.state), "running");
});

step("the mouse is a touch: a click on the close button closes the exit menu", async () => {
  const root = await tree();
  const close = findAll(root, (n) => n.type === "button" && n.file === "images/bclose.png")[0];
  assert.ok(close, "the exit menu has its close button");
  const q = await toPage(centre(close.bounds));
  await page.mouse.click(q.x, q.y);
  await waitFor("the exit menu to close", async () => {
    const s = await state();
    return s.overlay === null && !s.transition && s.scene === "intro";
  });
});

step("on any screen the content area is letterboxed: wider, squarer, and back", async () => {
  for (const [w, h, visibleW, visibleH] of [[1600, 720, 1600, 720], [1024, 768, 960, 720],
                                            [WIDTH, HEIGHT, 1280, 720]]) {
    await page.setViewportSize({width: w, height: h});
    await waitFor(`the game to fit ${w}x${h}`, async () => {
      const g = (await state()).globals;
      const canvas = await page.evaluate(() => [document.querySelector("canvas").width,
                                                document.querySelector("canvas").height]);
      return g.ANCHOt === visibleW && g.ALTOt === visibleH && canvas[0] === w && canvas[1] === h;
    });
  }
});

step("a phone held upright is asked to turn, and the game keeps its letterbox", async () => {
  const turn = () => page.evaluate(() => getComputedStyle(document.getElementById("turn")).display);
  assert.equal(await turn(), "none");
  await page.setViewportSize({width: HEIGHT, height: WIDTH});
  await waitFor("the upright letterbox", async () => (await state()).globals.ALTOt > 1700);
  assert.notEqual(await turn(), "none", "the picture asking to turn the phone is shown");
  assert.equal((await state()).globals.ANCHOt, 960, "the content area still fits the width");
  await shot("upright.png");
  await page.setViewportSize({width: WIDTH, height: HEIGHT});
  await waitFor("landscape again", async () => (await state()).globals.ANCHOt === 1280);
  assert.equal(await turn(), "none");
});

step("leaving from the exit menu ends the game, and a tap starts it afresh", async () => {
  await page.evaluate(() => history.back());
  await waitFor("the exit menu", async () => {
    const s = await state();
    return s.overlay === "exitmenu" && !s.transition;
  });
  const exit = findAll(await tree(), (n) => n.type === "button" && n.file === "images/bexit.png")[0];
  assert.ok(exit, "the exit menu has its exit button");
  await touch("touchStart", centre(exit.bounds));
  await frames(2);
  await touch("touchEnd", centre(exit.bounds));  // the game stops: no frames to wait for
  await page.waitForSelector("html[data-state=ended]", {timeout: PLAY_MS});
  assert.ok(await page.isVisible("#play"), "a button to play again");
});

step("after one complete visit every group is kept, and the game loads without a network", async () => {
  // The page fetches every scene's group in the background; the service worker keeps them.
  await page.waitForFunction(() => Module.wombalooGroups && Module.wombalooGroups.complete, null,
                             {timeout: LOAD_MS});
  await page.evaluate(() => navigator.serviceWorker.ready);
  const groupUrls = await page.evaluate(() => Module.wombalooGroups.urls());
  const cached = await page.evaluate(async () => {
    const names = await caches.keys();
    const cache = await caches.open(names.find((n) => n.startsWith("wombaloo-")));
    return (await cache.keys()).map((r) => new URL(r.url).pathname);
  });
  for (const file of ["/", "/index.html", "/loader.js", "/wombaloo.js", "/wombaloo.wasm",
                      "/manifest.webmanifest", "/icons/icon-192.png", ...groupUrls.map((u) => "/" + u)])
    assert.ok(cached.includes(file), `${file} is kept for offline play`);
  await context.setOffline(true);
  const before = server.requests.length;
  await page.reload({waitUntil: "load", timeout: LOAD_MS});
  await page.waitForSelector("html[data-state=ready]", {timeout: LOAD_MS});
  assert.equal(server.requests.length, before, "nothing was asked of the server");
  await context.setOffline(false);
});

step("offline, after that visit, every scene, its tile puzzle and its memory game play", async () => {
  await context.setOffline(true);
  const before = server.requests.length;
  const reported = () => consoleLines.filter((l) => /: (missing|cannot decode)/.test(l));
  const already = reported().length;
  const button = async (file) => {
    const found = findAll(await tree(), (n) => n.type === "button" && n.file === file)[0];
    assert.ok(found, `a button ${file} is on screen`);
    return centre(found.bounds);
  };
  const open = async (n) => {
    await page.goto(`${server.url}?scene=puzzle${n}&seed=${SEED}`, {waitUntil: "load", timeout: LOAD_MS});
    await page.waitForSelector("html[data-state=ready]", {timeout: LOAD_MS});
    await page.tap("#play");
    await waitFor(`puzzle${n}`, async () => {
      const s = await state();
      return s.scene === `puzzle${n}` && !s.transition;
    });
  };
  const onTo = async (file, scene) => {
    await tap(await button(file));
    await waitFor(scene, async () => {
      const s = await state();
      return s.scene === scene && !s.transition;
    });
  };
  try {
    for (let n = 1; n <= 7; ++n) {
      const folder = `escena${n}`;
      console.log(`# offline: ${folder}`);
      // The scene: its silhouettes, and its first character arriving.
      await open(n);
      await waitFor(`the first character of ${folder}`, async () =>
        findAll(await tree(), (x) => x.props && x.props.name && x.props.colocada === false).length > 0);
      assert.ok(findAll(await tree(), (x) => x.type === "image" && (x.file || "").startsWith(folder + "/")).length > 0,
                `${folder}'s pictures are on screen`);
      // Its memory game: the cards' figures.
      await onTo("images/bpuzzle.png", "menujuego");
      await onTo("images/bmemoria.png", "parejas");
      await waitFor(`the cards of ${folder}`, async () =>
        findAll(await tree(), (x) => x.type === "image" && (x.file || "").startsWith(`figuras/${n}_`)).length > 0);
      // Its tile puzzle: the level selector, the smallest level, the picture's tiles.
      await open(n);
      await onTo("images/bpuzzle.png", "menujuego");
      await onTo("images/bpuzzles.png", "mosaicos");
      await waitFor("the level selector", async () => (await state()).overlay === "seleclevel");
      const levels = findAll(await tree(), (x) => x.type === "button" && x.file === "images/boton.png");
      await tap(centre(levels.sort((a, b) => a.props.id - b.props.id)[0].bounds));
      await waitFor(`the tiles of ${folder}`, async () =>
        findAll(await tree(), (x) => (x.file || "").startsWith(`${folder}/puzzle`)).length > 0);
    }
    assert.deepEqual(reported().slice(already), [], "every file was there");
    // (The browser itself may look for a newer service worker on each visit.)
    assert.deepEqual(server.requests.slice(before).filter((r) => r !== "/sw.js"), [],
                     "nothing of the game was asked of the server");
  } finally {
    await context.setOffline(false);
  }
});

step("with ?timer the frames come from a timer, and the game runs as well", async () => {
  await page.goto(`${server.url}?timer&seed=${SEED}`, {waitUntil: "load", timeout: LOAD_MS});
  await page.waitForSelector("html[data-state=ready]", {timeout: LOAD_MS});
  assert.equal(await page.evaluate(() => Module.frameTimer), true);
  await page.tap("#play");
  await frames(30);
  const s = await state();
  assert.equal(s.scene, "kivarn", "the opening plays");
  assert.ok(s.time > 0);
});

step("settings kept in localStorage reach the next visit", async () => {
  await page.evaluate(() => localStorage.setItem("wombaloo.settings", JSON.stringify({effects: false})));
  await page.goto(`${server.url}?seed=${SEED}`, {waitUntil: "load", timeout: LOAD_MS});
  await page.waitForSelector("html[data-state=ready]", {timeout: LOAD_MS});
  await page.tap("#play");
  // The word mark's sound starts, silent: the effects switch was found off.
  const effect = await waitFor("the word mark's sound", async () =>
    ((await ask({cmd: "sounds"})).events || []).find((e) => !e.stream));
  assert.equal(effect.silent, true, `${effect.file} starts silent`);
  await page.evaluate(() => localStorage.removeItem("wombaloo.settings"));
});

step("the manifest makes it an app: full screen, landscape, with icons", async () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(SITE, "manifest.webmanifest"), "utf8"));
  assert.equal(manifest.display, "fullscreen");
  assert.equal(manifest.orientation, "landscape");
  for (const icon of manifest.icons)
    assert.ok(fs.existsSync(path.join(SITE, icon.src)), `${icon.src} exists`);
  assert.ok(manifest.icons.some((i) => i.sizes === "512x512"));
  assert.equal(manifest.id, "./");
  assert.equal(manifest.lang, "en");
  assert.ok(manifest.categories.includes("games"));
  assert.ok(manifest.screenshots.length >= 2);
  for (const shot of manifest.screenshots) {
    const file = path.join(SITE, shot.src);
    assert.ok(fs.existsSync(file), `${shot.src} exists`);
    const png = fs.readFileSync(file);
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)].join("x"), shot.sizes, `${shot.src} is ${shot.sizes}`);
  }
  assert.ok(!consoleLines.some((l) => /page error|RuntimeError|Aborted/.test(l)),
            "no errors on the page:\n" + consoleLines.filter((l) => /error|abort/i.test(l)).join("\n"));
});

// --- On a phone's network ---------------------------------------------------------------------

// The network profile Lighthouse calls slow 4G, in Chromium's own emulation.
const SLOW_4G = {offline: false, latency: 150, downloadThroughput: 1.6e6 / 8,
                 uploadThroughput: 750e3 / 8};
// The aims: the first frame within 4 s, the main menu answering a tap within 12 s, at most 2 MB
// before the first frame and 9 MB for the whole game. The first frame needs about 530 kB (the
// WebAssembly 380 kB in Brotli, the opening's group 92 kB, the runtime script 39 kB, the page
// and its loader 13 kB), 2.6 s at this speed, and comes at about 3.4 s here. The test prints the
// figures, and when each of the first frame's files was asked for and came.
const BUDGET = {firstFrameMs: 4000, menuAnswersMs: 12000, bytesBeforeFirstFrame: 2e6,
                bytesWholeGame: 9e6};

step("on slow 4G: the first frame, the main menu answering a tap, and the bytes, within budget", async () => {
  // A browser of its own: nothing cached, and no other page drawing beside it (the other
  // browser's game is held still meanwhile).
  await page.evaluate(() => Module.pauseMainLoop && Module.pauseMainLoop());
  const own = await chromium.launch({executablePath: findChromium(), headless: true, args: BROWSER_ARGS});
  const phone = await own.newContext({
    viewport: {width: WIDTH, height: HEIGHT}, screen: {width: WIDTH, height: HEIGHT},
    deviceScaleFactor: 1, hasTouch: true, isMobile: true,
  });
  const [mainPage, mainCdp] = [page, cdp];
  try {
    page = await phone.newPage();
    page.on("console", (m) => consoleLines.push(m.text()));
    cdp = await phone.newCDPSession(page);
    await cdp.send("Network.enable");
    await cdp.send("Network.emulateNetworkConditions", SLOW_4G);
    let received = 0;
    cdp.on("Network.dataReceived", (e) => { received += e.encodedDataLength; });
    // Each request: asked for, its first bytes, its last, in ms from the first request.
    const requests = new Map();
    let firstRequest = null;
    const since = (t) => Math.round((t - firstRequest) * 1000);
    cdp.on("Network.requestWillBeSent", (e) => {
      if (firstRequest === null) firstRequest = e.timestamp;
      if (!e.request.url.startsWith("data:"))
        requests.set(e.requestId, {path: new URL(e.request.url).pathname, askedMs: since(e.timestamp)});
    });
    cdp.on("Network.responseReceived", (e) => {
      const r = requests.get(e.requestId);
      if (r) r.answeredMs = since(e.timestamp);
    });
    cdp.on("Network.loadingFinished", (e) => {
      const r = requests.get(e.requestId);
      if (r) Object.assign(r, {cameMs: since(e.timestamp), bytes: e.encodedDataLength});
    });
    const firstSent = server.sent.length;
    const sentBytes = () => server.sent.slice(firstSent).reduce((n, r) => n + r.bytes, 0);
    // Progress every few seconds: a slow network is slow.
    const ticker = setInterval(() => console.log(`# slow 4G: ${(received / 1e6).toFixed(2)} MB so far`), 10000);
    const t0 = Date.now();
    try {
      await page.goto(`${server.url}?seed=${SEED}`, {waitUntil: "load", timeout: LOAD_MS});
      // The Play button's middle, as soon as it shows (asked every few milliseconds rather than
      // at the page's frames, which a software-drawn page here gives a few times a second),
      // touched as a finger would.
      const play = await (await page.waitForFunction(() => {
        if (document.documentElement.dataset.state !== "ready") return false;
        const box = document.getElementById("play").getBoundingClientRect();
        return {x: box.x + box.width / 2, y: box.y + box.height / 2};
      }, null, {timeout: LOAD_MS, polling: 5})).jsonValue();
      const finger = {x: play.x, y: play.y, id: 1, radiusX: 4, radiusY: 4, force: 1};
      await cdp.send("Input.dispatchTouchEvent", {type: "touchStart", touchPoints: [finger]});
      await cdp.send("Input.dispatchTouchEvent", {type: "touchEnd", touchPoints: []});
      const tapped = await page.evaluate(() => performance.now());
      // (The time is taken in the page, when the frame is seen: no round trip after it.)
      const firstFrame = await (await page.waitForFunction(
        () => window.wombaloo({cmd: "state"}).frame >= 1 && performance.now(), null,
        {timeout: LOAD_MS, polling: 5})).jsonValue();
      const bytesBeforeFirstFrame = received;
      const network = [...requests.values()].map((r) => ({...r}));
      await waitFor("the main menu", async () => {
        const s = await state();
        return s.scene === "intro" && !s.transition;
      }, LOAD_MS);
      const scene = (await tree()).children.find((c) => c.props && c.props.scene === "intro");
      const slot = findAll(scene, (n) => n.type === "group" && n.props && typeof n.props.id === "number")
        .filter((n) => n.bounds[0] >= -160 && n.bounds[2] <= 1120)[0];
      await tap(centre(slot.bounds));
      await waitFor("the main menu to answer", async () => (await state()).globals.nEscena === slot.props.id);
      const menuAnswers = await page.evaluate(() => performance.now());
      await waitFor(`puzzle${slot.props.id}`, async () => (await state()).scene === `puzzle${slot.props.id}`, LOAD_MS);
      const sceneArrives = await page.evaluate(() => performance.now());
      await page.waitForFunction(() => Module.wombalooGroups.complete, null, {timeout: 4 * LOAD_MS, polling: 100});
      await page.evaluate(() => navigator.serviceWorker.ready);
      const whole = await page.evaluate(() => performance.now());
      const figures = {
        firstFrameMs: Math.round(firstFrame), tapToFirstFrameMs: Math.round(firstFrame - tapped),
        menuAnswersMs: Math.round(menuAnswers), menuAnswersAfterStartMs: Math.round(menuAnswers - tapped),
        sceneArrivesMs: Math.round(sceneArrives), wholeGameMs: Math.round(whole),
        bytesBeforeFirstFrame, bytesWholeGame: sentBytes(),
      };
      timings.slow4g = figures;
      console.log(`# slow 4G (1.6 Mbit/s down, 150 ms): ${JSON.stringify(figures)}`);
      // Up to the first frame (a file still coming then has no cameMs).
      timings.slow4gFirstFrameFiles = network;
      for (const r of network)
        console.log(`# ${r.path}: asked ${r.askedMs} ms, answered ${r.answeredMs ?? "-"}, came ${r.cameMs ?? "-"} (${r.bytes ?? "-"} B)`);
      assert.ok(figures.firstFrameMs <= BUDGET.firstFrameMs, `the first frame within ${BUDGET.firstFrameMs} ms`);
      assert.ok(figures.menuAnswersAfterStartMs <= BUDGET.menuAnswersMs, `the main menu answers a tap within ${BUDGET.menuAnswersMs} ms of the start`);
      assert.ok(bytesBeforeFirstFrame <= BUDGET.bytesBeforeFirstFrame, "at most 2 MB before the first frame");
      assert.ok(figures.bytesWholeGame <= BUDGET.bytesWholeGame, "at most 9 MB for the whole game");
      console.log(`# elapsed ${Date.now() - t0} ms`);
    } finally {
      clearInterval(ticker);
    }
  } finally {
    page = mainPage;
    cdp = mainCdp;
    await own.close();
    await page.evaluate(() => Module.resumeMainLoop && Module.resumeMainLoop());
  }
});
