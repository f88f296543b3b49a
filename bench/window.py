#!/usr/bin/python3
"""Whole frames in a real window, measured from outside the process as a user's machine would
see them: the game runs in an X server with no GPU (Xvfb), is played through its automation
protocol with every frame painted and shown at the frame rate, and while it holds a moment
this script reads the CPU it used (/proc/PID/stat), the frames it showed (a preloaded counter
of SDL_RenderPresent, bench/window/present_count.c) and its peak resident memory (VmHWM).
Beside it, in the same run, the floor: one opaque picture shown at 60 frames a second through
SDL's software renderer (bench/window/floor.cpp).

    bench/window.py --build build [--seconds 8] [--core 1] [--json out.json]

Needs Xvfb (package xvfb) and a built game, wombaloo_floor and libwombaloo_present_count.so."""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import automation  # noqa: E402

WIDTH, HEIGHT = 1280, 720


def log(*args):
    print("window:", *args, file=sys.stderr, flush=True)


class Display:
    """An Xvfb server of its own, on the first free display number from 90."""

    def __enter__(self):
        for n in range(90, 140):
            if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
                break
        self.name = f":{n}"
        self.proc = subprocess.Popen(["Xvfb", self.name, "-screen", "0", f"{WIDTH}x{HEIGHT}x24",
                                      "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                break
            time.sleep(0.05)
        return self

    def __exit__(self, *exc):
        self.proc.terminate()
        self.proc.wait(timeout=10)


class Meter:
    """CPU, frames shown and peak memory of one process, read from outside it."""

    def __init__(self, pid, count_file):
        self.pid, self.count_file = pid, count_file
        self.ticks = os.sysconf("SC_CLK_TCK")

    def cpu_seconds(self):
        with open(f"/proc/{self.pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / self.ticks  # utime + stime

    def shown(self):
        with open(self.count_file, "rb") as f:
            data = f.read(8)
        return int.from_bytes(data, "little") if len(data) == 8 else 0

    def peak_mib(self):
        with open(f"/proc/{self.pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
        return 0.0

    def start(self):
        self.t0, self.c0, self.f0 = time.monotonic(), self.cpu_seconds(), self.shown()

    def stop(self):
        wall = time.monotonic() - self.t0
        return {"cpu_percent": 100 * (self.cpu_seconds() - self.c0) / wall,
                "fps": (self.shown() - self.f0) / wall, "peak_mib": self.peak_mib(),
                "seconds": wall}


def preload_env(build, count_file, display):
    return {"DISPLAY": display, "WOMBALOO_PRESENT_COUNT": count_file,
            "LD_PRELOAD": os.path.join(build, "libwombaloo_present_count.so")}


def floor(build, display, seconds, prefix=()):
    with tempfile.NamedTemporaryFile() as count:
        env = dict(os.environ, **preload_env(build, count.name, display))
        env.pop("SDL_VIDEODRIVER", None)
        proc = subprocess.Popen([*prefix, os.path.join(build, "wombaloo_floor"), f"{WIDTH}x{HEIGHT}"],
                                env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(1.0)
            meter = Meter(proc.pid, count.name)
            meter.start()
            time.sleep(seconds)
            return meter.stop()
        finally:
            proc.terminate()
            proc.wait(timeout=10)


def game_moment(build, display, seconds, reach, extra=(), prefix=()):
    """Starts the game in a window, plays it to a moment with `reach(game)`, then measures
    while the game holds that moment for `seconds`."""
    with tempfile.NamedTemporaryFile() as count:
        game = automation.Game(os.path.join(build, "wombaloo"), width=WIDTH, height=HEIGHT,
                               seed=3, extra=extra, window=True, prefix=prefix,
                               env=preload_env(build, count.name, display))
        try:
            reach(game)
            meter = Meter(game.proc.pid, count.name)
            meter.start()
            game.advance(seconds * 1000)
            return meter.stop()
        finally:
            game.quit()


def main_menu(game):
    game.opening_to_menu()


def themed_scene(scene):
    def reach(game):
        game.opening_to_menu()
        game.choose_slot(scene)
        game.advance(2500)  # the first character has come
    return reach


def celebration(scene):
    def reach(game):
        game.opening_to_menu()
        game.choose_slot(scene)
        game.place_figures(scene)
        if not game.until(lambda: game.state()["overlay"] == "celebration", 6000):
            raise automation.PlayError(f"puzzle{scene}: no celebration")
        game.advance(300)  # balloons, sparkles and confetti under way
    return reach


def to_game_menu(game, scene):
    """From the opening to the game menu of the themed scene `scene`."""
    game.opening_to_menu()
    game.choose_slot(scene)
    game.tap_button(f"puzzle{scene}", "images/bpuzzle.png")
    game.wait_scene("menujuego", 2000)


def memory_game(scene):
    def reach(game):
        to_game_menu(game, scene)
        game.tap_button("menujuego", "images/bmemoria.png")
        game.wait_scene("parejas", 3000)
        game.until(lambda: bool(game.memory_cards()), 3000, 100)
        game.advance(1500)
    return reach


def play_through(build, display, extra=()):
    """The long play of every scene (bench/report.py) in a window, measured from its launch to
    its end: peak resident memory, mean CPU and frames shown."""
    import report  # noqa: E402  (beside this script, on the path set at the top)

    with tempfile.NamedTemporaryFile() as count:
        env = preload_env(build, count.name, display)
        result = report.long_play(build, window=True, env=env, extra=extra,
                                  meter=lambda pid: Meter(pid, count.name))
        return {"moment": "whole play-through", "renderer": "auto", **result.pop("meter"),
                **result}


def tile_puzzle(scene, level):
    def reach(game):
        to_game_menu(game, scene)
        game.tap_button("menujuego", "images/bpuzzles.png")
        game.choose_level(level)
        game.wait_tiles_in_play()
        game.tile_moves(2)
    return reach


def moments(pin):
    """(name, how to reach it, command prefix, renderers): the table's moments in order; the
    first four are also measured on the GL renderer the game used before it chose."""
    both, auto = ("gpu", "auto"), ("auto",)
    return [("main menu", main_menu, (), both),
            ("sea scene, first character", themed_scene(4), (), both),
            ("sea scene, all placed, celebration (one core)", celebration(4), pin, both),
            ("memory game", memory_game(4), (), both),
            *[(f"{name} scene, first character", themed_scene(n), (), auto)
              for n, name in enumerate(THEMES, 1) if n != 4],
            *[(f"{name} scene, all placed, celebration", celebration(n), (), auto)
              for n, name in enumerate(THEMES, 1) if n != 4],
            ("tile puzzle, level 4", tile_puzzle(4, 4), (), auto)]


THEMES = ["dinosaur", "farm", "space", "sea", "jungle", "insect", "savanna"]


def measure(build, seconds=8, core=None, whole_play=True, only=None):
    """Every figure of the "In a window" table, in one run; `only`: just the moments whose
    name holds that text (and the floor)."""
    if not shutil.which("Xvfb"):
        raise RuntimeError("Xvfb is needed (Debian package xvfb)")
    pin = ("taskset", "-c", str(core)) if core is not None else ()
    out = {"seconds": seconds, "core": core}
    with Display() as d:
        log("the floor")
        out["floor"] = floor(build, d.name, seconds)
        out["floor_pinned"] = floor(build, d.name, seconds, prefix=pin) if pin else out["floor"]
        out["moments"] = []
        for name, reach, prefix, renderers in moments(pin):
            if only and only not in name:
                continue
            for renderer in renderers:
                log(name, "with --renderer", renderer)
                r = game_moment(build, d.name, seconds, reach, ("--renderer", renderer), prefix)
                out["moments"].append({"moment": name, "renderer": renderer, **r})
        if whole_play and (not only or only in "whole play-through"):
            log("a whole play-through (about eight minutes of play at the frame rate)")
            out["play"] = play_through(build, d.name)
    return out


def table(m):
    f, fp = m["floor"], m["floor_pinned"]
    rows = ["| moment | renderer | CPU of one core | × floor | frames shown | peak RSS |",
            "|---|---|---|---|---|---|",
            f"| the floor: one opaque {WIDTH}x{HEIGHT} picture | software | {f['cpu_percent']:.1f} % "
            f"| 1 | {f['fps']:.0f} fps | {f['peak_mib']:.0f} MiB |"]
    for r in m["moments"]:
        base = fp if "one core" in r["moment"] else f
        ratio = r["cpu_percent"] / max(base["cpu_percent"], 0.1)
        label = "GL (llvmpipe here)" if r["renderer"] == "gpu" else "auto (the game's choice)"
        rows.append(f"| {r['moment']} | {label} | {r['cpu_percent']:.1f} % | {ratio:.1f} "
                    f"| {r['fps']:.0f} fps | {r['peak_mib']:.0f} MiB |")
    if "play" in m:
        p = m["play"]
        ratio = p["cpu_percent"] / max(f["cpu_percent"], 0.1)
        rows.append(f"| whole play-through: every scene, its tile puzzle and memory game, with the "
                    f"celebrations ({p['seconds'] / 60:.1f} min) | auto (the game's choice) "
                    f"| {p['cpu_percent']:.1f} % (mean) | {ratio:.1f} | {p['fps']:.0f} fps (mean) "
                    f"| {p['peak_mib']:.0f} MiB |")
    return "\n".join(rows)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--seconds", type=float, default=8)
    ap.add_argument("--core", type=int, default=1, help="the core the celebration is pinned to")
    ap.add_argument("--no-play", action="store_true", help="skip the whole play-through")
    ap.add_argument("--only", help="measure only the moments whose name holds this text")
    ap.add_argument("--json")
    a = ap.parse_args()
    m = measure(a.build, a.seconds, a.core, not a.no_play, a.only)
    m["command"] = " ".join(["bench/window.py", *sys.argv[1:]])
    m["cores"] = sorted(os.sched_getaffinity(0))
    m["date"] = time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())
    if a.json:
        json.dump(m, open(a.json, "w"), indent=1)
    print(table(m))


if __name__ == "__main__":
    main()
