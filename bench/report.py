#!/usr/bin/python3
"""Measures the game and rewrites the generated part of docs/performance.md (between its
marker comments; everything outside them is kept). Run by scripts/performance after the
build; every figure is a median over repeated runs."""

import argparse
import json
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import automation  # noqa: E402
import window  # noqa: E402

BEGIN = "<!-- scripts/performance: generated from here -->"
END = "<!-- scripts/performance: generated up to here -->"


def log(*args):
    print("performance:", *args, file=sys.stderr, flush=True)


def machine(build):
    model, cores = "unknown CPU", os.cpu_count()
    with open("/proc/cpuinfo") as info:
        for line in info:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    build_type = "?"
    cache = os.path.join(build, "CMakeCache.txt")
    if os.path.exists(cache):
        m = re.search(r"^CMAKE_BUILD_TYPE:\w+=(.*)$", open(cache).read(), re.M)
        build_type = m.group(1) if m else "?"
    commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], capture_output=True,
                            text=True).stdout.strip()
    return {"cpu": model, "cores": cores, "build": build_type, "commit": commit,
            "load": os.getloadavg()[0], "date": time.strftime("%Y-%m-%d", time.gmtime())}


def benchmarks(build, repetitions):
    out = os.path.join(build, "performance-bench.json")
    cmd = [os.path.join(build, "wombaloo_bench"), f"--benchmark_repetitions={repetitions}",
           "--benchmark_report_aggregates_only=true", "--benchmark_format=json",
           f"--benchmark_out={out}", "--benchmark_out_format=json"]
    log("running the benchmarks,", repetitions, "repetitions each")
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    medians = {}
    for b in json.load(open(out))["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        name = b["run_name"].split("/iterations:")[0].split("/min_time:")[0]
        medians[name] = b
    return medians


def startup(build, launches):
    """Launch to the first answer of the automation protocol, in milliseconds."""
    binary = os.path.join(build, "wombaloo")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    times = []
    for _ in range(launches):
        t0 = time.perf_counter()
        p = subprocess.Popen([binary, "--headless", "--automation", "--size", "1280x720",
                              "--seed", "1"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, env=env, text=True)
        p.stdin.write('{"cmd":"state"}\n')
        p.stdin.flush()
        line = p.stdout.readline()
        times.append((time.perf_counter() - t0) * 1e3)
        if not json.loads(line).get("ok"):
            raise RuntimeError("the game did not answer")
        p.stdin.write('{"cmd":"quit"}\n')
        p.stdin.close()
        p.wait(timeout=30)
    return statistics.median(times), min(times), max(times)


def timed(cmd):
    """Wall and CPU seconds of one run of `cmd` (CPU of it and its children)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.perf_counter()
    result = subprocess.run(cmd, capture_output=True, text=True)
    wall = time.perf_counter() - t0
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if result.returncode != 0:
        raise RuntimeError(f"{cmd[0]} failed: {result.stderr[-500:]}")
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu, result.stdout + result.stderr


def cook(build, source, full_runs, quiet_runs):
    """A full cook into empty folders, then no-change runs over a copy of the build's own
    cooked output (its resources and its stamps)."""
    binary = os.path.join(build, "tools", "cook", "wombaloo_cook")
    assets = os.path.join(source, "assets")
    figures = {}
    with tempfile.TemporaryDirectory(prefix="wombaloo-cook-") as tmp:
        def args(out, work):
            return [binary, "--assets", assets, "--out", out, "--work", work,
                    "--contact-sheet", os.path.join(tmp, "contact-sheet.png"), "--threads", "2"]

        fulls = []
        for i in range(full_runs):
            out, work = os.path.join(tmp, f"full{i}", "resources"), os.path.join(tmp, f"full{i}", "cook")
            log(f"full cook {i + 1} of {full_runs}")
            fulls.append(timed(args(out, work)))
        files = sum(len(f) for _, _, f in os.walk(os.path.join(tmp, "full0", "resources")))
        # The no-change runs: on a copy of the build's output, so the build is left alone.
        out, work = os.path.join(tmp, "copy", "resources"), os.path.join(tmp, "copy", "cook")
        shutil.copytree(os.path.join(build, "resources"), out, symlinks=True)
        shutil.copytree(os.path.join(build, "cook"), work, symlinks=True)
        timed(args(out, work))  # brings the copy up to date should the build be behind
        quiet = [timed(args(out, work)) for _ in range(quiet_runs)]
        jobs = re.findall(r"(\d+) jobs?", fulls[0][2])
        figures = {
            "full_wall": statistics.median(w for w, _, _ in fulls),
            "full_cpu": statistics.median(c for _, c, _ in fulls),
            "quiet_wall": statistics.median(w for w, _, _ in quiet),
            "quiet_cpu": statistics.median(c for _, c, _ in quiet),
            "files": files, "full_runs": full_runs, "quiet_runs": quiet_runs,
            "jobs": jobs[0] if jobs else None,
        }
    return figures


def long_play(build, width=1280, height=720, seed=5, window=False, env=None, meter=None,
              extra=()):
    """Every scene played through in one game: the silhouette puzzle to its celebration, the
    tile puzzle's first picture, the memory game's first board, and home again. Answers the
    game's peak resident memory and the most live display objects seen. `window`: played in a
    real window on $DISPLAY (or env's), every frame painted and shown (bench/window.py);
    `meter(pid)`: something with start() and stop() that measures the game from its launch to
    the end of the play, whose figures join the answer under "meter"."""
    game = automation.Game(os.path.join(build, "wombaloo"), width=width, height=height, seed=seed,
                           window=window, env=env, extra=extra)
    watch = meter(game.proc.pid) if meter else None
    if watch:
        watch.start()
    most = 0

    def objects():
        nonlocal most
        most = max(most, game.state()["objects"])

    try:
        game.opening_to_menu()
        for scene in range(1, 8):
            game.choose_slot(scene)
            game.play_silhouettes(scene)
            objects()
            game.tap_button(f"puzzle{scene}", "images/bpuzzle.png")
            game.wait_scene("menujuego", 2000)
            game.tap_button("menujuego", "images/bpuzzles.png")
            game.choose_level(1)
            game.solve_picture()
            objects()
            game.wait_overlay(None, 9000)
            game.send(cmd="key", name="back", phase="down")
            game.send(cmd="key", name="back", phase="up")
            game.wait_scene("intro", 2000)
            game.advance(1600)
            game.choose_slot(scene)
            game.tap_button(f"puzzle{scene}", "images/bpuzzle.png")
            game.wait_scene("menujuego", 2000)
            game.tap_button("menujuego", "images/bmemoria.png")
            game.play_memory_board()
            objects()
            game.wait_overlay(None, 9000)  # every fourth board solved has the celebration
            game.tap_button("parejas", "images/bhome.png")
            game.wait_scene("intro", 2000)
            game.advance(1600)
        played = game.now
        peak = game.peak_memory_kib()
        measured = watch.stop() if watch else None
    finally:
        status = game.quit()
    if status != 0:
        raise RuntimeError(f"the game ended with status {status}")
    out = {"peak_kib": peak, "game_ms": played, "objects": most}
    if measured:
        out["meter"] = measured
    return out


# The markdown.

def to_ms(r):
    """A benchmark's real time in milliseconds."""
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[r.get("time_unit", "ns")]
    return r["real_time"] * scale


def ms(v, digits=3):
    return f"{v:.{digits}f} ms"


THEMES = ["dinosaurs", "farm", "space", "sea", "jungle", "insects", "savanna"]

MOMENTS = [
    ("BM_OpeningWordMark", "opening: the word mark (its 5 s)"),
    ("BM_OpeningTitle", "opening: the title with its figure (its 4 s, from the fade)"),
    ("BM_MainMenu", "main menu coming in and breathing, 14 characters (4 s)"),
    *[(f"BM_ThemedSceneCelebrating/scene:{n}",
       f"puzzle{n} ({name}), every character placed, with the celebration (7 s)")
      for n, name in enumerate(THEMES, 1)],
    ("BM_CelebrationAlone", "the celebration alone, over the game menu (7 s)"),
    ("BM_GameMenu", "game menu coming in (2 s)"),
    ("BM_TilePuzzleLevel4", "tile puzzle, level 4 (24 tiles): a tile dragged round and dropped (2 s)"),
    ("BM_MemoryLargestBoard", "memory game, its largest board (18 cards): deal, nine pairs, shower (9 s)"),
]


def frames_section(b):
    rows = []
    worst = None
    for key, what in MOMENTS:
        r = b.get(key)
        if not r:
            rows.append(f"| {what} | not measured | | | | |")
            continue
        busiest = r["busiest_ms"]
        if worst is None or busiest > worst[0]:
            worst = (busiest, what)
        rows.append(f"| {what} | {ms(busiest)} at {r['busiest_at_ms'] / 1000:.2f} s | "
                    f"{ms(r['mean_ms'])} | {ms(r['first_time_ms'], 2)} | "
                    f"{int(r['draw_calls'])} | {int(r['objects'])} |")
    most_calls = max((b[k]["draw_calls"], what) for k, what in MOMENTS if k in b)
    lines = [
        "## Frames",
        "",
        "A frame is what the game does between two screens: timers, per-frame handlers (figures,",
        "scenery), tweens, the scene transition, and building the draw list, without rasterising",
        "it. Each moment below is a stretch of play replayed in one game (`bench/game_bench.cpp`):",
        "every frame of it is timed on its own, its median over the replays taken, and the busiest",
        "frame is the largest of those medians. The first time through is the slowest frame of the",
        "first replay, which also loads the pictures and sounds met for the first time. Draw calls",
        "and live objects are the most that any frame of the stretch had.",
        "",
        "| moment | busiest frame | mean frame | first time through | draw calls | live objects |",
        "|---|---|---|---|---|---|",
        *rows,
        "",
        f"Busiest frame anywhere: **{ms(worst[0])}** ({worst[1]}); most draw calls: "
        f"**{int(most_calls[0])}** ({most_calls[1]}).",
        "",
    ]
    extra = []
    for key, what in [("BM_ThousandSpritesWithTweens", "engine alone: 1,000 sprites with tweens"),
                      ("BM_SkeletonFrame14Figures", "skeleton runtime alone, 14 figures of 20 bones"),
                      ("BM_SkeletonFrame14FiguresCrossfading", "the same, every figure crossfading")]:
        if key in b:
            extra.append(f"| {what} (`{key}`) | {ms(to_ms(b[key]))} |")
    if extra:
        lines += ["| engine measure | time per frame |", "|---|---|", *extra, ""]
    return lines, worst, most_calls


def loads_section(b):
    cold = {k.split("/cold/")[1]: v for k, v in b.items() if "/cold/" in k}
    warm = {k.split("/warm/")[1]: v for k, v in b.items() if "/warm/" in k}
    if not cold:
        return ["## Figure loads", "", "not measured", ""], None

    t = to_ms

    order = sorted(cold, key=lambda k: -t(cold[k]))
    slowest = (t(cold[order[0]]), order[0])
    slowest_warm = max((t(v), k) for k, v in warm.items()) if warm else None
    over = [k for k in order if t(cold[k]) > 5]
    lines = [
        "## Figure loads",
        "",
        "Cold: the figure's atlas and skeleton read and parsed, its picture decoded and uploaded,",
        "from empty caches (`BM_FigureLoad/cold/...`). Warm: the same figure again, parsed data and",
        "picture reused, as on a second visit (`BM_FigureLoad/warm/...`).",
        "",
        f"Every one of the {len(cold)} figures loaded cold: median "
        f"{ms(statistics.median(t(v) for v in cold.values()), 2)}, slowest "
        f"**{ms(slowest[0], 2)}** (`{slowest[1]}`); {len(over)} over 5 ms."
        + (f" Warm: slowest {ms(slowest_warm[0], 4)}." if slowest_warm else ""),
        "",
        "| figure (the five slowest cold) | cold | warm |",
        "|---|---|---|",
    ]
    for k in order[:5]:
        lines.append(f"| `{k}` | {ms(t(cold[k]), 2)} | {ms(t(warm[k]), 4) if k in warm else ''} |")
    lines.append("")
    return lines, slowest


PAINTED = [
    ("BM_Painted/MainMenu", "main menu arriving and idling (4 s)"),
    *[(f"BM_Painted/ThemedSceneCelebrating/scene:{n}", f"{name}: every character placed, the celebration (7 s)")
      for n, name in enumerate(THEMES, 1)],
    ("BM_Painted/TilePuzzleLevel4", "tile puzzle, level 4: a tile dragged round and dropped (2 s)"),
    ("BM_Painted/MemoryLargestBoard", "memory game, its largest board (9 s)"),
]


def painted_section(b):
    rows = []
    floor_ms = None
    for key, what in PAINTED:
        r = b.get(key)
        if not r:
            rows.append(f"| {what} | not measured | | |")
            continue
        floor_ms = r["floor_ms"]
        rows.append(f"| {what} | {ms(r['mean_ms'], 2)} | {ms(r['busiest_ms'], 2)} | {r['x_floor']:.0f} |")
    return [
        "## Painted frames",
        "",
        "The same moments with every frame also rasterised by SDL's software renderer into a",
        "1280 x 720 target (`BM_Painted/...`), as the window is painted where the only GL runs on",
        "the CPU; beside them, in the same run, the floor: one opaque 1280 x 720 picture painted by",
        f"the same renderer, **{ms(floor_ms, 3) if floor_ms else 'not measured'}** a frame. These",
        "leave out showing the frame (the copy to the display), which the window figures below",
        "include; so the multiple of the floor is larger here than in a window.",
        "",
        "| moment | mean painted frame | busiest painted frame | × floor |",
        "|---|---|---|---|",
        *rows,
        "",
    ]


def window_section(w):
    if not w:
        return ["## In a window", "", "not measured (`--no-window`)", ""]
    return [
        "## In a window",
        "",
        "What a child's machine does, measured from outside the game (`bench/window.py`): the game",
        f"runs in a {window.WIDTH} x {window.HEIGHT} window of an X server with no GPU (Xvfb; its",
        "only GL is Mesa's llvmpipe, a software rasteriser), is played to each moment through the",
        "automation protocol with every frame painted and shown at the frame rate, and while it",
        f"holds the moment for {w['seconds']:.0f} s the script reads its CPU time (`/proc/PID/stat`),",
        "the frames it showed (a preloaded counter of `SDL_RenderPresent`,",
        "`bench/window/present_count.c`) and its peak resident memory (`VmHWM`). The floor is",
        "`build/wombaloo_floor`: one opaque picture shown 60 times a second through SDL's software",
        f"renderer, measured in the same run. The sea scene's celebration is pinned to one core (core",
        f"{w['core']}, `taskset`), as on an old tablet. The first four moments are measured with the",
        "renderer the game picks by itself (auto) and with the GL renderer it used before",
        "(`--renderer gpu`); the other scenes, each when its first character has come and with",
        "every character placed and its celebration, and the tile puzzle at level 4 with the",
        "renderer it picks. The whole",
        "play-through is the long play of the peak-memory section below (every scene's silhouette",
        "puzzle to its celebration, its tile puzzle's first picture and its memory game's first",
        "board, and home again), played in the window at the frame rate; its CPU and frames are",
        "the means over all of it, scene changes and loads included.",
        "",
        window.table(w),
        "",
        "Again, with public tools only: `xvfb-run -s '-screen 0 1280x720x24' build/wombaloo --size",
        "1280x720` (add `--renderer gpu` for the GL path), then `top -p $(pidof wombaloo)` or two",
        "reads of fields 14 and 15 of `/proc/$(pidof wombaloo)/stat` a known time apart for the CPU,",
        "`grep VmHWM /proc/$(pidof wombaloo)/status` for the peak memory, and `--stats` for the",
        "frames shown; `taskset -c 1` in front pins it to one core.",
        "",
        *measured_with(w),
        *before_window(),
    ]


def measured_with(w):
    """The commands the figures came from: one bench/window.py run, or the runs merged into
    one (`runs`: a list of such runs, each with its own command, cores and date)."""
    runs = w.get("runs") or ([w] if "command" in w else [])
    if not runs:
        return []
    said = [f"`taskset -c {','.join(str(c) for c in r.get('cores', []))} {r['command']}` ({r['date']})"
            for r in runs]
    return ["Measured with " + " and ".join(said) + " (Xvfb and the game on those cores while other",
            "builds ran on the rest of the machine).", ""]


def kept_text(name):
    """A part of the section written by hand and kept as it is (bench/window/NAME)."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "window", name)
    return open(path).read().rstrip("\n").split("\n") + [""] if os.path.exists(path) else []


def before_window():
    """Where the memory goes (bench/window/memory.md), then the figures from before, kept as
    they were measured (bench/window/before.md)."""
    return kept_text("memory.md") + kept_text("before.md")


def replace_window_section(doc, win):
    """Rewrites only the "In a window" section of the generated part, from `win`."""
    text = open(doc).read()
    start = text.index("## In a window")
    end = min(i for i in (text.find("\n## ", start + 1), text.find(END, start)) if i >= 0)
    text = text[:start] + "\n".join(window_section(win)) + "\n" + text[end:].lstrip("\n")
    open(doc, "w").write(text)


def write(doc, m, b, start, cook_figures, play, win=None):
    frames, worst, calls = frames_section(b)
    loads, slowest = loads_section(b)
    lines = [
        BEGIN,
        "",
        "Regenerated by one command, `scripts/performance` (it builds the default preset's `build/`,",
        "runs the benchmarks, times start-up and the cook, plays every scene for the peak memory,",
        "and rewrites this part of the file; the sections after it are kept as they are).",
        "",
        f"Measured {m['date']} at commit {m['commit']} on {m['cpu']}, {m['cores']} cores, "
        f"{m['build']} build; load average {m['load']:.1f} at the end (other builds share the",
        "machine, so single figures can wander); one core per benchmark, 1280 x 720 screen.",
        "",
        "| figure | measured | aim |",
        "|---|---|---|",
        f"| busiest frame anywhere | {ms(worst[0])} ({worst[1]}) | under 0.5 ms |",
        f"| most draw calls in a frame | {int(calls[0])} ({calls[1]}) | under 60 |",
        f"| slowest cold figure load | {ms(slowest[0], 2)} (`{slowest[1]}`) | under 5 ms |"
        if slowest else "| slowest cold figure load | not measured | under 5 ms |",
        f"| start-up to the first frame | {ms(start[0], 0)} (median of {start[3]} launches) | |",
        f"| full cook | {cook_figures['full_wall']:.1f} s wall, {cook_figures['full_cpu']:.1f} s CPU | |",
        f"| cook with nothing changed | {cook_figures['quiet_wall']:.2f} s | |",
        f"| peak memory over the long play | {play['peak_kib'] / 1024:.0f} MiB | |",
        "",
        *frames,
        *painted_section(b),
        *window_section(win),
        *loads,
        "## Start-up",
        "",
        f"From launching `build/wombaloo --headless --automation --size 1280x720` to its answer to",
        f"the first command (the engine, the resources' first pictures and the opening scene's first",
        f"frame): median **{ms(start[0], 0)}** of {start[3]} launches (fastest {ms(start[1], 0)}, "
        f"slowest {ms(start[2], 0)}).",
        "",
        "## The cook",
        "",
        f"On a copy of `assets/` ({cook_figures['files']} output files: pictures, sprite sheets,",
        "figures, silhouettes, tile-puzzle pictures, MP3s, the font and the contact sheet), two cook",
        "threads, other builds running beside it:",
        "",
        "| run | wall time | CPU time |",
        "|---|---|---|",
        f"| full cook, into empty folders (median of {cook_figures['full_runs']}) | "
        f"{cook_figures['full_wall']:.1f} s | {cook_figures['full_cpu']:.1f} s |",
        f"| no change, on a copy of `build/resources` and `build/cook` (median of "
        f"{cook_figures['quiet_runs']}) | {cook_figures['quiet_wall']:.2f} s | "
        f"{cook_figures['quiet_cpu']:.2f} s |",
        "",
        "Commands: `build/tools/cook/wombaloo_cook --assets A --out R --work W --contact-sheet C",
        "--threads 2`, once into empty folders and once again. A no-change run reads and hashes every",
        "input and checks that every output exists; nothing is decoded or drawn. A job that failed",
        "keeps its missing stamp, so it (and only it) runs again on the next build.",
        "",
        "What keeps a full cook short: each figure's SVG is parsed once and all its parts are drawn",
        "from that one handle; no SVG filters or blur are used; the two worker threads take jobs",
        "from one queue; the contact sheet is drawn from the cooked files by a nearest-neighbour",
        "rasteriser.",
        "",
        "## Peak memory",
        "",
        "One game at 1280 x 720, driven through the automation protocol (`bench/automation.py`):",
        "the opening, then for each of the seven scenes the silhouette puzzle to its celebration,",
        "the tile puzzle's first picture, the memory game's first board, and home again "
        f"({play['game_ms'] / 60000:.1f} minutes of game time). Largest resident set (VmHWM): "
        f"**{play['peak_kib'] / 1024:.0f} MiB**; most live display objects seen: {play['objects']}.",
        "",
        END,
    ]
    text = open(doc).read() if os.path.exists(doc) else "# Performance\n\n"
    block = "\n".join(lines)
    if BEGIN in text and END in text:
        head, rest = text.split(BEGIN, 1)
        tail = rest.split(END, 1)[1]
        text = head + block + tail
    else:
        # First run: the generated part goes after the title; the rest stays below it.
        title, _, body = text.partition("\n")
        text = title + "\n\n" + block + "\n\n" + body.lstrip("\n")
    open(doc, "w").write(text)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--repetitions", type=int, default=5)
    ap.add_argument("--launches", type=int, default=9)
    ap.add_argument("--full-cooks", type=int, default=1)
    ap.add_argument("--quiet-cooks", type=int, default=5)
    ap.add_argument("--bench-json", help="use these benchmark results instead of running them")
    ap.add_argument("--window-seconds", type=float, default=8, help="how long each window moment is held")
    ap.add_argument("--core", type=int, default=1, help="the core the celebration is pinned to")
    ap.add_argument("--no-window", action="store_true", help="skip the measurements in a window")
    ap.add_argument("--window-only", action="store_true",
                    help="measure in a window only and rewrite only that section")
    ap.add_argument("--window-json", help="with --window-only: use this bench/window.py --json output")
    a = ap.parse_args()
    doc = os.path.join(a.source, "docs", "performance.md")
    if a.window_only:
        win = json.load(open(a.window_json)) if a.window_json else window.measure(
            a.build, a.window_seconds, a.core)
        replace_window_section(doc, win)
        log("wrote the window section of", doc)
        return

    if a.bench_json:
        b = {r["run_name"].split("/iterations:")[0].split("/min_time:")[0]: r
             for r in json.load(open(a.bench_json))["benchmarks"] if r.get("aggregate_name") == "median"}
    else:
        b = benchmarks(a.build, a.repetitions)
    log("timing start-up")
    s = startup(a.build, a.launches)
    start = (*s, a.launches)
    log("timing the cook")
    c = cook(a.build, a.source, a.full_cooks, a.quiet_cooks)
    log("playing every scene for the peak memory")
    play = long_play(a.build)
    win = None
    if not a.no_window:
        log("measuring whole frames in a window")
        win = window.measure(a.build, a.window_seconds, a.core)
    m = machine(a.build)
    write(doc, m, b, start, c, play, win)
    log("wrote", doc)


if __name__ == "__main__":
    main()
