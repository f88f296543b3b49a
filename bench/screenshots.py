#!/usr/bin/python3
"""Makes the README's pictures of the game (docs/screenshots/*.png, 1280 x 720) by playing it
through the automation protocol: the main menu, each themed scene with a character placed, the
game menu, the tile puzzle in play, the memory game and the celebration.

    /usr/bin/python3 bench/screenshots.py [--build build] [--out docs/screenshots]
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import automation  # noqa: E402

NAMES = {1: "dinosaurs", 2: "farm", 3: "space", 4: "sea", 5: "jungle", 6: "insects", 7: "savanna"}


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(here, "build"))
    ap.add_argument("--out", default=os.path.join(here, "docs", "screenshots"))
    ap.add_argument("--seed", type=int, default=4)
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    binary = os.path.join(a.build, "wombaloo")

    def shot(game, name):
        path = os.path.join(a.out, name + ".png")
        game.screenshot(path)
        print("screenshots:", path, file=sys.stderr)

    # The opening's title, the main menu, and every themed scene with a character placed.
    game = automation.Game(binary, seed=a.seed, extra=("--screenshots", a.out))
    game.advance(6500)
    shot(game, "01-title")
    game.opening_to_menu()
    game.advance(3000)  # the name has spelled itself out
    shot(game, "02-main-menu")
    for scene in range(1, 8):
        game.choose_slot(scene)
        game.place_figures(scene, 2)
        game.advance(1200)  # the silhouette has faded and the stars have flown
        shot(game, f"{scene + 2:02d}-{NAMES[scene]}")
        game.tap_button(f"puzzle{scene}", "bhome.png")
        game.wait_scene("intro", 2000)
        game.advance(1600)
    game.quit()

    # The savanna played to its celebration, then the game menu, the tile puzzle in play and
    # the memory game.
    game = automation.Game(binary, seed=a.seed + 1, extra=("--screenshots", a.out))
    game.opening_to_menu()
    game.choose_slot(7)
    game.place_figures(7)
    game.wait_overlay("celebration", 6000)
    game.advance(3500)
    shot(game, "10-celebration")
    game.wait_overlay(None, 8000)
    game.tap_button("puzzle7", "images/bpuzzle.png")
    game.wait_scene("menujuego", 2000)
    game.advance(1500)
    shot(game, "11-game-menu")
    game.tap_button("menujuego", "images/bpuzzles.png")
    game.choose_level(3)
    game.wait_tiles_in_play()
    game.tile_moves(4)
    shot(game, "12-tile-puzzle")
    game.send(cmd="key", name="back", phase="down")
    game.send(cmd="key", name="back", phase="up")
    game.wait_scene("intro", 2000)
    game.advance(1600)
    game.choose_slot(7)
    game.tap_button("puzzle7", "images/bpuzzle.png")
    game.wait_scene("menujuego", 2000)
    game.tap_button("menujuego", "images/bmemoria.png")
    turned = game.play_memory_board(pairs=1)
    cards = game.memory_cards()
    game.tap(cards[max(set(cards) - turned)])
    game.advance(600)
    shot(game, "13-memory-game")
    game.quit()


if __name__ == "__main__":
    main()
