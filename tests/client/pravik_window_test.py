#!/usr/bin/env python3
"""A player walks three tiles east in pravik's map window, by the arrow key, on a virtual X display, with a screen
object in the view's lower left corner. The world's administrator dumps the display list with the debug prompt's
"profile mapicons", which jq checks, and pravik saves the last frame that it drew as it leaves, whose pixels show at
each tile the icon that the dump names there. In a world that pravik hosts, the world asks for pictures of objects
and shows them on the map, and shifts the view by the client's pixel offset, as the saved frame has them. A second
screen object is anchored to the view's top right corner by fractions, which pravik resolves, and a third fills a
secondary map control, which pravik draws right of the map. The keys of a real-time game reach the macros of its
client script, pressed in the window with xdotool: pravik_window_test.py PROGRAM_FOLDER"""

import ctypes
import json
import os
import shutil
import subprocess
import sys
import tempfile
import struct
import time
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
from pravik_test import Pravik, host, player_home  # noqa: E402

FLOOR = (40, 160, 60, 255)
MARK = (30, 60, 220, 255)
PLAYER = (220, 30, 30, 255)
HUD = (240, 200, 20, 255)
GEM = (200, 40, 200, 255)
BAG = (120, 80, 40, 255)
GLASS = (255, 255, 255, 255)
LAMP = (0, 0, 255, 255)
TILE = 32

# The map, the player and a screen object, drawn from the pictures that `world_files` writes.
WORLD_HEAD = """#include "map.qxm"
/turf
\ticon = 'floor.png'
/turf/mark
\ticon = 'mark.png'
/mob
\ticon = 'player.png'
/obj/hud
\ticon = 'hud.png'
"""

WORLD = WORLD_HEAD + """\tscreen_loc = "1,1"
/obj/gem
\ticon = 'gem.png'
\tscreen_loc = "RIGHT,TOP"
/obj/bag
\ticon = 'bag.png'
\tscreen_loc = "inventory:1,1"
\tClick(location, control)
\t\tusr << "clicked [src] in [control]"
/obj/lamp
\tappearance_flags = KEEP_TOGETHER
\tcolor = "#0000ff"
\tNew()
\t\t..()
\t\toverlays += 'glass.png'
\tClick(location, control, params)
\t\tusr << "clicked [src] at [params2list(params)["screen-loc"]]"
/obj/shine
\ticon = 'glass.png'
\trender_target = "*glow"
/obj/flare
\ticon = 'glass.png'
\trender_target = "*flash"
/obj/mirror
\trender_source = "*flash"
/obj/ruby
\ticon = 'gem.png'
/obj/picture
/mob/verb/snap()
\tvar/obj/ruby/ruby = new(locate(x - 1, y, 1))
\tvar/picture = client.RenderIcon(ruby)
\tdel(ruby)
\tvar/obj/picture/shown = new(locate(x, y + 1, 1))
\tshown.icon = picture
\tsrc << "snapped [picture ? "a picture" : "nothing"]"
/mob/verb/portrait()
\tvar/obj/lamp/lamp = new(locate(x - 1, y - 1, 1))
\tvar/picture = client.RenderIcon(lamp)
\tdel(lamp)
\tvar/obj/picture/shown = new(locate(x + 1, y, 1))
\tshown.icon = picture
\tsrc << "portrayed [picture ? "the lamp" : "nothing"]"
/mob/verb/shift()
\tclient.pixel_x = 16
\tsrc << "shifted by [client.pixel_x]"
/world
\tview = 3
/mob/Login()
\tloc = locate(4, 6, 1)
\tnew /obj/lamp(locate(6, 8, 1))
\tnew /obj/shine(locate(8, 4, 1))
\tnew /obj/flare(locate(9, 8, 1))
\tnew /obj/mirror(locate(10, 8, 1))
\tclient.screen += new /obj/hud
\tclient.screen += new /obj/gem
\tclient.screen += new /obj/bag
\tsrc << "in at [x] as [ckey]."
/mob/Move()
\t. = ..()
\tsrc << "now at [x]"
"""


def write_png(path, colour, size=TILE):
    """A square of one colour, a tile unless told."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(colour) * size for _ in range(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) +
                           chunk(b"IEND", b""))


def read_png(path):
    """The width, the height and the rows of RGBA pixels of a file of 8-bit colours or of a palette."""
    data = Path(path).read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", data[:16]
    chunks, at = {}, 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunks[kind] = chunks.get(kind, b"") + data[at + 8:at + 8 + length]
        at += length + 12
    width, height, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    channels = {2: 3, 3: 1, 6: 4}[colour]
    assert colour == 3 or depth == 8, (depth, colour)
    step = max(1, channels * depth // 8)  # the bytes of a pixel, as the filters count them
    stride = (width * channels * depth + 7) // 8
    raw = zlib.decompress(chunks[b"IDAT"])
    palette = chunks.get(b"PLTE", b"")
    alphas = chunks.get(b"tRNS", b"")
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up, corner = previous[i], previous[i - step] if i >= step else 0
            guess = left + up - corner
            nearest = min((abs(guess - left), 0, left), (abs(guess - up), 1, up), (abs(guess - corner), 2, corner))[2]
            line[i] = (line[i] + (0, left, up, (left + up) // 2, nearest)[kind]) & 0xFF
        previous = line
        if colour == 3:
            indexes = [line[x * depth // 8] >> (8 - depth - x * depth % 8) & (1 << depth) - 1 for x in range(width)]
            rows.append([tuple(palette[i * 3:i * 3 + 3]) + ((alphas[i] if i < len(alphas) else 255),)
                         for i in indexes])
        else:
            rows.append([tuple(line[x:x + 3]) + ((line[x + 3],) if channels == 4 else (255,))
                         for x in range(0, stride, channels)])
    return width, height, rows


def world_files(folder):
    # The mark stands at (8, 6): rows are written from the top one, y = 12, down.
    rows = ["a" * 14 for _ in range(12)]
    rows[12 - 6] = "a" * 7 + "b" + "a" * 6
    text = "\n".join(rows)
    Path(folder, "map.qxm").write_text(f'"a" = (/turf,/area)\n"b" = (/turf/mark,/area)\n\n(1,1,1) = {{"\n{text}\n"}}\n')
    write_png(Path(folder, "floor.png"), FLOOR)
    write_png(Path(folder, "player.png"), PLAYER)
    write_png(Path(folder, "mark.png"), MARK)
    write_png(Path(folder, "hud.png"), HUD)
    write_png(Path(folder, "gem.png"), GEM)
    write_png(Path(folder, "bag.png"), BAG)
    write_png(Path(folder, "glass.png"), GLASS)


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
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(display.encode())
        assert self.display, f"no X display {display}"

    def window_origin(self):
        """The top left corner of the one window shown on the display."""
        class Attributes(ctypes.Structure):
            _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                        ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                        ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                        ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                        ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                        ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                        ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                        ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                        ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                        ctypes.POINTER(ctypes.c_uint)]
        self.x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(Attributes)]
        root, parent, count = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_uint()
        children = ctypes.POINTER(ctypes.c_ulong)()
        self.x11.XQueryTree(self.display, self.x11.XDefaultRootWindow(self.display), ctypes.byref(root),
                            ctypes.byref(parent), ctypes.byref(children), ctypes.byref(count))
        for i in range(count.value):
            attributes = Attributes()
            self.x11.XGetWindowAttributes(self.display, children[i], ctypes.byref(attributes))
            if attributes.map_state == 2:  # viewable
                return attributes.x, attributes.y
        raise AssertionError("no window is shown")

    def click(self, x, y):
        self.point_at(x, y)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 0, 0)
        self.x11.XFlush(self.display)

    def point_at(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.x11.XFlush(self.display)

    def press(self, keysym):
        code = self.x11.XKeysymToKeycode(self.display, keysym)
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x11.XFlush(self.display)


XK_RIGHT = 0xFF53


def display_in_use(number):
    """Whether a live X server holds the display; a lock that a killed server left behind does not count, as the
    next server on that display clears it."""
    try:
        pid = int(Path(f"/tmp/.X{number}-lock").read_text().strip())
    except (OSError, ValueError):
        return Path(f"/tmp/.X{number}-lock").exists()
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def stop_display(server):
    """Stops the X server so that it removes its lock."""
    server.terminate()
    try:
        server.wait(timeout=5)
    except subprocess.TimeoutExpired:
        server.kill()


def start_display(folder):
    for number in range(90 + os.getpid() % 50, 200):
        if display_in_use(number):
            continue
        server = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "640x480x24", "-nolisten", "tcp"],
                                  stdout=subprocess.DEVNULL, stderr=open(Path(folder, "xvfb.log"), "w"))
        for _ in range(50):
            # Ready once its own lock and socket are there, not those that a killed server left.
            lock = Path(f"/tmp/.X{number}-lock")
            socket = Path(f"/tmp/.X11-unix/X{number}")
            if socket.exists() and lock.exists() and lock.read_text().strip() == str(server.pid):
                return server, f":{number}"
            if server.poll() is not None:
                break
            time.sleep(0.1)
        server.kill()
    raise AssertionError("no free X display")


# What the dump must show: the player's mob at the view's centre, each turf on a whole tile of the image, and the
# entries in a total order, by plane, subplane and layer and then, where those tie, in the order the objects were
# expanded, which their instance numbers follow.
JQ_CHECKS = {
    "the player's mob stands at the view's centre": """
        (.pixels.width / .tiles.width) as $w | (.pixels.height / .tiles.height) as $h
        | .tile_clip as $clip
        | [.icons[] | select(.id // "" | startswith("[0x3"))]
        | length == 1 and .[0].x == ($clip.left + (($clip.right - $clip.left) / 2 | floor)) * $w
          and .[0].y == ($clip.top + (($clip.bottom - $clip.top) / 2 | floor)) * $h""",
    "each turf's x and y fit its tile": """
        (.pixels.width / .tiles.width) as $w | (.pixels.height / .tiles.height) as $h | .pixels as $size
        | [.icons[] | select(has("id") and .id == null)]
        | length > 0 and all(.x % $w == 0 and .y % $h == 0 and .x >= 0 and .y >= 0
                             and .x + .width <= $size.width and .y + .height <= $size.height)""",
    "the order is total": """
        [.icons[] | [.plane, (.subplane // 0), .layer, .instance]] | . == sort
        and ([range(1; length) as $i | select(.[$i - 1] == .[$i])] | length == 0)""",
}


def check_dump(path):
    for claim, program in JQ_CHECKS.items():
        answer = subprocess.run(["jq", "-e", program, str(path)], capture_output=True, text=True)
        assert answer.returncode == 0 and answer.stdout.strip() == "true", (claim, answer.stdout, answer.stderr)
    return json.loads(Path(path).read_text())


def anchored(entry, size):
    """Where a screen object anchored by fractions of the view is drawn: that fraction of the room that the view
    leaves beside it, from the left and from the bottom."""
    x, y = entry["x"], entry["y"]
    edge = entry.get("screen_edge", "")
    if edge in ("horizontal", "both"):
        x += round(entry["screen_x_percent"] / 100 * (size["width"] - entry["relative_width"]))
    if edge in ("vertical", "both"):
        y += round((1 - entry["screen_y_percent"] / 100) * (size["height"] - entry["relative_height"]))
    return x, y


def check_frame(frame, dump):
    """Each tile's middle pixel has the colour of the last entry drawn over it, as the dump names them; the secondary
    map control of one tile stands right of the map, at its top."""
    # The lamp has no icon and keeps its overlay of white glass together with it, in its colour; the shine is a
    # target that nothing shows, and so draws nothing where it stands, and the flare, a target that the mirror shows,
    # is not drawn in its own place either.
    colours = {"turf": FLOOR, "mark": MARK, "hud": HUD, "gem": GEM, "lamp": LAMP, "shine": FLOOR, "flare": FLOOR}
    width, height, rows = read_png(frame)
    size = dump["pixels"]
    assert (width, height) == (size["width"] + TILE, size["height"]), (width, height, size)
    wanted = {}
    for entry in dump["icons"]:
        if "icon" not in entry and not entry.get("is_group"):
            continue  # an object without an icon of its own, such as the area, draws nothing
        colour = PLAYER if (entry.get("id") or "").startswith("[0x3") else colours[entry["name"]]
        x, y = anchored(entry, size)
        wanted[x // TILE, y // TILE] = colour
    tiles = size["width"] // TILE
    assert len(wanted) == tiles * tiles, (len(wanted), tiles)
    for (column, row), colour in wanted.items():
        pixel = rows[row * TILE + TILE // 2][column * TILE + TILE // 2]
        assert pixel == colour, f"tile {column}, {row} of {tiles} is {pixel}, not {colour}"
    # The player, at the centre, has walked up to the mark, which lay four tiles east where it came in.
    centre = tiles // 2
    assert wanted[centre, centre] == PLAYER and wanted[centre + 1, centre] == MARK, wanted
    # The screen object at 1,1 is drawn over the map's lower left tile, and stays there as the player walks.
    assert wanted[0, tiles - 1] == HUD, wanted
    huds = [entry for entry in dump["icons"] if entry.get("name") == "hud"]
    assert len(huds) == 1 and (huds[0]["x"], huds[0]["y"]) == (0, (tiles - 1) * TILE), huds
    # The gem, anchored to the top right corner by fractions of the view, is drawn there.
    gems = [entry for entry in dump["icons"] if entry.get("name") == "gem"]
    assert len(gems) == 1 and gems[0].get("screen_edge") == "both", gems
    assert wanted[tiles - 1, 0] == GEM, wanted
    lamps = [entry for entry in dump["icons"] if entry.get("name") == "lamp"]
    assert lamps and all("icon" not in lamp and len(lamp["over"]) == 1 for lamp in lamps), lamps
    assert LAMP in wanted.values() and [entry for entry in dump["icons"] if entry.get("name") == "shine"], wanted
    # The list leaves a target that is used as it is, for the front end to draw where it is used.
    flares = [entry for entry in dump["icons"] if entry.get("name") == "flare"]
    assert flares and "alpha" not in flares[0], flares
    # The bag fills the map control named in its screen_loc, which is not the main map.
    assert not [entry for entry in dump["icons"] if entry.get("name") == "bag"], dump["icons"]
    bag = rows[TILE // 2][size["width"] + TILE // 2]
    assert bag == BAG, f"the inventory shows {bag}, not {BAG}"
    return tiles


def check_picture(frame, tiles, shift):
    """The picture that pravik drew of the ruby stands on the tile above the player, and that of the lamp, in the
    lamp's colour, right of the player; the ruby itself is gone. The view is shifted `shift` pixels right, so that
    each tile is drawn that much further left, from its first pixel to its last."""
    width, height, rows = read_png(frame)
    centre = tiles // 2

    def check_tile(column, row, colour, what):
        line, left = rows[row * TILE + TILE // 2], column * TILE - shift
        drawn = [line[left - 1], line[left], line[left + TILE - 1], line[left + TILE]]
        assert drawn[1:3] == [colour, colour], f"{what} is {drawn[1:3]} on the tile shifted by {shift}, not {colour}"
        assert colour not in (drawn[0], drawn[3]), f"{what} is drawn beside the tile shifted by {shift}: {drawn}"

    check_tile(centre, centre - 1, GEM, "the ruby's picture")
    check_tile(centre + 1, centre, LAMP, "the lamp's picture")
    ruby = rows[centre * TILE + TILE // 2][(centre - 1) * TILE + TILE // 2 - shift]
    assert ruby == FLOOR, f"the ruby's tile is {ruby}, not {FLOOR}"


# A real-time game's keys, bound by the world's client script: the space bar fires as it is pressed and holds fire as it
# is let go, the left arrow speaks instead of moving, and a letter held down charges again as it repeats. Between
# "old_macros" and "new_macros" the keys are bound as they were in the old style: a letter with alt, and a key of a
# longer name with alt and alone, each repeating.
MACROS = """macro
\tSPACE return "fire"
\tSPACE+UP return "hold"
\tCTRL+F1 return "say help"
\tWest return "say west"
\tshift+north return "say look"
\tA+REP return "charge"
\told_macros return "say old"
\tB return "say bee"
\tF2 return "say two"
\tnew_macros return "say new"
"""

KEYS_WORLD = """#include "map.qxm"
#include "keys.qxs"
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
\tsrc << "in at [x],[y]."
/mob/Move()
\t. = ..()
\tsrc << "now at [x],[y]"
/mob/verb/fire()
\tsrc << "Fired."
/mob/verb/hold()
\tsrc << "Holding."
/mob/verb/charge()
\tsrc << "Charged."
/mob/verb/say(words as text)
\tsrc << "You say: [words]."
"""


def xdotool(display, *arguments):
    """Keys pressed on the display as a keyboard would press them, over the window under the pointer."""
    subprocess.run(["xdotool", *arguments], env=os.environ | {"DISPLAY": display}, check=True)


def press_the_games_keys(programs, home, display):
    """The keys of the window reach the macros that bind them, by the names that the client script gives them, and
    the arrows that no macro binds still move; the frame drawn last shows the player where the moves took it."""
    with tempfile.TemporaryDirectory() as folder:
        world_files(folder)
        Path(folder, "keys.qxs").write_text(MACROS)
        server, port = host(programs, folder, KEYS_WORLD)
        frame = Path(folder, "keys.png")
        try:
            player = Pravik(programs, home | {"DISPLAY": display, "SDL_RENDER_DRIVER": "software"}, "--save-frame",
                            str(frame), f"orvak://127.0.0.1:{port}")
            player.read("in at 4,6.")
            xdotool(display, "mousemove", str(TILE * 3 + 5), str(TILE * 3 + 5))
            time.sleep(0.5)
            xdotool(display, "key", "space")
            player.read("Fired.")
            player.read("Holding.")
            xdotool(display, "key", "Right")
            player.read("now at 5,6")
            # The left arrow is the macro's alone; shift and the up arrow are another key than the up arrow.
            for keys, said in (("Left", "west"), ("ctrl+F1", "help"), ("shift+Up", "look")):
                xdotool(display, "key", keys)
                seen = player.read(f"You say: {said}.")
                assert "now at" not in seen, (keys, seen)
            # In the old style the letter alone is no macro's, and the function key is, with alt and without.
            xdotool(display, "key", "b", "alt+b", "F2", "alt+F2")
            seen = player.read("You say: bee.")
            seen += player.read("You say: two.")
            seen += player.read("You say: two.")
            assert "You say" not in seen, seen
            xdotool(display, "key", "Up")
            seen = player.read("now at 5,7")
            assert "You say" not in seen, seen
            # Held for a second, the letter repeats, and its macro runs each time.
            xdotool(display, "keydown", "a")
            time.sleep(1)
            xdotool(display, "keyup", "a")
            xdotool(display, "key", "Right")
            seen = player.read("now at 6,7")
            charges = seen.count("Charged.")
            assert charges >= 3, seen
            assert "now at" not in seen, seen
            time.sleep(0.5)
            player.quit()
        finally:
            server.kill()
        # The player stands at the centre of the view, one tile below the mark that lay two tiles east of where it came
        # in, and floor is all around.
        width, height, rows = read_png(frame)
        centre = width // TILE // 2
        at = lambda column, row: rows[row * TILE + TILE // 2][column * TILE + TILE // 2]  # noqa: E731
        assert at(centre, centre) == PLAYER, at(centre, centre)
        assert at(centre, centre + 1) == FLOOR and at(centre + 2, centre + 1) == MARK, (at(centre + 2, centre + 1))
    return charges


def main(programs):
    programs = os.path.realpath(programs)
    for needed in ("Xvfb", "xdotool"):
        if not shutil.which(needed):
            print(f"{needed} is not installed")
            return 1
    with tempfile.TemporaryDirectory() as folder:
        home = player_home(folder)
        world_files(folder)
        server, port = host(programs, folder, WORLD, debug=True)
        display, name = start_display(folder)
        frame = Path(folder, "frame.png")
        address = f"orvak://127.0.0.1:{port}"
        try:
            # A first visit tells the guest's key, which then goes into the world's set of administrators.
            visitor = Pravik(programs, home, address)
            visitor.read("in at 4 as ")
            key = visitor.read(".")
            visitor.quit()
            Path(folder, "cfg").mkdir()
            Path(folder, "cfg", "admin.txt").write_text(f"{key} 1\n")
            time.sleep(1.1)  # the server looks at its settings files once a second at most

            keyboard = Keyboard(name)
            player = Pravik(programs, home | {"DISPLAY": name, "SDL_RENDER_DRIVER": "software"}, "--save-frame",
                            str(frame), address)
            player.read("in at 4")
            keyboard.point_at(TILE * 3 + 5, TILE * 3 + 5)
            for step in range(5, 8):
                time.sleep(0.3)
                keyboard.press(XK_RIGHT)
                player.read(f"now at {step}")
            time.sleep(1)
            player.type(".debug")
            player.type("profile mapicons")
            dumps = []
            for _ in range(50):
                dumps = list(Path(folder).rglob("mapicons.json"))
                if dumps:
                    break
                time.sleep(0.1)
            assert dumps, "no mapicons.json"
            # A click meets what is drawn where it falls: the lamp that only its overlay shows, on the map, where the
            # world hears which tile of the view and which pixel of it; and the bag, in the control right of the map.
            left, top = keyboard.window_origin()
            keyboard.click(left + 2 * TILE + TILE // 2, top + TILE + TILE // 2)
            player.read("clicked the lamp at 3:17,6:16")
            keyboard.click(left + 7 * TILE + TILE // 2, top + TILE // 2)
            player.read("clicked the bag in inventory")
            time.sleep(0.5)
            player.quit()

            # A world that pravik runs itself works in its own folder; the frame goes where pravik was started.
            Path(folder, "hosted").mkdir()
            for built in ("game.qxb", "game.rsc"):
                shutil.copy(Path(folder, built), Path(folder, "hosted"))
            hosted = Pravik(programs, home | {"DISPLAY": name, "SDL_RENDER_DRIVER": "software"}, "--save-frame",
                            "hosted.png", "--world", "hosted/game.qxb", cwd=folder)
            hosted.read("in at 4")
            # The world asks pravik for a picture of a ruby beside the player, and shows it on the tile above.
            hosted.type("snap")
            hosted.read("snapped a picture")
            # A picture of a lamp that keeps its white glass together with it in its own colour.
            hosted.type("portrait")
            hosted.read("portrayed the lamp")
            # The client's pixel offset shifts the view, and the next moves leave it shifted.
            hosted.type("shift")
            hosted.read("shifted by 16")
            time.sleep(1)
            hosted.quit()
            assert Path(folder, "hosted.png").is_file(), list(Path(folder).rglob("hosted.png"))
            charges = press_the_games_keys(programs, home, name)
        finally:
            stop_display(display)
            server.kill()
        dump = check_dump(dumps[0])
        tiles = check_frame(frame, dump)
        check_picture(Path(folder, "hosted.png"), tiles, 16)
        print(f"The arrow key moved the player three tiles east to the mark; the dump of {len(dump['icons'])} entries "
              f"and the frame of {tiles} by {tiles} tiles agree, the screen object in the lower left corner, the "
              f"anchored one in the top right corner, and the inventory control right of the map; the space bar, "
              f"the left arrow, ctrl+F1 and shift+Up ran their macros, a held letter its macro {charges} times, and "
              f"the arrows that no macro binds moved")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
