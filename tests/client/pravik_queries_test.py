#!/usr/bin/env python3
"""A world asks pravik something on behalf of a proc whose object it then deletes: the request is withdrawn, pravik
answers both the request and its withdrawal, and the player plays on. Once in the terminal and once in the window,
on a virtual X display when one can be had: pravik_queries_test.py PROGRAM_FOLDER"""

import shutil
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
from pravik_test import Pravik, host, player_home  # noqa: E402
from pravik_window_test import start_display, stop_display  # noqa: E402

WORLD = """/mob/Login()
\t..()
\tsrc << "In."

/obj/asker/proc/Ask(client/player, query)
\tset waitfor = 0
\tswitch(query)
\t\tif("winget") winget(player, "mainwindow", "size")
\t\tif("measure") player.MeasureText("words")
\t\tif("sounds") player.SoundQuery()
\t\tif("render") player.RenderIcon(src)
\tworld.log << "The asker outlived its deletion."

/mob/verb/ask(query as text)
\tvar/obj/asker/asker = new(loc)
\tasker.Ask(client, query)
\tdel asker
\tsrc << "Asked [query]."

/mob/verb/still()
\tsrc << "Still here."
"""

QUERIES = ("winget", "measure", "sounds", "render")


def ask_each_query(programs, home, folder, port):
    player = Pravik(programs, home, f"orvak://127.0.0.1:{port}")
    player.read("In.")
    for query in QUERIES:
        player.type(f"ask {query}")
        player.read(f"Asked {query}.")
        # The answers come back within a round trip; a player let go for them hears of it before the next line.
        time.sleep(0.5)
        player.type("still")
        seen = player.read("Still here.")
        assert "killing connection" not in seen, (query, seen)
    player.quit()
    assert "outlived" not in Path(folder, "server.log").read_text()


def main(programs):
    with tempfile.TemporaryDirectory() as folder:
        home = player_home(folder)
        server, port = host(programs, folder, world=WORLD)
        try:
            without_display = {name: value for name, value in home.items() if name != "DISPLAY"}
            ask_each_query(programs, without_display, folder, port)
            if shutil.which("Xvfb"):
                display, name = start_display(folder)
                try:
                    ask_each_query(programs, home | {"DISPLAY": name, "SDL_RENDER_DRIVER": "software"}, folder, port)
                finally:
                    stop_display(display)
        finally:
            server.terminate()
            server.wait()


if __name__ == "__main__":
    main(sys.argv[1])
