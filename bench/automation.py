"""Drives build/wombaloo through its automation protocol (one JSON command per line on stdin,
one answer per line on stdout) and plays the game as a child would, finding everything on
screen through the display tree: the opening, a slot of the main menu, a silhouette puzzle,
the game menu, the tile puzzle and the memory game. Used by scripts/performance (peak memory
over a long play) and bench/screenshots.py."""

import json
import math
import os
import subprocess

FRAME_MS = 1000.0 / 60

# Where each placed character stands relative to its silhouette's centre (the scene tables).
OFFSETS = {
    1: {"estegosaurio": (10, 50), "triceratops": (10, 18), "trex": (10, 15),
        "pterodactilo": (5, 25), "diplodocus": (-20, 95)},
    2: {"cerdo": (-14, 0), "conejo": (25, 70), "gallina": (14, 22), "gato": (-10, 0),
        "oveja": (70, -6), "vaca": (10, 4), "espantapajaros": (17, 27)},
    3: {"astronauta": (-40, 70), "nave": (25, 24), "ovni": (0, 0), "saturno": (0, 0),
        "tierra": (0, 0)},
    4: {"cangrejo": (0, 20), "cofre": (10, 27), "delfin": (10, 20), "pulpo": (25, -10),
        "pez": (0, 0), "sirena": (-70, 40)},
    5: {"jaguar": (30, -10), "mono": (0, 30), "oso_hormiguero": (0, 0), "serpiente": (3, -58),
        "tucan": (40, 0)},
    6: {"escarabajo": (-50, 18), "hormiga": (-15, 15), "caracol": (25, 0), "abeja": (0, 30),
        "saltamontes": (14, 35)},
    7: {"buitre": (30, 0), "leon": (-8, 0), "cebra": (0, -18), "gacela": (6, 46),
        "elefante": (10, 15)},
}


class PlayError(RuntimeError):
    pass


def walk(node, parent=(1.0, 0.0, 0.0, 1.0, 0.0, 0.0)):
    """Every node of a tree answer; each gets "origin": its (x, y) after its parents' transforms."""
    a, b, c, d, tx, ty = parent
    x, y = node.get("x", 0), node.get("y", 0)
    node["origin"] = (a * x + c * y + tx, b * x + d * y + ty)
    r = math.radians(node.get("rotation", 0))
    sx, sy = node.get("xScale", 1), node.get("yScale", 1)
    la, lb, lc, ld = math.cos(r) * sx, math.sin(r) * sx, -math.sin(r) * sy, math.cos(r) * sy
    mine = (a * la + c * lb, b * la + d * lb, a * lc + c * ld, b * lc + d * ld,
            node["origin"][0], node["origin"][1])
    yield node, None, None
    for child in node.get("children", []):
        yield from walk(child, mine)


def centre(node):
    b = node["bounds"]
    return ((b[0] + b[2]) / 2, (b[1] + b[3]) / 2)


def props(node):
    return node.get("props", {})


class Game:
    def __init__(self, binary, resources=None, width=1280, height=720, seed=1, extra=(),
                 window=False, env=None, prefix=()):
        """`window`: a real window on $DISPLAY, every frame painted and shown at the frame
        rate; `env` adds to the environment; `prefix` goes before the command (taskset ...)."""
        args = [*prefix, binary, "--automation", "--seed", str(seed),
                "--size", f"{width}x{height}"]
        if not window:
            args.insert(len(prefix) + 1, "--headless")
        if resources:
            args += ["--resources", resources]
        args += list(extra)
        env = dict(os.environ, **(env or {}))
        env["SDL_AUDIODRIVER"] = "dummy"
        if window:
            env.pop("SDL_VIDEODRIVER", None)
        else:
            env["SDL_VIDEODRIVER"] = "dummy"
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, env=env, text=True, bufsize=1)
        self.now = 0.0

    def send(self, **command):
        self.proc.stdin.write(json.dumps(command) + "\n")
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        if not line:
            raise PlayError("the game has gone away")
        answer = json.loads(line)
        if not answer.get("ok"):
            raise PlayError(f"{command}: {answer.get('error')}")
        if "time" in answer:
            self.now = answer["time"]
        return answer

    def advance(self, ms):
        return self.send(cmd="advance", ms=ms)

    def touch(self, phase, x, y, id=1):
        return self.send(cmd="touch", phase=phase, x=x, y=y, id=id)

    def tap(self, p):
        self.touch("began", *p)
        self.advance(FRAME_MS)
        self.touch("ended", *p)

    def drag(self, a, b, steps=8):
        self.touch("began", *a)
        for i in range(1, steps + 1):
            self.advance(FRAME_MS)
            t = i / steps
            self.touch("moved", a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)
        self.advance(FRAME_MS)
        self.touch("ended", *b)

    def state(self):
        return self.send(cmd="state")

    def tree(self, scene=None):
        return self.send(cmd="tree", scene=scene)["root"] if scene else self.send(cmd="tree")["root"]

    def find(self, scene, match):
        return [n for n, _, _ in walk(self.tree(scene)) if match(n)]

    def screenshot(self, path):
        return self.send(cmd="screenshot", path=os.path.abspath(path))

    def peak_memory_kib(self):
        """The game's largest resident set so far (VmHWM)."""
        with open(f"/proc/{self.proc.pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return 0

    def quit(self):
        try:
            self.send(cmd="quit")
        except PlayError:
            pass
        return self.proc.wait(timeout=30)

    def until(self, done, limit_ms=20000, step_ms=FRAME_MS):
        end = self.now + limit_ms
        while self.now < end:
            if done():
                return True
            self.advance(step_ms)
        return done()

    def wait_scene(self, scene, limit_ms=20000):
        return self.until(lambda: (lambda s: s["scene"] == scene and not s["transition"])(
            self.state()), limit_ms)

    def wait_overlay(self, overlay, limit_ms=20000):
        """Until `overlay` is shown (None: until none is, its fade-out over too, since an
        overlay still fading out takes the touches meant for the scene under it)."""
        if overlay is None:
            return self.until(lambda: (lambda s: s["overlay"] is None and not s["transition"])(
                self.state()), limit_ms)
        return self.until(lambda: self.state()["overlay"] == overlay, limit_ms)

    # The road through the game.

    def opening_to_menu(self):
        if not self.wait_scene("intro", 16000):
            raise PlayError("the main menu never came")
        self.advance(1600)

    def choose_slot(self, slot):
        g = self.state()["globals"]
        left, right = g["LEFT"], g["RIGHT"]
        for _ in range(12):
            slots = self.find("intro", lambda n: n["type"] == "group" and "id" in props(n))
            wanted = [s for s in slots if props(s)["id"] == slot]
            if not wanted:
                raise PlayError(f"no slot {slot}")
            at = wanted[0]["origin"]
            if left + 150 < at[0] < right - 150:
                self.tap(at)
                if not self.wait_scene(f"puzzle{slot}", 3000):
                    raise PlayError(f"slot {slot} did not open")
                return
            shift = max(-(right - left) / 2, min((right - left) / 2, (left + right) / 2 - at[0]))
            handle = None
            for s in slots:
                c = s["origin"]
                if left + 60 < c[0] < right - 60 and left + 20 < c[0] + shift < right - 20:
                    handle = c
                    break
            if handle is None:
                raise PlayError("no slot to drag the row by")
            self.drag(handle, (handle[0] + shift, handle[1]), 12)
            self.advance(1500)
        raise PlayError(f"slot {slot} never came on screen")

    def grab(self, view, match):
        """Puts a finger on the node where the game takes it as held; the finger stays down."""
        found = self.find(view, match)
        if not found:
            return None
        b = found[0]["bounds"]
        mid = centre(found[0])
        tries = [(b[0] + (b[2] - b[0]) * (0.1 + 0.8 * i / 8), b[1] + (b[3] - b[1]) * (0.1 + 0.8 * j / 8))
                 for i in range(9) for j in range(9)]
        tries.sort(key=lambda p: math.hypot(p[0] - mid[0], p[1] - mid[1]))
        for p in tries:
            self.touch("began", *p)
            now = self.find(view, match)
            if now and props(now[0]).get("isFocus"):
                return p
            self.touch("cancelled", *p)
        return None

    def place_waiting_figure(self, scene):
        view = f"puzzle{scene}"
        waiting = lambda n: "name" in props(n) and props(n).get("colocada") is False
        if not self.until(lambda: bool(self.find(view, waiting)), 5000, 100):
            raise PlayError(f"{view}: no figure arrived")
        self.advance(900)
        tree = self.tree(view)
        figure = [n for n, _, _ in walk(tree) if waiting(n)][0]
        name = props(figure)["name"]
        silhouette = [n for n, _, _ in walk(tree) if n.get("file") == f"escena{scene}/{name}.png"]
        if not silhouette:
            raise PlayError(f"{view}: no silhouette of {name}")
        cx, cy = centre(silhouette[0])
        dx, dy = OFFSETS[scene][name]
        target = (cx + dx, cy + dy)
        me = lambda n: props(n).get("name") == name and "colocada" in props(n)
        hold = self.grab(view, me)
        if hold is None:
            raise PlayError(f"{view}: {name} cannot be picked up")
        at = self.find(view, me)[0]["origin"]
        to = (hold[0] + target[0] - at[0], hold[1] + target[1] - at[1])
        for i in range(1, 11):
            self.advance(FRAME_MS)
            t = i / 10
            self.touch("moved", hold[0] + (to[0] - hold[0]) * t, hold[1] + (to[1] - hold[1]) * t)
        self.advance(FRAME_MS)
        self.touch("ended", *to)
        return name

    def place_figures(self, scene, count=None):
        n = len(OFFSETS[scene]) if count is None else count
        for _ in range(n):
            self.place_waiting_figure(scene)

    def play_silhouettes(self, scene):
        self.place_figures(scene)
        if not self.until(lambda: self.state()["overlay"] == "celebration", 6000):
            raise PlayError(f"puzzle{scene}: no celebration")
        if not self.wait_overlay(None, 8000):
            raise PlayError(f"puzzle{scene}: the celebration never closed")

    def tap_button(self, view, file):
        found = self.find(view, lambda n: n["type"] == "button" and n.get("file") == file)
        if not found:
            raise PlayError(f"{view} shows no button {file}")
        self.tap(centre(found[0]))

    def choose_level(self, level):
        if not self.wait_scene("mosaicos", 3000) or not self.wait_overlay("seleclevel", 2000):
            raise PlayError("no level selector")
        # A child taps what it sees: the selector once its fade-in is over (at its first frame
        # it is still clear and takes no touch).
        self.until(lambda: not self.state()["transition"], 1000)
        found = self.find("overlay", lambda n: n["type"] == "button" and props(n).get("id") == level)
        if not found:
            raise PlayError(f"no level {level}")
        self.tap(centre(found[0]))
        self.wait_overlay(None, 1000)

    def tiles(self):
        return self.find("mosaicos", lambda n: "idn" in props(n))

    def wait_tiles_in_play(self):
        if not self.until(lambda: bool(self.tiles()), 20000, 100):
            raise PlayError("no tiles came")
        self.advance(2000)

    def tile_moves(self, limit=None):
        """Drops tiles onto their home cells, `limit` of them (all when None)."""
        board = (120, 110)
        moves = 0
        while limit is None or moves < limit:
            tiles = self.tiles()
            if not tiles:
                return
            b = tiles[0]["bounds"]
            w, h = b[2] - b[0], b[3] - b[1]
            columns = round(720 / w)
            away = None
            for t in tiles:
                k = int(props(t)["idn"])
                cell = (board[0] + 720 / columns * ((k - 1) % columns), board[1] + h * ((k - 1) // columns))
                if math.hypot(t["origin"][0] - cell[0], t["origin"][1] - cell[1]) >= 2:
                    away, home = t, cell
                    break
            if away is None:
                self.advance(500)
                return
            o = away["origin"]
            self.drag((o[0] + w / 2, o[1] + h / 2), (home[0] + w / 2, home[1] + h / 2), 10)
            self.advance(600)
            moves += 1
            if moves > 80:
                raise PlayError("the tiles would not go home")

    def solve_picture(self):
        self.wait_tiles_in_play()
        self.tile_moves()
        if not self.until(lambda: self.state()["overlay"] == "celebration", 1000):
            raise PlayError("no celebration for the picture")

    def memory_cards(self):
        back = lambda n: ("id" in props(n) and "figura" not in props(n) and n["type"] != "button")
        return {int(props(n)["id"]): centre(n) for n in self.find("parejas", back)}

    def play_memory_board(self, pairs=None):
        """Turns the board's cards, known pairs first; stops after `pairs` matches if given."""
        if not self.wait_scene("parejas", 3000):
            raise PlayError("no memory game")
        if not self.until(lambda: bool(self.memory_cards()), 3000, 100):
            raise PlayError("no cards were dealt")
        self.advance(1500)
        cards = self.memory_cards()
        faces = {int(props(n)["id"]): props(n)["figura"]
                 for n in self.find("parejas", lambda n: "figura" in props(n))}
        order = sorted(cards)
        done = set()
        matched = 0
        for a in order:
            if a in done:
                continue
            b = next(k for k in order if k != a and k not in done and faces[k] == faces[a])
            for k in (a, b):
                self.tap(cards[k])
                self.advance(400)
            done |= {a, b}
            matched += 1
            if pairs is not None and matched >= pairs:
                return done
        self.advance(800)
        return done
