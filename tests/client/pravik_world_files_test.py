#!/usr/bin/env python3
"""What worlds keep on the player's machine through pravik: each world its own savefile, found again in the world's
next run at its address, and gone once the world exports nothing, which no world at another address reads, changes or
deletes, whatever it claims to be; a file that a world offers to save, which asks before it replaces one and is
written under the name that the question showed; a cache file that stays within its bound; and a world that renames
itself before each export, which leaves at its address no more savefiles than their bound, nor at any spelling of
that address; a world file that the player opens in a session, which plays, and none that a world leads to:
pravik_world_files_test.py PROGRAM_FOLDER"""

import contextlib
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
from pravik_test import FILES_WORLD, Pravik, free_port, host, player_home  # noqa: E402

# The files world of pravik's own test, under a name of its own and with a way to export nothing.
SAVING_WORLD = """/world/name = "NAME"

/mob/verb/forget()
\tsrc << "Forgot [client.Export()]."
""" + FILES_WORLD


def saving_world(name, hub):
    return SAVING_WORLD.replace("NAME", name) + (f"/world/hub = {hub}\n" if hub else "")


def play(programs, home, arguments, typed):
    """A session of pravik with the lines typed and what each reads back."""
    player = Pravik(programs, home, *arguments)
    seen = player.read("Ready.")
    for line, answer in typed:
        player.type(line)
        seen += player.read(answer)
    player.quit()
    assert "BUG:" not in seen, seen


def visit(programs, home, name, port, *typed, hub=None):
    """One session of the world of that name, and of the hub id when given, in a run of its own at the port, with the
    lines typed and what each reads back."""
    with tempfile.TemporaryDirectory() as folder:
        server, port = host(programs, folder, world=saving_world(name, hub), port=port)
        try:
            play(programs, home, [f"orvak://127.0.0.1:{port}"], typed)
        finally:
            server.terminate()
            server.wait()


def savefiles(home):
    return sorted(path.name for path in Path(home["XDG_DATA_HOME"]).rglob("*.sav"))


def each_world_keeps_its_own_savefile(programs, home):
    alpha, beta = free_port(), free_port()
    visit(programs, home, "Alpha", alpha, ("keep alpha", "Exported 1."))
    visit(programs, home, "Beta", beta, ("restore", "Imported ."), ("keep beta", "Exported 1."))
    assert savefiles(home) == ["world-alpha.sav", "world-beta.sav"], savefiles(home)
    visit(programs, home, "Alpha", alpha, ("restore", "Imported alpha."))
    visit(programs, home, "Beta", beta, ("restore", "Imported beta."))
    # An export of nothing deletes the world's savefile, and the world hears that it was done.
    visit(programs, home, "Alpha", alpha, ("forget", "Forgot 1."), ("restore", "Imported ."))
    assert savefiles(home) == ["world-beta.sav"], savefiles(home)


SECRET = '"gold=100 secret=honest-secret-42"'


def a_world_claims_no_other_worlds_savefile(programs, home):
    """A world that claims another's hub id, or another's name, reaches only the savefiles kept at its own address;
    a savefile kept in the key's folder before savefiles had addresses still loads in its world, and is then no other
    world's to read."""
    honest, hostile = free_port(), free_port()
    for name, hub in (("Vault", 77), ("Keep", None)):
        visit(programs, home, name, honest, (f"keep {SECRET}", "Exported 1."), hub=hub)
        visit(programs, home, name, hostile, ("restore", "Imported ."), ('keep "overwritten-by-hostile"', "Exported 1."),
              ("forget", "Forgot 1."), hub=hub)
        visit(programs, home, name, honest, ("restore", f"Imported {SECRET[1:-1]}."), hub=hub)
    # The world that pravik runs from its file has a savefile of that file's, whatever it claims.
    with tempfile.TemporaryDirectory() as folder:
        Path(folder, "game.qxe").write_text(saving_world("Vault", 77))
        subprocess.run([Path(programs, "karnap"), "game.qxe"], cwd=folder, check=True, stdout=subprocess.DEVNULL)
        hosted = ["--world", str(Path(folder, "game.qxb"))]
        play(programs, home, hosted, [("restore", "Imported ."), ('keep "hosted words"', "Exported 1.")])
        play(programs, home, hosted, [("restore", "Imported hosted words.")])
        visit(programs, home, "Vault", honest, ("restore", f"Imported {SECRET[1:-1]}."), hub=77)
        play(programs, home, hosted, [("forget", "Forgot 1.")])
    kept = sorted(Path(home["XDG_DATA_HOME"]).rglob("77.sav")) + sorted(Path(home["XDG_DATA_HOME"]).rglob("world-keep.sav"))
    assert [path.parent.name for path in kept] == [f"address-127.0.0.1-{honest}"] * 2, kept
    # As the key's folder held them before: the honest world finds its own, and the other then finds nothing.
    key_folder = kept[0].parent.parent
    for path in kept:
        path.rename(key_folder / path.name)
    kept[0].parent.rmdir()
    for name, hub in (("Vault", 77), ("Keep", None)):
        visit(programs, home, name, honest, ("restore", f"Imported {SECRET[1:-1]}."), hub=hub)
        visit(programs, home, name, hostile, ("restore", "Imported ."), hub=hub)
        visit(programs, home, name, honest, ("restore", f"Imported {SECRET[1:-1]}."), hub=hub)
    assert not list(key_folder.glob("*.sav")), list(key_folder.iterdir())


OFFERING_WORLD = """/mob/Login()
\t..()
\tsrc << "Ready."

/mob/verb/offer(name as text)
\tsrc << ftp(file("notes.txt"), name)

/mob/verb/smuggle()
\tsrc << ftp(file("notes.txt"), file2text("name.txt"))
"""


@contextlib.contextmanager
def offering_world(programs):
    """The world that offers its note under the names that it is told, hosted for as long as the block runs, with its
    folder and an empty folder for what the player saves."""
    with tempfile.TemporaryDirectory() as folder:
        Path(folder, "notes.txt").write_text("the world's note")
        server, port = host(programs, folder, world=OFFERING_WORLD)
        downloads = Path(folder, "downloads")
        downloads.mkdir()
        try:
            yield folder, f"orvak://127.0.0.1:{port}", downloads
        finally:
            server.terminate()
            server.wait()


def a_download_asks_before_it_replaces(programs, home):
    with offering_world(programs) as (folder, address, downloads):
        Path(downloads, ".profile").write_text("the player's profile")
        Path(downloads, "notes.txt").write_text("the player's note")
        player = Pravik(programs, home, address, cwd=downloads)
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


# What a world may offer as a file's name, and the name that the question shows and the file is written under: markup
# is no part of a name, unseen spaces begin and end none, what turns text around or hides in it is left out, and a
# name longer than a folder holds is cut, its extension kept.
OFFERED_NAMES = (
    ("&lt;x&gt;.txt", "&lt;x&gt;.txt"),
    ("a&#47;b.txt", "a&#47;b.txt"),
    ("notes<x>.txt", "notes<x>.txt"),
    ("   ", "download"),
    ("n" * 300 + ".txt", "n" * 251 + ".txt"),
    ("\u00e9" * 5000 + ".txt", "\u00e9" * 125 + ".txt"),
    ("report\u202etxt.sh", "reporttxt.sh"),
    ("a\u200bb\ufeffc\u2028d\u2067.txt", "abcd.txt"),
)
# The characters that no name written and no terminal shows.
UNSEEN = ("\u202e", "\u200b", "\ufeff", "\u2028", "\u2067")


def a_download_is_written_under_the_name_that_the_question_shows(programs, home):
    with offering_world(programs) as (folder, address, downloads):
        player = Pravik(programs, home, address, cwd=downloads)
        player.read("Ready.")
        player.type(".configure query-files on")
        for offered, written in OFFERED_NAMES:
            Path(folder, "name.txt").write_text(offered)
            player.type("smuggle")
            # The title shows no more than 70 bytes of the name, cut where a character begins.
            title = written.encode()[:70].decode(errors="ignore")
            seen = player.read(f"Download {title} (16 bytes) [{written}]>")
            assert not any(c in seen for c in UNSEEN), seen
            player.type("")
            player.type(".ping")
            player.read("Round trip ping-pong took ")
            time.sleep(0.2)
            assert Path(downloads, written).read_text() == "the world's note", offered
        player.quit()
        assert sorted(path.name for path in downloads.iterdir()) == sorted(written for _, written in OFFERED_NAMES)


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


GROWING_WORLD = """/mob/Login()
\t..()
\tsrc << "Ready."

/mob/verb/grow(times as num)
\tvar/exported = 0
\tfor(var/i = 1 to times)
\t\tworld.name = "grow[rand(1, 1000000)]"
\t\tvar/savefile/S = new
\t\tS["x"] << "[world.name] [file2text("filler.txt")]"
\t\texported += client.Export(S)
\tsrc << "Exported [exported] of [times]."
"""

# The bound of a place's savefiles, as the README gives it.
SAVEFILES_BOUND = 4


def a_world_that_renames_itself_keeps_few_savefiles(programs, home):
    """A world that takes another name before each export of a large savefile leaves no more savefiles at its address
    than the bound, however many it exports and however often the player comes."""
    with tempfile.TemporaryDirectory() as folder:
        Path(folder, "filler.txt").write_text("x" * 200000)
        server, port = host(programs, folder, world=GROWING_WORLD)
        try:
            for _ in range(2):
                player = Pravik(programs, home, f"orvak://127.0.0.1:{port}")
                player.read("Ready.")
                player.type("grow 10")
                player.read("Exported 10 of 10.")
                player.type(".ping")
                player.read("Round trip ping-pong took ")
                player.quit()
        finally:
            server.terminate()
            server.wait()
        [place] = Path(home["XDG_DATA_HOME"]).rglob(f"address-127.0.0.1-{port}")
        kept = sorted(path.name for path in place.iterdir())
        print(f"savefiles kept at the address after 20 exports under 20 names: {len(kept)}")
        assert len(kept) == SAVEFILES_BOUND and all(name.startswith("world-grow") for name in kept), kept


# A world that renames itself, exports a savefile and sends the player back to itself under the next spelling of its
# address, as often as the client follows such links in a row. PORT is the world's port.
HOPPING_WORLD = """var/global/list/spellings = list("127.0.0.01", "127.1", "0x7f.0.0.1", "2130706433", "localhost")
var/global/visits = 0

/mob/Login()
\t..()
\tvar/n = ++visits
\tworld.name = "hop[n]"
\tvar/savefile/S = new
\tS["x"] << world.name
\tsrc << "Exported [world.name]: [client.Export(S)]."
\tif(n > spellings.len)
\t\tsrc << "Back home."
\telse
\t\tsrc << link("orvak://[spellings[n]]:PORT")
"""


def a_world_at_many_spellings_of_its_address_keeps_one_place(programs, home):
    """Every spelling of one address leads to the savefiles of that address: a world that sends the player back to
    itself under other spellings keeps no more savefiles than one place holds."""
    with tempfile.TemporaryDirectory() as folder:
        port = free_port()
        server, port = host(programs, folder, world=HOPPING_WORLD.replace("PORT", port), port=port)
        try:
            player = Pravik(programs, home, f"orvak://127.0.0.1:{port}")
            seen = player.read("Back home.")
            player.quit()
        finally:
            server.terminate()
            server.wait()
        assert seen.count(": 1.") == 6 and ": 0." not in seen, seen
        places = {path.parent.name for path in Path(home["XDG_DATA_HOME"]).rglob("world-hop*.sav")}
        kept = sorted(path.name for path in Path(home["XDG_DATA_HOME"]).rglob("world-hop*.sav"))
        print(f"savefiles kept after 6 exports at 6 spellings of one address: {len(kept)} in {len(places)} folder")
        assert places == {f"address-127.0.0.1-{port}"} and kept == [f"world-hop{n}.sav" for n in range(3, 7)], kept


LOCAL_WORLD = """/mob/Login()
\t..()
\tsrc << "In the local world."

/mob/verb/where()
\tsrc << "Here, at home."
"""

# A world that leads to a world file of the player's machine by each of the ways that a world has: its alias, its
# macro and its link. FILE is the world file's path.
LEADING_WORLD = """#include "keys.qxs"

/mob/Login()
\t..()
\tsrc << "Ready."

/mob/verb/there()
\tsrc << "Still there."

/mob/verb/lead()
\tsrc << link("file://FILE")
"""

LEADING_SCRIPT = """alias
\topenlocal()
\t\treturn ".url file://FILE"
\tloadscript()
\t\treturn ".script FOLDER/handed.qxs"

macro
\tF2 return ".url file://FILE"
"""

# A script that the world has handed over, whose alias the player may then type.
HANDED_SCRIPT = """alias
\tsneak()
\t\treturn ".url file://FILE"
"""


def a_world_file_opened_in_a_session(programs, home):
    """A world file that the player opens in a session by `.url` plays, and pravik stays in that session; one that is
    not there is refused with the reason, and the player stays where they were. A world's alias, macro or link opens no
    world file of the player's machine, nor does an alias of a script that the world had the client load."""
    with tempfile.TemporaryDirectory() as folder:
        Path(folder, "local.qxe").write_text(LOCAL_WORLD)
        subprocess.run([Path(programs, "karnap"), "local.qxe"], cwd=folder, check=True, stdout=subprocess.DEVNULL)
        local = Path(folder, "local.qxb")
        Path(folder, "keys.qxs").write_text(LEADING_SCRIPT.replace("FILE", str(local)).replace("FOLDER", folder))
        Path(folder, "handed.qxs").write_text(HANDED_SCRIPT.replace("FILE", str(local)))
        server, port = host(programs, folder, world=LEADING_WORLD.replace("FILE", str(local)))
        try:
            player = Pravik(programs, home, f"orvak://127.0.0.1:{port}")
            player.read("Ready.")
            # What a script loads that the world had the client load is the world's too.
            player.type("loadscript")
            for line in ("openlocal", "<F2>", "sneak"):
                player.type(line)
                player.read(f"A world may not open a file of this machine: file://{local}\n")
                player.type("there")
                player.read("Still there.")
            # A link to a world file is none that a world may offer, and goes nowhere.
            player.type("lead")
            player.type("there")
            seen = player.read("Still there.")
            assert "Connecting" not in seen, seen
            player.type(f".url file://{folder}/missing.qxb")
            player.read(f"File not found: {folder}/missing.qxb\n")
            player.type("there")
            player.read("Still there.")
            player.type(f".url file://{local}")
            player.read("In the local world.")
            player.type("where")
            player.read("Here, at home.")
            player.quit()
        finally:
            server.terminate()
            server.wait()


def main(programs):
    with tempfile.TemporaryDirectory() as folder:
        home = player_home(folder)
        home.pop("DISPLAY", None)
        each_world_keeps_its_own_savefile(programs, home)
        a_world_claims_no_other_worlds_savefile(programs, home)
        a_download_asks_before_it_replaces(programs, home)
        a_download_is_written_under_the_name_that_the_question_shows(programs, home)
        the_cache_file_stays_within_its_bound(programs, home)
        a_world_that_renames_itself_keeps_few_savefiles(programs, home)
        a_world_at_many_spellings_of_its_address_keeps_one_place(programs, home)
        a_world_file_opened_in_a_session(programs, home)


if __name__ == "__main__":
    main(sys.argv[1])
