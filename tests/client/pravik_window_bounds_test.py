#!/usr/bin/env python3
"""pravik's map window within its bounds, on a virtual X display: resized from outside while it keeps its frames, it
saves the frame that it shows; a world that gives the player a new large icon every tick leaves the window's memory
bounded; a screen object far beyond the view keeps the window within the display; thousands of secondary map controls
leave the typed verbs answered at once; and a world where nothing moves costs the window next to nothing.
pravik_window_bounds_test.py PROGRAM_FOLDER [CASE...]"""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
from pravik_test import Pravik, host, player_home  # noqa: E402
from pravik_window_test import (FLOOR, HUD, PLAYER, TILE, WORLD_HEAD, read_png, start_display,  # noqa: E402
                                stop_display, world_files, write_png)

# The display that the tests start, in pixels.
DISPLAY_WIDTH, DISPLAY_HEIGHT = 640, 480
BIG = 256

WORLD = WORLD_HEAD + """/world
\tview = 3
/mob/Login()
\tloc = locate(4, 6, 1)
\tsrc << "in at [x]"
/mob/verb/ping()
\tsrc << "pong"
/mob/verb/far()
\tvar/obj/hud/far = new
\tfar.screen_loc = "500,500"
\tclient.screen += far
\tsrc << "put far away"
/mob/verb/slots(count as num)
\tfor(var/i = 1 to count)
\t\tvar/obj/hud/slot = new
\t\tslot.screen_loc = "c[i]:1,1"
\t\tclient.screen += slot
\tsrc << "[count] slots shown"
/mob/verb/churn(ticks as num)
\tvar/mob/shown = new(locate(x + 1, y, 1))
\tsrc << "churning"
\tfor(var/n = 1 to ticks)
\t\tvar/icon/picture = icon('big.png')
\t\tpicture.DrawBox(rgb(n % 256, round(n / 256) % 256, 99), 1, 1, 8, 8)
\t\tshown.icon = picture
\t\tsleep(1)
\tdel(shown)
\tsrc << "churned [ticks]"
"""


def resident_mb(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) / 1024
    raise AssertionError(f"no VmRSS for {pid}")


def processor_seconds(pid):
    """The user and system time that the process has taken so far."""
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def take_output(player):
    """Keeps what pravik has printed so far for the next read, without waiting."""
    while select.select([player.screen], [], [], 0)[0]:
        piece = os.read(player.screen, 4096).decode(errors="replace")
        if not piece:
            return
        player.unread += piece


def xdotool(display, *arguments):
    answer = subprocess.run(["xdotool", *arguments], env=os.environ | {"DISPLAY": display}, check=True,
                            capture_output=True, text=True)
    return answer.stdout


def window_of(display):
    """The one window that pravik shows, and its size."""
    window = xdotool(display, "search", "--sync", "--onlyvisible", "--name", "^pravik").split()[0]
    geometry = dict(line.split("=") for line in xdotool(display, "getwindowgeometry", "--shell", window).split())
    return window, int(geometry["WIDTH"]), int(geometry["HEIGHT"])


def settled_window(display, timeout=30):
    """The window and its size once the size has stood for a second."""
    deadline = time.monotonic() + timeout
    seen = window_of(display)
    while time.monotonic() < deadline:
        time.sleep(0.5)
        again = window_of(display)
        if again == seen:
            time.sleep(0.5)
            if window_of(display) == seen:
                return seen
        seen = again
    raise AssertionError(f"the window did not settle: {seen}")


class Session:
    """A player of the world in pravik's window, which keeps its frames for the file that pravik saves."""

    def __init__(self, programs, home, display, address, folder, sanitized=False):
        self.frame = Path(folder, "frame.png")
        environment = home | {"DISPLAY": display, "SDL_RENDER_DRIVER": "software"}
        if sanitized:
            # The display's system libraries keep some memory for the life of the process; and memory freed is held
            # back a while, which a bound on the memory in use would count.
            environment["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1:quarantine_size_mb=16"
        self.errors = open(Path(folder, "pravik.err"), "w+")
        self.player = Pravik(programs, environment, "--save-frame", str(self.frame), address, stderr=self.errors)
        self.player.read("in at 4")
        self.display = display

    def answer_time(self, verb, reply, timeout=30):
        """How long the world's reply to a verb typed takes to be seen."""
        started = time.monotonic()
        self.player.type(verb)
        self.player.read(reply, timeout=timeout)
        return time.monotonic() - started

    def quit(self):
        started = time.monotonic()
        self.player.type(".quit")
        status = self.player.process.wait(timeout=60)
        self.errors.seek(0)
        errors = self.errors.read()
        assert status == 0 and "ERROR" not in errors and "runtime error" not in errors, (status, errors[-3000:])
        return time.monotonic() - started


def resized_from_outside(programs, home, display, address, folder, sanitized):
    """However the window is resized while it keeps its frames, the frame saved is the one shown, of the window's
    size, and the maps are drawn in it where they were."""
    session = Session(programs, home, display, address, folder, sanitized)
    # The window takes the size of the maps once they have come.
    session.answer_time("ping", "pong")
    window, width, height = settled_window(display)
    for size in ((10, 10), (2000, 2000), (4000, 300)):
        xdotool(display, "windowsize", window, *map(str, size))
        time.sleep(0.5)
        assert session.answer_time("ping", "pong") < 5
    session.quit()
    saved_width, saved_height, rows = read_png(session.frame)
    assert (saved_width, saved_height) == (4000, 300), (saved_width, saved_height)
    centre = width // TILE // 2
    assert rows[centre * TILE + TILE // 2][centre * TILE + TILE // 2] == PLAYER
    assert rows[TILE // 2][TILE // 2] == FLOOR
    # Beyond the maps the window is black.
    assert rows[TILE // 2][width + TILE] == (0, 0, 0, 255), rows[TILE // 2][width + TILE]
    return f"resized to 10 x 10, 2000 x 2000 and 4000 x 300 from {width} x {height}, the frame saved 4000 x 300"


def new_icons_every_tick(programs, home, display, address, folder, sanitized, ticks=600):
    """A world that gives a mob beside the player a new icon of 256 by 256 pixels every tick: the pictures that the window makes
    of them stay within their bound of 64 MiB, beside the icons themselves, which the client keeps loaded a while
    after their last use (for the 60 s of this test, all of them)."""
    session = Session(programs, home, display, address, folder, sanitized)
    time.sleep(1)
    before = resident_mb(session.player.process.pid)
    session.player.type(f"churn {ticks}")
    session.player.read("churning")
    most = before
    deadline = time.monotonic() + ticks / 10 + 60
    while "churned" not in session.player.unread:
        most = max(most, resident_mb(session.player.process.pid))
        assert time.monotonic() < deadline, session.player.unread
        time.sleep(0.5)
        take_output(session.player)
    session.player.read(f"churned {ticks}")
    after = resident_mb(session.player.process.pid)
    session.quit()
    found = f"{ticks} new icons of {BIG} px: {before:.0f} MB before, at most {most:.0f} MB, {after:.0f} MB after"
    icons = ticks * BIG * BIG * 4 / 2**20
    assert most - before < icons + 64 + (60 if sanitized else 20), found
    return found


def far_screen_object(programs, home, display, address, folder, sanitized):
    """A screen object 500 tiles up and across makes the maps 16,000 pixels wide and high; the window shows them
    within the display."""
    session = Session(programs, home, display, address, folder, sanitized)
    session.player.type("far")
    session.player.read("put far away")
    session.answer_time("ping", "pong")
    _, width, height = settled_window(display)
    memory = resident_mb(session.player.process.pid)
    ping = session.answer_time("ping", "pong")
    session.quit()
    found = (f"a screen object at 500,500: the window {width} x {height}, {memory:.0f} MB, a verb answered in "
             f"{ping:.2f} s")
    assert width <= DISPLAY_WIDTH and height <= DISPLAY_HEIGHT and ping < 0.5, found
    # Of the main map the window shows the part around the player's view, which lies at its lower left corner.
    saved_width, saved_height, rows = read_png(session.frame)
    assert (saved_width, saved_height) == (width, height), (saved_width, saved_height, found)
    view = 3 * TILE * 2 + TILE
    assert rows[height - view // 2 - 1][view // 2] == PLAYER, rows[height - view // 2 - 1][view // 2]
    return found


def many_controls(programs, home, display, address, folder, sanitized, count=3000):
    """Each of thousands of screen objects fills a secondary map control of its own; the window stays within the
    display, and a verb typed is answered at once."""
    session = Session(programs, home, display, address, folder, sanitized)
    session.player.type(f"slots {count}")
    session.player.read(f"{count} slots shown", timeout=120)
    session.answer_time("ping", "pong", timeout=120)
    _, width, height = settled_window(display)
    memory = resident_mb(session.player.process.pid)
    pings = [session.answer_time("ping", "pong", timeout=120) for _ in range(3)]
    quit = session.quit()
    found = (f"{count} controls: the window {width} x {height}, {memory:.0f} MB, verbs answered in "
             f"{min(pings):.3f} to {max(pings):.3f} s, .quit in {quit:.2f} s")
    assert width <= DISPLAY_WIDTH and height <= DISPLAY_HEIGHT and max(pings) < 0.5, found
    # The controls stand right of the map, one below the other, down to the window's edge.
    _, _, rows = read_png(session.frame)
    column = 3 * TILE * 2 + TILE + TILE // 2
    assert rows[TILE // 2][column] == HUD and rows[height - TILE // 2][column] == HUD, found
    return found


def still_world(programs, home, display, address, folder, sanitized, seconds=10):
    """Where nothing moves the window draws nothing new, and takes next to no processor time."""
    session = Session(programs, home, display, address, folder, sanitized)
    time.sleep(2)
    pid = session.player.process.pid
    started, spent = time.monotonic(), processor_seconds(pid)
    time.sleep(seconds)
    share = (processor_seconds(pid) - spent) / (time.monotonic() - started)
    memory = resident_mb(pid)
    session.quit()
    found = f"a still world: {share * 100:.1f}% of a core over {seconds} s, {memory:.0f} MB"
    # The sanitizers' own work is no measure of the window's.
    assert sanitized or share < 0.02, found
    return found


CASES = {
    "resize": resized_from_outside,
    "icons": new_icons_every_tick,
    "far": far_screen_object,
    "controls": many_controls,
    "still": still_world,
}


def main(programs, cases):
    programs = os.path.realpath(programs)
    for needed in ("Xvfb", "xdotool"):
        if not shutil.which(needed):
            print(f"{needed} is not installed")
            return 1
    sanitized = os.environ.get("ORVAK_SANITIZED") == "1"
    with tempfile.TemporaryDirectory() as folder:
        home = player_home(folder)
        world_files(folder)
        write_png(Path(folder, "big.png"), FLOOR, BIG)
        server, port = host(programs, folder, WORLD)
        display, name = start_display(folder)
        try:
            for case in cases or CASES:
                with tempfile.TemporaryDirectory() as scratch:
                    found = CASES[case](programs, home, name, f"orvak://127.0.0.1:{port}", scratch, sanitized)
                    print(found, flush=True)
        finally:
            stop_display(display)
            server.kill()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
