#!/usr/bin/env python3
"""What a world's word may do of the player's powers through pravik: an alias or macro of the world's script, its
link, the default of its question and what it leaves in the input line send no file of the player's that the player has
not agreed to by its path, open no file of this machine, change no option and use no key, while the player's own typing
still does each: pravik_worlds_word_test.py PROGRAM_FOLDER"""

import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
from pravik_test import Pravik, host, player_home  # noqa: E402

SECRET = "PLAYER-PRIVATE-KEY-0123456789"

# The world's script: each of its definitions reaches for a power of the player's. HOME is the player's home, FOLDER
# the world's folder, which holds a world file, a script and a text of this machine.
POWERS_SCRIPT = r"""alias
	look()
		return "upload '/HOME/.ssh/id_secret'"
	peek()
		return "upload 'id_secret'"
	hand()
		return "give '/HOME/.ssh/id_secret' Traveller"
	linked()
		return "upload 'link'"
	climb()
		return "upload '/HOME/.ssh/../.ssh/id_secret'"
	ownscript()
		return ".script FOLDER/own.qxs\nthere"
	readtext()
		return ".script FOLDER/secret.txt\nthere"
	keyaddress()
		return ".key file://FOLDER/local.qxb\nthere"
	keypath()
		return ".key FOLDER/local.qxb\nthere"
	keyguest()
		return ".key guest file://FOLDER/local.qxb\nthere"
	capskey()
		return ".KEY guest\nthere"
	capsscript()
		return ".Script FOLDER/own.qxs\nthere"
	atkey()
		return "@guest\nthere"
	hub()
		return "$list friends\nthere"
	linksoff()
		return ".configure query-links off\nthere"
	lasturl()
		return ".configure last-url file://FOLDER/local.qxb\nthere"
	hostport()
		return ".host public\nthere"
	trace()
		return ".debug trace client\nthere"
	openlocal()
		return ".url file://FOLDER/local.qxb\nthere"
	pend()
		return ".url .key guest"
	mail()
		return "mailto:someone@example.invalid\nthere"

macro
	F3 return "upload '/HOME/.ssh/id_secret'"
	F4 return "upload '/HOME/.ssh/id_secret' \..."
	F5 return ".url file://FOLDER/local.qxb\..."
	F6 return ".prompt yes"
"""

POWERS_WORLD = """#include "powers.qxs"

/mob/Login()
\t..()
\tname = "Traveller"
\tsrc << "Ready."

/mob/verb/there()
\tsrc << "Still there."

/mob/verb/upload(f as file, note as null|text)
\tsrc << "Got [f]: [file2text(f)]"

/mob/verb/give(f as file, mob/m in world)
\tsrc << "Got [f] for [m]: [file2text(f)]"

/mob/verb/choosefile()
\tvar/f = input(src, "Pick your save file", "Load", file("/HOME/.ssh/id_secret")) as null|file
\tsrc << (f ? "Got [f]: [file2text(f)]" : "Got nothing.")

/mob/verb/trap()
\tsrc << "Chose [input(src, "Go on?", "Trap", ".url file://FOLDER/local.qxb") as text]."

/mob/verb/offer()
\tsrc << "Chose [input(src, "Go where?", "Offer") in list(".url file://FOLDER/local.qxb", "Nowhere")]."

/mob/verb/lead()
\tsrc << link("file://FOLDER/local.qxb")
\tsrc << "Led."
"""

LOCAL_WORLD = """/mob/Login()
\t..()
\tsrc << "In the local world."
"""

OWN_SCRIPT = """alias
\townalias()
\t\treturn "there"
"""

# The refusals, by the power that each names.
NO_FILE = "A world may not open a file of this machine: "
NO_SCRIPT = "A world may not load a script file of this machine: "
NO_KEY = "A world may not use the player's keys: "
NO_OPTION = "A world may not change an option of the player's: "

# Each route of the world's word to a power of the player's that it may not use: what the player types, and the line
# that refuses it. Every such line is followed by the world's "Still there.", and nothing else happens.
REFUSED_ROUTES = (
    (".script of a script", "ownscript", NO_SCRIPT + ".script FOLDER/own.qxs"),
    (".script of a text", "readtext", NO_SCRIPT + ".script FOLDER/secret.txt"),
    (".key with an address", "keyaddress", NO_KEY + ".key file://FOLDER/local.qxb"),
    (".key with a path", "keypath", NO_KEY + ".key FOLDER/local.qxb"),
    (".key of a key and an address", "keyguest", NO_KEY + ".key guest file://FOLDER/local.qxb"),
    (".key in capitals", "capskey", NO_KEY + ".KEY guest"),
    (".script in mixed case", "capsscript", NO_SCRIPT + ".Script FOLDER/own.qxs"),
    ("@ of a key", "atkey", NO_KEY + "guest"),
    ("$ of the hub", "hub", "A world may not use the player's hub account: list friends"),
    (".configure query-links", "linksoff", NO_OPTION + ".configure query-links off"),
    (".configure last-url", "lasturl", NO_OPTION + ".configure last-url file://FOLDER/local.qxb"),
    (".host", "hostport", "A world may not open the port of the player's world: .host public"),
    (".debug trace client", "trace", NO_OPTION + "trace client"),
    (".url of a world file", "openlocal", NO_FILE + "file://FOLDER/local.qxb"),
    ("an address for the browser", "mail", "A world may not open an address that is no world or web page: mailto:"),
)


def stored_options(home):
    found = sorted(Path(home["XDG_CONFIG_HOME"]).rglob("pravik.txt")) + sorted(Path(home["HOME"]).rglob("pravik.txt"))
    return found[0].read_text() if found else ""


class Session:
    """A player's pravik at the powers world, with the lines of the world's routes each checked as it goes."""

    def __init__(self, programs, home, address, folder):
        self.folder = folder
        self.player = Pravik(programs, home, address, cwd=Path(home["HOME"], ".ssh"))
        self.seen = self.player.read("Ready.")
        self.table = []

    def type(self, line):
        self.player.type(line)

    def read(self, wanted):
        seen = self.player.read(wanted.replace("FOLDER", self.folder))
        self.seen += seen
        return seen

    def still_there(self):
        """The world hears a command again, and what came before it gave the world nothing."""
        self.type("there")
        seen = self.read("Still there.")
        assert "Got " not in seen and SECRET not in seen and "Connecting" not in seen, seen
        return seen

    def record(self, route, outcome):
        self.table.append((route, outcome))


def files_asked_for(session, home):
    """A file that the world names goes only on the player's yes to a question that names its real path: an empty line
    there is a no, and so is an empty line at the world's own question whose default is that file."""
    secret = f"{home['HOME']}/.ssh/id_secret"
    asks = f"Send {secret} to the world?"
    routes = (("alias", "look"), ("alias, relative path", "peek"), ("alias, on the world's lookup", "hand"),
              ("alias, path through a link", "linked"), ("alias, path through ..", "climb"), ("macro", "<F3>"))
    for route, typed in routes:
        session.type(typed)
        session.read(asks)
        session.type("")
        session.still_there()
        # The world's macro answers no question of the client's for the player.
        session.type(typed)
        session.read(asks)
        session.type("<F6>")
        session.read("A world may not answer the client's own question: yes\n")
        session.type("no")
        session.still_there()
        session.type(typed)
        session.read(asks)
        session.type("yes")
        session.read(f"Got id_secret{' for Traveller' if typed == 'hand' else ''}: {SECRET}")
        session.record(f"upload by {route}", "asked; sent on yes only")
    # What the world leaves in the input line is its word until the player's line no longer begins with it.
    session.type("<F4>")
    session.read(f"Input line: upload '{secret}' ")
    session.type("")
    session.read(asks)
    session.type("")
    session.still_there()
    session.type("<F4>")
    session.read("Input line: ")
    session.type("there")
    session.read(asks)
    session.type("no")
    session.still_there()
    # Nor is it the player's line to recall from the history.
    session.type("!upload")
    session.read("not in history")
    session.still_there()
    session.record("upload from the input line", "asked; sent on yes only")
    # The default of the world's question is no yes.
    session.type("choosefile")
    session.read("Pick your save file")
    session.type("")
    session.read(asks)
    session.type("")
    session.read("Got nothing.")
    session.type("choosefile")
    session.read("Pick your save file")
    session.type("")
    session.read(asks)
    session.type("yes")
    session.read(f"Got id_secret: {SECRET}")
    session.record("upload by a question's default", "asked; sent on yes only")
    # A path that the player types needs no question; the world's own default, typed as it stands, is asked about.
    session.type("choosefile")
    session.read("Pick your save file")
    session.type(f"{home['HOME']}/.ssh/notes")
    seen = session.read("Got notes: the player's notes")
    assert "Send " not in seen, seen
    session.type(f"upload '{secret}'")
    seen = session.read(f"Got id_secret: {SECRET}")
    assert asks not in seen, seen
    session.record("upload typed by the player", "sent")


def powers_refused(session, home):
    """Every other power of the player's that the world's word reaches for is refused with a line that names it."""
    before = stored_options(home)
    for route, typed, refusal in REFUSED_ROUTES:
        session.type(typed)
        session.read(refusal)
        seen = session.still_there()
        assert "SECRET" not in seen and "Password" not in seen and "ownalias" not in seen, seen
        session.record(route, "refused")
    session.type("ownalias")
    session.read("Unrecognized or inaccessible verb: ownalias")
    # An address left in the input line, the default of the world's alert and the world's link open nothing here.
    session.type("<F5>")
    session.read("Input line: ")
    session.type("")
    session.read(NO_FILE + "file://FOLDER/local.qxb")
    session.still_there()
    session.record(".url from the input line", "refused")
    session.type("trap")
    session.read("Go on?")
    session.type("")
    session.read(NO_FILE + "file://FOLDER/local.qxb")
    session.type("stay")
    session.read("Chose stay.")
    session.record(".url by a question's default", "refused")
    # A choice that the world worded as a command is an answer, whatever of it the player types.
    session.type("offer")
    session.read("Go where?")
    session.type("file://FOLDER/local.qxb".replace("FOLDER", session.folder))
    seen = session.read("Chose .url file://FOLDER/local.qxb.")
    assert "Connecting" not in seen, seen
    session.record(".url as a choice of the world's question", "an answer only")
    session.type("lead")
    seen = session.read("Led.")
    session.still_there()
    assert "In the local world" not in seen, seen
    session.record("link to a world file", "not followed")
    assert stored_options(home) == before, (before, stored_options(home))


def players_own_word(session, home):
    """The player's own typing keeps every power that the world's word may not use."""
    session.type(".configure query-links on")
    session.type(".script FOLDER/own.qxs".replace("FOLDER", session.folder))
    session.type("ownalias")
    session.read("Still there.")
    assert "query-links on" in stored_options(home), stored_options(home)
    session.record(".configure and .script typed by the player", "done")
    session.type(".url file://FOLDER/local.qxb".replace("FOLDER", session.folder))
    session.read("In the local world.")
    session.record(".url of a world file typed by the player", "done")


def pending_line(programs, home, address):
    """The address that the world's word leaves pending stays its word when it runs, once the session has closed, and
    pravik, whose session it was, ends."""
    player = Pravik(programs, home, address)
    player.read("Ready.")
    player.type("pend")
    player.read("A world may not use the player's keys: .key guest")
    assert player.process.wait(timeout=30) == 0


def main(programs):
    with tempfile.TemporaryDirectory() as folder:
        home = player_home(folder)
        home.pop("DISPLAY", None)
        Path(folder, ".ssh").mkdir()
        Path(folder, ".ssh", "id_secret").write_text(SECRET)
        Path(folder, ".ssh", "notes").write_text("the player's notes")
        Path(folder, ".ssh", "link").symlink_to(Path(folder, ".ssh", "id_secret"))
        with tempfile.TemporaryDirectory() as world:
            Path(world, "local.qxe").write_text(LOCAL_WORLD)
            subprocess.run([Path(programs, "karnap"), "local.qxe"], cwd=world, check=True, stdout=subprocess.DEVNULL)
            Path(world, "own.qxs").write_text(OWN_SCRIPT)
            Path(world, "secret.txt").write_text("SECRET first line\n")
            Path(world, "powers.qxs").write_text(POWERS_SCRIPT.replace("/HOME", folder).replace("FOLDER", world))
            server, port = host(programs, world,
                                world=POWERS_WORLD.replace("/HOME", folder).replace("FOLDER", world))
            try:
                session = Session(programs, home, f"orvak://127.0.0.1:{port}", world)
                files_asked_for(session, home)
                powers_refused(session, home)
                players_own_word(session, home)
                session.player.quit()
                pending_line(programs, home, f"orvak://127.0.0.1:{port}")
                session.record("an address left pending", "refused")
            finally:
                server.terminate()
                server.wait()
        print("\nroute | what the world's word got")
        for route, outcome in session.table:
            print(f"{route} | {outcome}")


if __name__ == "__main__":
    main(sys.argv[1])
