// The resource folder, fetched in groups (scripts/web-resources packs them; GROUPS below is its
// index). The first frame needs `opening` (the word mark's background and the click), which the
// page's head asks for, and the WebAssembly, asked for once the cover is on screen; the rest of
// the word mark (`wordmark`, wanted by the end of its fade-in, 300 ms into the game) is asked for
// as the last of the first frame's bytes come, so that it follows them without a pause and
// without taking their place; once the game has started, `title` and `menu` are fetched while
// the opening plays, then every scene's group in the order of the main menu's slots, one at a time, so that after
// one visit the whole game plays without a network. A screen whose group has not arrived asks
// for it (`want`): it is fetched at once, beside whatever else is on its way, and after a moment
// a progress picture shows until it is here. Each group is kept in the service worker's cache.
"use strict";
(function () {
  const GROUPS = @GROUPS@;
  const CACHE = "wombaloo-@VERSION@";
  const WASM_BYTES = @WASM_BYTES@;
  const Module = window.Module;
  const groups = GROUPS.groups;
  const order = Object.keys(groups).filter((g) => !g.includes("+"));
  const state = {};  // name -> {promise, received, written}
  let fsReady = false;
  let wanted = "";
  let progressTimer = 0;

  // Every group that `name` needs before it plays, itself last.
  function closure(name) {
    const out = [];
    const bases = GROUPS.base.includes(name) ? GROUPS.base.slice(0, GROUPS.base.indexOf(name) + 1)
                                             : GROUPS.base;
    for (const base of bases) if (groups[base] && !out.includes(base)) out.push(base);
    for (const need of (groups[name] || {}).needs || []) if (!out.includes(need)) out.push(need);
    if (groups[name] && !out.includes(name)) out.push(name);
    return out;
  }

  function keep(url, response) {
    if (!("caches" in window)) return;
    caches.open(CACHE).then((cache) => cache.put(url, response)).catch(() => {});
  }

  // Fetches one group's blob (once), counting its bytes as they come.
  function fetchGroup(name) {
    if (state[name]) return state[name].promise;
    const info = groups[name];
    const s = state[name] = {received: 0, written: false};
    s.promise = fetch(info.url).then(async (response) => {
      if (!response.ok) throw new Error(`${info.url}: ${response.status}`);
      keep(info.url, response.clone());
      const data = new Uint8Array(info.bytes);
      const reader = response.body.getReader();
      for (;;) {
        const {done, value} = await reader.read();
        if (done) break;
        data.set(value, s.received);
        s.received += value.length;
        showProgress();
        if (name === "opening") downloadProgress();
      }
      s.data = data;
      write(name);
      return name;
    });
    s.promise.catch((e) => {
      console.warn(`wombaloo: the group ${name} could not be fetched (${e.message})`);
      delete state[name];
    });
    return s.promise;
  }

  // The same, asked again every 2 s until it comes (for what the game cannot go on without).
  function fetchUntilHere(name) {
    return fetchGroup(name).catch(() =>
      new Promise((again) => setTimeout(again, 2000)).then(() => fetchUntilHere(name)));
  }

  // Into the game's file system, once it exists.
  function write(name) {
    const s = state[name];
    if (!fsReady || !s || !s.data || s.written) return;
    const FS = Module.FS;
    for (const [path, offset, size] of groups[name].files) {
      const file = "/resources/" + path;
      FS.mkdirTree(file.slice(0, file.lastIndexOf("/")));
      FS.writeFile(file, s.data.subarray(offset, offset + size));
    }
    s.written = true;
    s.data = null;
    if (wanted && ready(wanted)) want("");
  }

  function ready(name) {
    return closure(name).every((g) => state[g] && state[g].written);
  }

  // One group after another in the background, once the first frame's files are here.
  async function fetchInTurn(firstFrame) {
    await firstFrame.catch(() => {});
    for (const name of order) {
      try {
        for (const g of closure(name)) await fetchGroup(g);
      } catch (e) { /* retried above */ }
      if (name === "menu") window.dispatchEvent(new Event("wombaloo-menu-ready"));
    }
    Module.wombalooGroups.complete = true;
    window.dispatchEvent(new Event("wombaloo-complete"));
  }

  // The progress picture: shown when a wanted group has not come within a moment.
  const picture = document.getElementById("waiting");
  function showProgress() {
    if (!picture || !wanted || picture.hidden) return;
    const names = closure(wanted);
    const total = names.reduce((n, g) => n + groups[g].bytes, 0);
    const got = names.reduce((n, g) => n + (state[g] ? (state[g].written ? groups[g].bytes : state[g].received) : 0), 0);
    picture.firstElementChild.style.width = (100 * got / total).toFixed(1) + "%";
  }
  function want(name) {
    wanted = name;
    clearTimeout(progressTimer);
    if (!name) {
      if (picture) picture.hidden = true;
      return;
    }
    for (const g of closure(name)) fetchUntilHere(g);
    progressTimer = setTimeout(() => {
      if (!wanted || !picture) return;
      picture.hidden = false;
      showProgress();
    }, 400);
  }

  Module.wombalooGroups = {
    ready, want, closure,
    bytes: (name) => groups[name].bytes,
    urls: () => Object.values(groups).map((g) => g.url),
    complete: false,
    // For tests: which groups are in.
    arrived: () => Object.keys(state).filter((g) => state[g].written),
  };

  // The game starts once the opening's files are in its file system.
  Module.preRun = (Module.preRun || []).concat([() => {
    fsReady = true;
    Module.addRunDependency("wombaloo-opening");
    for (const name of Object.keys(state)) write(name);
    fetchUntilHere("opening").then(() => {
      write("opening");
      Module.removeRunDependency("wombaloo-opening");
    });
  }]);

  // The first frame's big files, once the cover is on screen: the WebAssembly, and the opening's
  // group, which the page's head asked for already (a preload, which this fetch takes up). The
  // WebAssembly is asked for only now: Lighthouse counts a download asked for before the cover's
  // paint into that paint. It is compiled as it arrives (as `application/wasm`, whatever the
  // server said), so that it is ready when the child taps Play; it is kept for offline play.
  const firstFrameBytes = {wasm: [0, WASM_BYTES], opening: [0, groups.opening.bytes]};
  // The word mark's group is asked for when this many of the first frame's bytes are still to
  // come: about one round trip of a slow phone network (150 ms at 200 kB/s), so that its first
  // bytes come just as the first frame's last ones have.
  const WORDMARK_LEAD = 30000;
  function downloadProgress() {
    firstFrameBytes.opening[0] = state.opening ? state.opening.received : 0;
    const got = firstFrameBytes.wasm[0] + firstFrameBytes.opening[0];
    const total = firstFrameBytes.wasm[1] + firstFrameBytes.opening[1];
    if (Module.onDownloadProgress && total) Module.onDownloadProgress(got / total);
    if (groups.wordmark && total - got <= WORDMARK_LEAD) fetchUntilHere("wordmark");
  }
  function counted(body) {
    if (!window.TransformStream) return body;
    return body.pipeThrough(new TransformStream({
      transform(chunk, out) {
        firstFrameBytes.wasm[0] += chunk.length;
        downloadProgress();
        out.enqueue(chunk);
      },
    }));
  }
  function fetchFirstFrame() {
    const wasm = fetch("wombaloo.wasm").then((response) => {
      if (!response.ok) throw new Error(`wombaloo.wasm: ${response.status}`);
      keep("wombaloo.wasm", response.clone());
      const typed = new Response(counted(response.body), {headers: {"Content-Type": "application/wasm"}});
      return WebAssembly.compileStreaming ? WebAssembly.compileStreaming(typed)
                                          : typed.arrayBuffer().then((b) => WebAssembly.compile(b));
    });
    const opening = fetchUntilHere("opening");
    // (Where the bytes are not counted, the word mark follows the first frame's files.)
    Promise.all([wasm, opening]).then(() => groups.wordmark && fetchUntilHere("wordmark"), () => {});
    return {wasm, opening, scriptHere: runtimeScript};
  }

  // The game's runtime script is small and comes first, from the page's head, while the page is
  // still being painted (its link marks itself when it is here).
  const runtimeScript = new Promise((resolve) => {
    const link = document.getElementById("runtime");
    if (!link || link.dataset.here) return resolve();
    link.addEventListener("load", resolve);
    link.addEventListener("error", resolve);
  });

  // The cover is on screen when the browser reports it as the page's largest paint; a browser
  // that reports no such thing is given the page's load and a frame. (A page opened behind
  // others reports no paint at all: it starts after a moment anyway.)
  const coverShown = new Promise((resolve) => {
    let once = false;
    const go = () => { if (!once) { once = true; resolve(); } };
    const types = window.PerformanceObserver && PerformanceObserver.supportedEntryTypes || [];
    if (types.includes("largest-contentful-paint")) {
      const observer = new PerformanceObserver((list) => {
        if (list.getEntries().length) { observer.disconnect(); go(); }
      });
      observer.observe({type: "largest-contentful-paint", buffered: true});
    }
    const afterLoad = () => {
      if (!types.includes("largest-contentful-paint")) requestAnimationFrame(() => setTimeout(go, 0));
      setTimeout(go, 1500);
    };
    if (document.readyState === "complete") afterLoad();
    else window.addEventListener("load", afterLoad, {once: true});
  });
  const firstFrame = coverShown.then(fetchFirstFrame);
  const wasmModule = firstFrame.then((f) => f.wasm);
  // The runtime script runs as soon as it is here and the cover is on screen, while the
  // WebAssembly still comes: what is left once that is here is only its instantiation.
  Promise.all([coverShown, runtimeScript]).then(() => {
    if (Module.onRuntimeScriptHere) Module.onRuntimeScriptHere();
  });

  let compiled;
  const wasmCompiled = new Promise((resolve) => { compiled = resolve; });
  Module.instantiateWasm = (imports, done) => {
    wasmModule.then((module) => WebAssembly.instantiate(module, imports).then((instance) => {
      compiled();
      done(instance, module);
    })).catch((e) => {
      compiled();
      console.warn(`wombaloo: the game could not be started (${e.message})`);
      const message = document.getElementById("message");
      if (message) message.textContent = "The game could not be loaded.";
    });
    return {};
  };

  // The Play button shows once the first frame's files are here.
  firstFrame.then((f) => Promise.all([f.wasm, f.opening, f.scriptHere])).then(() => {
    if (Module.onDownloaded) Module.onDownloaded();
  }).catch((e) => {
    const message = document.getElementById("message");
    if (message) message.textContent = "The game could not be loaded.";
    console.warn(`wombaloo: the game could not be loaded (${e.message})`);
  });

  // The rest comes once the game has started (the page's first tap), so that a visit that never
  // plays costs only the first frame's files.
  const started = new Promise((resolve) => window.addEventListener("wombaloo-start", resolve, {once: true}));
  fetchInTurn(Promise.all([firstFrame.then((f) => f.opening), wasmCompiled, started]));
})();
