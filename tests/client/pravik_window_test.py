#!/usr/bin/env python3
"""A player walks three tiles east in pravik's map window, by the arrow key, on a virtual X display; the frame that
pravik saves as it leaves shows the player's icon three tiles further on, beside a mark on the floor:
pravik_window_test.py PROGRAM_FOLDER"""

import ctypes
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from PIL import Image

sys.path.insert(0, str(Path(__file__).parent))
from pravik_test import Pravik, host  # noqa: E402

FLOOR = (40, 160, 60, 255)
MARK = (30, 60, 220, 255)
PLAYER = (220, 30, 30, 255)
TILE = 32

WORLD = """#include "map.qxm"
/turf
\ticon = 'floor.png'
/turf/mark
\ticon = 'mark.png'
/mob
\ticon = 'player.png'
/world
\tview = 3
/mob/Login()
\tloc = locate(4, 6, 1)
\tsrc << "in at [x]"
/mob/Move()
\t. = ..()
\tsrc << "now at [x]"
"""


def world_files(folder):
    # The mark stands at (8, 6): rows are written from the top one, y = 12, down.
    rows = ["a" * 14 for _ in range(12)]
    rows[12 - 6] = "a" * 7 + "b" + "a" * 6
    text = "\n".join(rows)
    Path(folder, "map.qxm").write_text(f'"a" = (/turf,/area)\n"b" = (/turf/mark,/area)\n\n(1,1,1) = {{"\n{text}\n"}}\n')
    Image.new("RGBA", (TILE, TILE), FLOOR).save(Path(folder, "floor.png"))
    Image.new("RGBA", (TILE, TILE), PLAYER).save(Path(folder, "player.png"))
    Image.new("RGBA", (TILE, TILE), MARK).save(Path(folder, "mark.png"))


class Keyboard:
    """Presses keys on an X display through its test extension, over whatever window lies under the pointer."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(display.encode())
        assert self.display, f"no X display {display}"

    def point_at(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.x11.XFlush(self.display)

    def press(self, keysym):
        code = self.x11.XKeysymToKeycode(self.display, keysym)
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x11.XFlush(self.display)


XK_RIGHT = 0xFF53


def start_display(folder):
    for number in range(90 + os.getpid() % 50, 200):
        if Path(f"/tmp/.X{number}-lock").exists():
            continue
        server = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "640x480x24", "-nolisten", "tcp"],
                                  stdout=subprocess.DEVNULL, stderr=open(Path(folder, "xvfb.log"), "w"))
        for _ in range(50):
            if Path(f"/tmp/.X11-unix/X{number}").exists():
                return server, f":{number}"
            if server.poll() is not None:
                break
            time.sleep(0.1)
        server.kill()
    raise AssertionError("no free X display")


def colour_at(image, tile_x, tile_y):
    return image.getpixel((tile_x * TILE + TILE // 2, tile_y * TILE + TILE // 2))


def main(programs):
    if not shutil.which("Xvfb"):
        print("Xvfb is not installed")
        return 1
    with tempfile.TemporaryDirectory() as folder:
        home = os.environ | {"HOME": folder, "XDG_CONFIG_HOME": f"{folder}/config", "XDG_DATA_HOME": f"{folder}/data"}
        world_files(folder)
        server, port = host(programs, folder, WORLD)
        display, name = start_display(folder)
        frame = Path(folder, "frame.png")
        try:
            keyboard = Keyboard(name)
            player = Pravik(programs, home | {"DISPLAY": name, "SDL_RENDER_DRIVER": "software"}, "--save-frame",
                            str(frame), f"orvak://127.0.0.1:{port}")
            player.read("in at 4")
            keyboard.point_at(TILE * 3 + 5, TILE * 3 + 5)
            for step in range(5, 8):
                time.sleep(0.3)
                keyboard.press(XK_RIGHT)
                player.read(f"now at {step}")
            time.sleep(1)
            player.quit()
        finally:
            display.kill()
            server.kill()
        image = Image.open(frame).convert("RGBA")
        # A view of 7 by 7 tiles with a margin of one all round: the view's centre is tile (4, 4) of the frame.
        assert image.size == (9 * TILE, 9 * TILE), image.size
        assert colour_at(image, 4, 4) == PLAYER, colour_at(image, 4, 4)
        assert colour_at(image, 3, 4) == FLOOR, colour_at(image, 3, 4)
        # The mark, four tiles east of where the player began, is now the next tile on.
        assert colour_at(image, 5, 4) == MARK, colour_at(image, 5, 4)
        assert colour_at(image, 6, 4) == FLOOR, colour_at(image, 6, 4)
        print("The saved frame shows the player three tiles on, beside the mark")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
