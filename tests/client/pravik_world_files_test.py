#!/usr/bin/env python3
"""What worlds keep on the player's machine through pravik: each world without a hub id its own savefile, found
again in the world's next run, and gone once the world exports nothing; and a file that a world offers to save,
which asks before it replaces one and is written under the name that the question showed; and a cache file that
stays within its bound: pravik_world_files_test.py PROGRAM_FOLDER"""

import os
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
from pravik_test import FILES_WORLD, Pravik, host, player_home  # noqa: E402

# The files world of pravik's own test, under a name of its own and with a way to export nothing.
SAVING_WORLD = """/world/name = "NAME"

/mob/verb/forget()
\tsrc << "Forgot [client.Export()]."
""" + FILES_WORLD


def visit(programs, home, name, *typed):
    """One session of the world of that name, in a run of its own, with the lines typed and what each reads back."""
    with tempfile.TemporaryDirectory() as folder:
        server, port = host(programs, folder, world=SAVING_WORLD.replace("NAME", name))
        try:
            player = Pravik(programs, home, f"orvak://127.0.0.1:{port}")
            seen = player.read("Ready.")
            for line, answer in typed:
                player.type(line)
                seen += player.read(answer)
            player.quit()
            assert "BUG:" not in seen, seen
        finally:
            server.terminate()
            server.wait()


def savefiles(home):
    return sorted(path.name for path in Path(home["XDG_DATA_HOME"]).rglob("*.sav"))


def each_world_keeps_its_own_savefile(programs, home):
    visit(programs, home, "Alpha", ("keep alpha", "Exported 1."))
    visit(programs, home, "Beta", ("restore", "Imported ."), ("keep beta", "Exported 1."))
    assert savefiles(home) == ["world-alpha.sav", "world-beta.sav"], savefiles(home)
    visit(programs, home, "Alpha", ("restore", "Imported alpha."))
    visit(programs, home, "Beta", ("restore", "Imported beta."))
    # An export of nothing deletes the world's savefile, and the world hears that it was done.
    visit(programs, home, "Alpha", ("forget", "Forgot 1."), ("restore", "Imported ."))
    assert savefiles(home) == ["world-beta.sav"], savefiles(home)


OFFERING_WORLD = """/mob/Login()
\t..()
\tsrc << "Ready."

/mob/verb/offer(name as text)
\tsrc << ftp(file("notes.txt"), name)
"""


def a_download_asks_before_it_replaces(programs, home):
    with tempfile.TemporaryDirectory() as folder:
        Path(folder, "notes.txt").write_text("the world's note")
        server, port = host(programs, folder, world=OFFERING_WORLD)
        downloads = Path(folder, "downloads")
        downloads.mkdir()
        Path(downloads, ".profile").write_text("the player's profile")
        Path(downloads, "notes.txt").write_text("the player's note")
        try:
            player = Pravik(programs, home, f"orvak://127.0.0.1:{port}", cwd=downloads)
            player.read("Ready.")
            # Unasked, the file is refused, and the player is told how to be asked.
            player.type("offer notes.txt")
            player.read("The world offered the file notes.txt (16 bytes), which was not saved. "
                        "To be asked where to save such files, type .configure query-files on\n")
            player.type(".configure query-files on")
            # The world's name for the file is no more than a plain name to propose.
            player.type("offer .profile")
            player.read("Download profile (16 bytes) [profile]>")
            player.type('""')
            # A file that is there is replaced only on a yes.
            for answer, kept in (("no", "the player's note"), ("yes", "the world's note")):
                player.type("offer notes.txt")
                player.read("Download notes.txt (16 bytes) [notes.txt]>")
                player.type("")
                player.read("Replace notes.txt?")
                player.type(answer)
                player.type(".ping")
                player.read("Round trip ping-pong took ")
                time.sleep(0.5)
                assert Path(downloads, "notes.txt").read_text() == kept, answer
            # A name that a terminal would obey is shown and written without its controls.
            Path(folder, "name.txt").write_text("\033[2J\033]0;PWN\ax\nrm -rf ~.txt")
            player.type("smuggle")
            player.read("Download [2J]0;PWNxrm -rf ~.txt (16 bytes) [[2J]0;PWNxrm -rf ~.txt]>")
            player.type("")
            player.type(".ping")
            player.read("Round trip ping-pong took ")
            time.sleep(0.5)
            player.quit()
            assert Path(downloads, ".profile").read_text() == "the player's profile"
            assert sorted(path.name for path in downloads.iterdir()) == [".profile", "[2J]0;PWNxrm -rf ~.txt",
                                                                         "notes.txt"]
            assert Path(downloads, "[2J]0;PWNxrm -rf ~.txt").read_text() == "the world's note"
        finally:
            server.terminate()
            server.wait()


FLOODING_WORLD = """/mob/Login()
\t..()
\tsrc << "Ready."

/mob/verb/flood(first as num, last as num)
\tfor(var/i = first to last)
\t\tsrc << run(file("filler[i].bin"))
"""

MEBIBYTE = 1 << 20
# The bound of the cache file, as the README gives it.
CACHE_BOUND = 128 * MEBIBYTE


def the_cache_file_stays_within_its_bound(programs, home):
    """A world that sends a hundred files of a mebibyte at each visit fills the cache file only up to its bound, and
    the newest files are still handed over."""
    with tempfile.TemporaryDirectory() as folder:
        for i in range(1, 201):
            Path(folder, f"filler{i}.bin").write_bytes(os.urandom(MEBIBYTE))
        server, port = host(programs, folder, world=FLOODING_WORLD)
        try:
            sizes = []
            for first in (1, 101):
                player = Pravik(programs, home, f"orvak://127.0.0.1:{port}")
                player.read("Ready.")
                player.type(f"flood {first} {first + 99}")
                player.read(f"The world sent filler{first + 99}.bin ({MEBIBYTE} bytes) to be opened", timeout=240)
                kept = Path(player.read("\n").split("it is kept at ")[-1])
                assert kept.read_bytes() == Path(folder, f"filler{first + 99}.bin").read_bytes()
                player.quit()
                [cache] = Path(home["HOME"]).rglob("orvak.rsc")
                sizes.append(cache.stat().st_size)
            print(f"cache file after each visit: {sizes}")
            assert 100 * MEBIBYTE < sizes[0] <= CACHE_BOUND and sizes[1] <= CACHE_BOUND, sizes
        finally:
            server.terminate()
            server.wait()


def main(programs):
    with tempfile.TemporaryDirectory() as folder:
        home = player_home(folder)
        home.pop("DISPLAY", None)
        each_world_keeps_its_own_savefile(programs, home)
        a_download_asks_before_it_replaces(programs, home)
        the_cache_file_stays_within_its_bound(programs, home)


if __name__ == "__main__":
    main(sys.argv[1])
