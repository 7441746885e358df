#!/usr/bin/env python3
"""A player types into pravik, as a person at a terminal would, against a world that tolvane hosts:
pravik_test.py PROGRAM_FOLDER"""

import contextlib
import os
import pty
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

WORLD = """/mob/Login()
\t..()
\tvar/answer = input(src, "What is your name?") as text
\tsrc << "Welcome, [answer]."

/mob/Stat()
\tstatpanel("Stats")
\tstat("Health", 10)

/mob/verb/choose()
\tvar/colour = input(src, "Which colour?") as null|anything in list("dark red", "pale green", "blue")
\tsrc << "You chose [colour]."

/mob/verb/plant()
	var/seeds = input(src, "How many seeds?", "Garden", 3) as num
	src << "You plant [seeds] seeds."

/mob/verb/sow()
	var/seeds = input(src, "How many seeds to sow?", "Garden", 3) as null|num
	src << (isnull(seeds) ? "You sow none." : "You sow [seeds] seeds.")

/mob/verb/size()
\tsrc << "The window is [winget(src, "mainwindow", "size") || "of no size"]."

/mob/verb/notes()
\tsrc << browse("<h1>Seeds</h1>They grow slowly.<br>Water them:<ul><li>at dawn</li><li>at dusk</li></ul><table><tr><td>Sun</td><td>Rain</td></tr></table>Then wait.", "window=notes")

/client/script = "<style>b {color: red}</style>"
"""


class Pravik:
    def __init__(self, programs, home, *arguments, terminal=False, typed=False, cwd=None, stderr=None):
        """A terminal as standard output shows the styles of text; one that is typed at takes standard input too."""
        screen, self.output = pty.openpty() if terminal or typed else (None, None)
        self.process = subprocess.Popen([Path(programs, "pravik"), *arguments],
                                        stdin=self.output if typed else subprocess.PIPE,
                                        stdout=self.output or subprocess.PIPE, stderr=stderr, env=home, cwd=cwd)
        self.screen = screen or self.process.stdout.fileno()
        self.keyboard = screen if typed else None
        self.unread = ""

    def read(self, wanted, timeout=30):
        deadline = time.monotonic() + timeout
        while wanted not in self.unread:
            # A pravik that prints nothing more fails the wait at its deadline, not never.
            ready, _, _ = select.select([self.screen], [], [], max(0, deadline - time.monotonic()))
            assert ready, f"no {wanted!r} in {self.unread!r}"
            piece = os.read(self.screen, 4096).decode(errors="replace")
            assert piece, f"pravik ended before {wanted!r}: {self.unread!r}"
            print(piece, end="", flush=True)
            self.unread += piece
        seen, self.unread = self.unread.split(wanted, 1)
        return seen

    def type(self, line):
        if self.keyboard is not None:
            os.write(self.keyboard, f"{line}\n".encode())
            return
        self.process.stdin.write(f"{line}\n".encode())
        self.process.stdin.flush()

    def quit(self):
        self.type(".quit")
        assert self.process.wait(timeout=30) == 0
        if self.output is not None:
            os.close(self.output)
            os.close(self.screen)


def player_home(folder):
    """The environment of a player whose home, settings and data are all in the folder."""
    return os.environ | {"HOME": folder, "XDG_CONFIG_HOME": f"{folder}/config", "XDG_DATA_HOME": f"{folder}/data"}


def free_port():
    """A port of this machine that nothing listens on now, for a world that is to be found there again."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return str(probe.getsockname()[1])


def host(programs, folder, world=WORLD, game="game", debug=False, port="0"):
    """Compiles the world, built for debugging when asked, and hosts it on the port, or on a free port of this
    machine."""
    if game == "game":
        Path(folder, "game.qx").write_text(world)
        Path(folder, "game.qxe").write_text(("#define DEBUG\n" if debug else "") + '#include "game.qx"\n')
    subprocess.run([Path(programs, "karnap"), f"{game}.qxe"], cwd=folder, check=True, stdout=subprocess.DEVNULL)
    log = open(Path(folder, "server.log"), "w")
    server = subprocess.Popen([Path(programs, "tolvane"), f"{game}.qxb", port, "-ip", "127.0.0.1", "-safe"], cwd=folder,
                              stdout=log, stderr=subprocess.STDOUT)
    for _ in range(100):
        text = Path(folder, "server.log").read_text()
        if "World opened on network port" in text:
            return server, text.split("World opened on network port ")[1].split()[0]
        time.sleep(0.1)
    server.kill()
    raise AssertionError(Path(folder, "server.log").read_text())


class HostedWorld:
    """A world that `tolvane` serves from a folder of its own on a free port of this machine."""

    def __init__(self, programs, folder, world, **options):
        self.folder = folder
        self.server, port = host(programs, folder, world=world, **options)
        self.address = f"orvak://127.0.0.1:{port}"

    def stop(self):
        if self.server.poll() is None:
            self.server.terminate()
        self.server.wait()


@contextlib.contextmanager
def hosted_world(programs, world=WORLD, **options):
    """A world served for as long as the block runs, and its folder kept until then; `stop` ends it sooner."""
    with tempfile.TemporaryDirectory() as folder:
        served = HostedWorld(programs, folder, world, **options)
        try:
            yield served
        finally:
            served.stop()


def play_example(programs, home):
    """The example game's verbs, typed: the sword beside the player is in reach, two tiles away it is not."""
    with tempfile.TemporaryDirectory() as folder:
        shutil.copytree(Path(__file__).resolve().parents[2] / "examples" / "cellars", folder, dirs_exist_ok=True)
        server, port = host(programs, folder, game="cellars")
        try:
            ada = Pravik(programs, home, f"orvak://127.0.0.1:{port}")
            ada.read("What is your name?")
            ada.type("Ada")
            ada.read("Welcome to the cellars, Ada.")
            ada.read("Verbs: get, inventory, look, quit, say, who")
            ada.type("say hi")
            ada.read('Ada says, "hi"')
            ada.type("who")
            ada.read("Ada is in the taproom.")
            ada.type("inventory")
            ada.read("You carry nothing.")
            # The world's client script: an alias typed, a key pressed.
            ada.type("hi")
            ada.read('Ada says, "Hello, everyone!"')
            ada.type("<F1>")
            ada.read("You carry nothing.")
            # A tab completes the last word; the verb panel offers "get" while the sword is in reach.
            ada.type("get s\t")
            ada.read("Completed: get sword \n")
            ada.type("get sword")
            ada.read("Ada picks up the sword.")
            time.sleep(1)  # the world's line comes before the news of the sword in the player's contents
            ada.type("drop sword")
            ada.read("Ada drops the sword.")
            for step in (".west", ".west"):
                ada.type(step)
                time.sleep(1)
            ada.type("get sword")
            ada.read("Sorry, the following is not valid: sword")
            ada.read("usage: get is not accessible")
            ada.type("dance")
            ada.read("Walk with n, s, e and w")
            # The terminal's commands are verbs too, and play as they do by telnet.
            ada.type("e")
            ada.read("#.@/..+")
            # A step prints one map, which is whole and ends with the room's wall; looking prints it again.
            ada.type("say stepped")
            seen = ada.read('Ada says, "stepped"')
            assert "@" not in seen and "\0" not in seen and seen.endswith("  #######\n"), seen
            ada.type("look")
            ada.read("#.@/..+")
            ada.type("i")
            ada.read("Health 10. You carry nothing.")
            # "get" alone takes the one item in reach.
            ada.type("get")
            ada.read("Ada picks up the sword.")
            ada.type("quit")
            ada.read("Leave the cellars?")
            ada.type("Yes")
            ada.read("Connection closed.")
            # The session that pravik was started into is over, and so is pravik: the world ended it as a game ends.
            assert ada.process.wait(timeout=30) == 0
        finally:
            server.terminate()
            server.wait()


TERMINAL_WORLD = """/mob/Login()
\t..()
\tsrc << "The <font color=red>red</font> door is <font color=green>open</font>."
\tvar/answer = input(src, "Your name?") as text
\tsrc << "Hello, [answer]."

/client/Command(line as command_text)
\tsrc << "You typed [line]."
"""


def play_by_telnet(programs, home):
    """pravik as a terminal of tolvane's own port: the world's colours come through as the terminal's."""
    with tempfile.TemporaryDirectory() as folder:
        server, port = host(programs, folder, world=TERMINAL_WORLD)
        try:
            player = Pravik(programs, home, f"telnet://127.0.0.1:{port}", terminal=True)
            player.read("telnet>")
            player.type("")  # a terminal's first line is what the world tells telnet by
            player.read("\x1b[31mred\x1b[39m")
            player.read("\x1b[32mopen\x1b[39m")
            player.read("Your name?")
            player.type("Ada")
            player.read("Hello, Ada.")
            player.type("look")
            player.read("You typed look.")
            player.quit()
        finally:
            server.terminate()
            server.wait()


MAPPED_WORLD = """/turf
\ttext = "."
/mob
\ttext = "@"
/world
\tmaxx = 12
\tmaxy = 5
/mob/Login()
\t..()
\tsrc << "In."
"""


def print_the_map(programs, home):
    """Without a window the map is printed in text, each time it changes. A map narrower and lower than the view
    stands still at the view's centre, to which the view slides from where a new session leaves it: the slide's
    pictures, which hold only part of the map, are not printed."""
    with tempfile.TemporaryDirectory() as folder:
        server, port = host(programs, folder, world=MAPPED_WORLD)
        try:
            without_display = {name: value for name, value in home.items() if name != "DISPLAY"}
            player = Pravik(programs, without_display, f"orvak://127.0.0.1:{port}")
            before = player.read("In.")
            before += player.read("............\n" * 4 + "@...........\n")
            assert not [line for line in before.splitlines() if line and set(line) <= set(".@")], before
            player.type(".east")
            player.read("............\n" * 4 + ".@..........\n")
            player.quit()
        finally:
            server.terminate()
            server.wait()


SCREEN_WORLD = """/turf
\ttext = "."
/mob
\ttext = "@"
/obj/hud
\ttext = "h"
\tscreen_loc = "1,1"
/obj/gem
\ttext = "g"
\tscreen_loc = "EAST,NORTH"
/world
\tmaxx = 5
\tmaxy = 5
\tview = 1
/mob/Login()
\t..()
\tloc = locate(3, 3, 1)
\tclient.screen += new /obj/hud
\tclient.screen += new /obj/gem
\tsrc << "In."
"""


def print_screen_objects(programs, home):
    """Screen objects are printed in the cells of the view where they stand, over the map."""
    with tempfile.TemporaryDirectory() as folder:
        server, port = host(programs, folder, world=SCREEN_WORLD)
        try:
            without_display = {name: value for name, value in home.items() if name != "DISPLAY"}
            player = Pravik(programs, without_display, f"orvak://127.0.0.1:{port}")
            player.read("In.")
            player.read("..g\n.@.\nh..\n")
            player.quit()
        finally:
            server.terminate()
            server.wait()


def refusals_and_lines_typed_ahead(programs, home):
    """What pravik is told to open is checked before it tries, it says why a session never began and exits with 1,
    and lines piped in before the world asks wait for the world, with no prompt of the console's own printed."""
    with tempfile.TemporaryDirectory() as folder:
        closed = socket.socket()
        closed.bind(("127.0.0.1", 0))
        closed_port = closed.getsockname()[1]
        closed.close()
        cases = [(["--world", "nosuch.qxb"], "pravik: there is no world file nosuch.qxb\n"),
                 (["orvak://127.0.0.1:99999"], "pravik: 99999 is not a port: ports run from 1 to 65535\n"),
                 ([f"orvak://127.0.0.1:{closed_port}"], f"pravik: orvak://127.0.0.1:{closed_port} could not be reached\n")]
        for arguments, said in cases:
            ran = subprocess.run([Path(programs, "pravik"), *arguments], stdin=subprocess.DEVNULL, capture_output=True,
                                 text=True, env=home, cwd=folder, timeout=60)
            assert (ran.returncode, ran.stderr) == (1, said), (arguments, ran.returncode, ran.stderr)

        server, port = host(programs, folder)
        try:
            ran = subprocess.run([Path(programs, "pravik"), f"orvak://127.0.0.1:{port}"], input="Cy\n",
                                 capture_output=True, text=True, env=home, timeout=60)
            assert ran.returncode == 0, ran
            assert "Welcome, Cy." in ran.stdout, ran.stdout
            for prompt in ("Key", "Password>", "URL"):
                assert prompt not in ran.stdout, ran.stdout
            # A ".quit" behind them is taken in its turn, once the lines before it have been typed.
            ran = subprocess.run([Path(programs, "pravik"), f"orvak://127.0.0.1:{port}"], input="Di\n.quit\n",
                                 capture_output=True, text=True, env=home, timeout=60)
            assert ran.returncode == 0 and "Welcome, Di." in ran.stdout, ran
        finally:
            server.terminate()
            server.wait()
        quit_while_a_world_says_nothing(programs, home)


def quit_while_a_world_says_nothing(programs, home):
    """A ".quit" typed behind another line, at a terminal or on a pipe, ends pravik within a few seconds while the world
    that it connects to takes the link and never begins the session."""
    with socket.socket() as silent:
        silent.bind(("127.0.0.1", 0))
        silent.listen()
        address = f"orvak://127.0.0.1:{silent.getsockname()[1]}"
        for typed in (False, True):
            player = Pravik(programs, home, address, typed=typed)
            link, _ = silent.accept()
            player.read("connected")
            started = time.monotonic()
            player.type("look")
            player.type(".quit")
            assert player.process.wait(timeout=30) == 0, typed
            assert time.monotonic() - started < 3, (typed, time.monotonic() - started)
            link.close()
            if player.output is not None:
                os.close(player.output)
                os.close(player.screen)


REACH_WORLD = """/turf
\ttext = "."
/turf/wall
\ttext = "#"
\topacity = 1
/mob
\ttext = "@"
/obj/crate
\ttext = "c"
\tverb/lift()
\t\tset src in view(5)
\t\tusr << "Lifted."
/obj/box
\ttext = "b"
\tverb/open()
\t\tset src in view(5)
\t\tusr << "Opened."
/mob/ghost
\ttext = "g"
\tinvisibility = 1
\tverb/touch()
\t\tset src in view(5)
\t\tusr << "Touched."
/world
\tmaxx = 9
\tmaxy = 3
/mob/Login()
\t..()
\tloc = locate(2, 2, 1)
\tfor(var/y = 1 to 3)
\t\tnew /turf/wall(locate(5, y, 1))
\tnew /obj/crate(locate(4, 2, 1))
\tnew /obj/box(locate(7, 2, 1))
\tnew /mob/ghost(locate(3, 2, 1))
\tsrc << "In."

/client/Command(line as command_text)
\tsrc << "You typed [line]."
"""


def reach_sight_and_hosting(programs, home):
    """Verbs come only from what the player sees: not from a box behind a wall, nor from an invisible ghost beside
    the player, though both are in reach. Then the world runs in pravik, which opens it to a second player."""
    without_display = {name: value for name, value in home.items() if name != "DISPLAY"}
    with hosted_world(programs, REACH_WORLD) as world:
        player = Pravik(programs, without_display, world.address)
        player.read("In.")
        player.read("Verbs: lift\n")
        player.type("open b\t")
        player.type("open box")
        seen = player.read("usage: open is not accessible")
        assert "Completed" not in seen, seen
        player.type("touch g\t")
        player.type("touch ghost")
        seen = player.read("usage: touch is not accessible")
        assert "Completed" not in seen, seen
        player.type("lift crate")
        player.read("Lifted.")
        player.quit()
        world.stop()

        hosting = Pravik(programs, without_display, "--world", str(Path(world.folder, "game.qxb")))
        hosting.read("In.")
        hosting.type(".host invisible")
        hosting.read("The world is open to other players on port ")
        hosted_port = hosting.read(".")
        # A second pravik on this machine would be its guest again, and take the first one's place: it joins as a
        # terminal.
        joining = Pravik(programs, without_display, f"telnet://127.0.0.1:{hosted_port}")
        joining.read("telnet>")
        joining.type("")
        joining.read("In.")
        joining.type("hello")
        joining.read("You typed hello.")
        joining.quit()
        hosting.quit()


# The host-only verb of docs/qx.md, for the key that host.txt names when it comes from the host's machine.
HOST_ONLY_WORLD = """/mob/Login()
\t..()
\tif(key == file2text("host.txt") && client.address == "127.0.0.1") verbs += /mob/trader/proc/setprice
\tsrc << "[key] in from [client.address || "nowhere"], the world on port [world.port]."

/mob/trader/proc/setprice(item as text, price as num)
\tworld << "[item] now costs [price]."
"""


def a_host_only_verb_under_both_hosts(programs, home):
    """The recipe for a verb of the host alone holds for the host's player whether `tolvane` serves the world or
    `pravik --world` runs it, and gives the verb to no other key."""
    without_display = {name: value for name, value in home.items() if name != "DISPLAY"}
    with tempfile.TemporaryDirectory() as parent:
        # Named after its folder, the world may read its folder's files under `pravik --world` too.
        folder = Path(parent, "game")
        folder.mkdir()
        Path(folder, "host.txt").write_text("nobody")
        server, port = host(programs, folder, world=HOST_ONLY_WORLD)
        try:
            # The guest key that every pravik of this computer logs in with, as the world names it.
            probe = Pravik(programs, without_display, f"orvak://127.0.0.1:{port}")
            guest = probe.read(f" in from 127.0.0.1, the world on port {port}.").split("\n")[-1]
            probe.quit()
            for key, allowed in (("nobody", False), (guest, True)):
                Path(folder, "host.txt").write_text(key)
                for arguments, shown_port in (([f"orvak://127.0.0.1:{port}"], port),
                                              (["--world", str(Path(folder, "game.qxb"))], "0")):
                    player = Pravik(programs, without_display, *arguments)
                    player.read(f"{guest} in from 127.0.0.1, the world on port {shown_port}.")
                    player.type('setprice "apple" 5')
                    player.type(".ping")
                    seen = player.read("Round trip ping-pong took ")
                    assert ("apple now costs 5." in seen) == allowed, (key, arguments, seen)
                    player.quit()
        finally:
            server.terminate()
            server.wait()


LEAVING_WORLD = """/mob/Login()
\t..()
\tsrc << "In."

/mob/verb/leave()
\tdel client
"""


def sessions_that_end(programs, home):
    """When the session that pravik was started into ends, pravik ends too: when the world lets the player go, with
    what the world said, and when the link drops, saying so and failing. Neither takes the next line for an
    address."""
    without_display = {name: value for name, value in home.items() if name != "DISPLAY"}
    with tempfile.TemporaryDirectory() as folder:
        server, port = host(programs, folder, world=LEAVING_WORLD)
        address = f"orvak://127.0.0.1:{port}"
        try:
            for arguments in ([address], ["--world", str(Path(folder, "game.qxb"))]):
                player = Pravik(programs, without_display, *arguments)
                player.read("In.")
                player.type("leave")
                player.read("Connection closed.")
                try:
                    player.type("still here")
                except BrokenPipeError:
                    pass  # pravik has ended already
                assert player.process.wait(timeout=30) == 0, arguments
                rest = player.process.stdout.read().decode()
                assert "Connecting" not in rest and "URL" not in rest, (arguments, rest)

            # An address typed in the session goes to that session, which pravik then ends with.
            moving = Pravik(programs, without_display, address)
            moving.read("In.")
            moving.type(address)
            seen = moving.read("In.")
            assert "URL" not in seen and "\0" not in seen, seen
            moving.type("leave")
            moving.read("Connection closed.")
            assert moving.process.wait(timeout=30) == 0

            dropped = Pravik(programs, without_display, address, stderr=subprocess.PIPE)
            dropped.read("In.")
            server.kill()
            server.wait()
            assert dropped.process.wait(timeout=30) == 1
            said = dropped.process.stderr.read().decode()
            # The library's debug lines are not printed in play.
            assert said == f"pravik: {address} dropped the link\n", said
        finally:
            server.kill()
            server.wait()


MARKET_WORLD = """/turf
\ttext = "."
/mob
\ttext = "@"
/world
\tmaxx = 5
\tmaxy = 5
/obj/item
\tverb/take()
\t\tset src in oview(1)
\t\tusr << "You take [src]."
/obj/item/banana
\ttext = "b"
/obj/item/apple
\tname = "red apple"
/obj/item/sword
\ticon = 'sword.png'

/mob/Login()
\t..()
\tloc = locate(3, 3, 1)
\tnew /obj/item/banana(locate(3, 4, 1))
\tsrc << "In."
\tvar/name = input(src, "What is your name, trader?") as text
\tsrc << "Hello, [name]."

/mob/verb/shout(words as text)
\tsrc << html_encode("say \\"[words]\\" & <b>")
\tsrc << "&#34;dec&#34; &#x41;hex"

/mob/verb/leave()
\tsrc << "You answered [alert(src, "Leave Brassgate?", null, "Yes", "No")]."

/mob/verb/choose()
\tvar/obj/chosen = input(src, "Which one?") as null|anything in list(new /obj/item/apple, new /obj/item/sword)
\tsrc << "You chose [chosen ? chosen.name : "nothing"]."

/mob/verb/wave()
\tsrc << "You wave."

/mob/verb/picture()
\tvar/started = world.timeofday
\tvar/picture = client.RenderIcon(new /obj/item/sword(loc))
\tsrc << "Pictured [picture ? "the sword" : "nothing"] in [world.timeofday - started] tenths."
"""


def play_the_market(programs, home):
    """A new author's market town, played on a terminal: its text reads as it does by telnet, its questions show
    their answers and take them as typed names are taken, a line that answers none of them refuses a question that may
    be refused and runs as a command, a name cut short names the thing, a picture is answered at once, and the
    library's debug lines stay off the error stream."""
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(Path(__file__).resolve().parents[2] / "examples" / "cellars" / "icons" / "sword.png", folder)
        server, port = host(programs, folder, world=MARKET_WORLD)
        try:
            without_display = {name: value for name, value in home.items() if name != "DISPLAY"}
            player = Pravik(programs, without_display, f"orvak://127.0.0.1:{port}", typed=True,
                            stderr=subprocess.PIPE)
            # The verb panel's line comes while the question waits, and the question stands whole below it.
            player.read("Verbs: ")
            seen = player.read("\n") + "\n" + player.read("What is your name, trader?> ")
            assert "?> V" not in seen, seen
            player.type("Ada")
            player.read("Hello, Ada.")
            player.type("shout hi")
            player.read('say "hi" & <b>\r\n')
            player.read('"dec" Ahex\r\n')
            player.type("leave")
            player.read("Choices: Yes, No")
            player.read("Leave Brassgate? [Yes]> ")
            # An alert cannot be refused: a line that names none of its answers has them shown again.
            player.type("wave")
            player.read("Invalid entry: wave")
            player.read("Choices: Yes, No")
            player.type("n")
            player.read("You answered No.")
            for typed, chosen in (("red app", "red apple"), ("red apple", "red apple"), ("", "nothing")):
                player.type("choose")
                player.read("Choices: red apple, sword")
                player.read("Which one?> ")
                player.type(typed)
                player.read(f"You chose {chosen}.")
            player.type("choose")
            player.read("Which one?> ")
            player.type("wave")
            player.read("You chose nothing.")
            player.read("You wave.")
            player.type("take ban")
            player.read("You take the banana.")
            player.type("picture")
            pictured, tenths = player.read(" tenths.").rsplit(" in ", 1)
            assert pictured.endswith("Pictured the sword") and int(tenths) <= 10, (pictured, tenths)
            player.quit()
            said = player.process.stderr.read().decode()
            assert said == "", said
        finally:
            server.terminate()
            server.wait()


FILES_WORLD = """/mob/Login()
\t..()
\tsrc << "Ready."

/mob/verb/keep(text as text)
\tvar/savefile/S = new
\tS["x"] << text
\tsrc << "Exported [client.Export(S)]."

/mob/verb/restore()
\tvar/savefile/S = new(client.Import())
\tvar/v
\tS["x"] >> v
\tsrc << "Imported [v]."

/mob/verb/launch()
\tsrc << run(file("notes.txt"))

/mob/verb/download()
\tsrc << ftp(file("notes.txt"))
"""


def play_with_files(programs, home):
    """What the world saves on the player's machine comes back in a later session; a file to run is kept where the
    player is told, and a file to save waits for the player, whose no leaves nothing written."""
    with tempfile.TemporaryDirectory() as folder:
        Path(folder, "notes.txt").write_text("a note")
        server, port = host(programs, folder, world=FILES_WORLD)
        address = f"orvak://127.0.0.1:{port}"
        try:
            first = Pravik(programs, home, address)
            first.read("Ready.")
            first.type("keep \"first words\"")
            first.read("Exported 1.")
            first.type(".ping")
            first.read("Round trip ping-pong took ")
            first.quit()

            downloads = Path(folder, "downloads")
            downloads.mkdir()
            later = Pravik(programs, home, address, cwd=downloads)
            later.read("Ready.")
            later.type("restore")
            later.read("Imported first words.")
            # A savefile that cannot be written: a folder stands where it would go.
            saved = list(Path(home["XDG_DATA_HOME"]).rglob("*.sav"))
            assert len(saved) == 1, saved
            saved[0].unlink()
            saved[0].mkdir()
            later.type("keep \"second words\"")
            later.read("Failed to save client-side savefile")
            later.read("Exported 0.")
            saved[0].rmdir()

            # A terminal opens nothing, and offers to open nothing: the file to open is kept, and the player told where.
            later.type("launch")
            later.read("The world sent notes.txt (6 bytes) to be opened, which a terminal does not do; it is kept at ")
            assert Path(later.read("\n")).read_text() == "a note"
            later.type(".configure query-files on")
            later.type("download")
            # The file's name is offered; an empty answer, typed as quotes, refuses the file.
            later.read("Download notes.txt (6 bytes) [notes.txt]>")
            later.type('""')
            later.type("say done")
            time.sleep(1)
            later.quit()
            assert not any(downloads.iterdir()), list(downloads.iterdir())
        finally:
            server.terminate()
            server.wait()


LINKING_WORLD = """/mob/Login()
\t..()
\tsrc << "Welcome to [world.name], [key]."

/mob/verb/go()
\tsrc << link(file2text("link.txt"))
"""


def follow_a_worlds_link(programs, home):
    """A world's link to another running world takes the player there, and the player's session goes on in it; with
    query-links on the player is asked first. A link that leads to no world and no web page is not followed."""
    with tempfile.TemporaryDirectory() as first_folder, tempfile.TemporaryDirectory() as second_folder:
        first, first_port = host(programs, first_folder, world=LINKING_WORLD + '/world/name = "Harbour"\n')
        second, second_port = host(programs, second_folder, world=LINKING_WORLD + '/world/name = "Hill"\n')
        try:
            Path(first_folder, "link.txt").write_text(f"orvak://127.0.0.1:{second_port}")
            Path(second_folder, "link.txt").write_text(f"orvak://127.0.0.1:{first_port}")
            player = Pravik(programs, home, f"orvak://127.0.0.1:{first_port}")
            player.read("Welcome to Harbour, ")
            player.type("go")
            player.read(f"Connecting to orvak://127.0.0.1:{second_port}...connected")
            player.read("Welcome to Hill, ")
            player.type(".configure query-links on")
            player.type("go")
            player.read(f"Accept URL (orvak://127.0.0.1:{first_port})?")
            player.type("yes")
            player.read("Welcome to Harbour, ")
            # The option is the player's for later sessions too.
            player.type(".configure query-links off")
            # A text of another scheme is no world's address, nor a web address, and is not followed.
            for link in ("javascript:alert(1)", "javascript://alert(1)", "data://text/html,hi"):
                Path(first_folder, "link.txt").write_text(link)
                player.type("go")
                player.type(".ping")
                seen = player.read("Round trip ping-pong took ")
                assert "Connecting" not in seen and link.split(":")[0] not in seen, seen
            player.quit()
        finally:
            for server in (first, second):
                server.terminate()
                server.wait()


PAYLOAD_WORLD = """/mob/Login()
\t..()
\ttry
\t\tsrc << "Read [file2text("payload.txt")]."
\tcatch(var/exception/error)
\t\tsrc << error.name
"""


def host_worlds_by_their_names(programs, home):
    """A world that pravik runs reaches the files of its folder when it is named after the folder, and none when it is
    not, whatever its folder says of which worlds are trusted."""
    with tempfile.TemporaryDirectory() as parent:
        folder = Path(parent, "keep")
        Path(folder, "cfg").mkdir(parents=True)
        Path(folder, "cfg", "tolvane.txt").write_text("trusted-world /\n")
        Path(folder, "payload.txt").write_text("the payload")
        Path(folder, "keep.qx").write_text(PAYLOAD_WORLD)
        Path(folder, "keep.qxe").write_text('#include "keep.qx"\n')
        subprocess.run([Path(programs, "karnap"), "keep.qxe"], cwd=folder, check=True, stdout=subprocess.DEVNULL)
        shutil.copy(Path(folder, "keep.qxb"), Path(folder, "other.qxb"))
        for world, said in (("keep.qxb", "Read the payload."),
                            ("other.qxb", "Safety violation: tried to access 'payload.txt' outside of current "
                                          "directory.")):
            hosted = Pravik(programs, home, "--world", str(Path(folder, world)))
            hosted.read(said)
            hosted.quit()


def play_from_a_home_that_cannot_be_written(programs):
    """A player whose home nothing can be written to, not even by root (a file stands where its folders would be),
    logs in as a guest whose key lasts as long as pravik, and is told so once."""
    with tempfile.TemporaryDirectory() as folder:
        server, port = host(programs, folder)
        try:
            Path(folder, "home").write_text("")
            ran = subprocess.run([Path(programs, "pravik"), f"orvak://127.0.0.1:{port}"], input="Ro\n",
                                 capture_output=True, text=True, env=player_home(str(Path(folder, "home"))),
                                 timeout=60)
            assert ran.returncode == 0, ran
            told = "Keys and settings cannot be kept in your user folder; you play as a guest whose key lasts until the"
            assert ran.stdout.count(told) == 1 and "Welcome, Ro." in ran.stdout, ran.stdout
        finally:
            server.terminate()
            server.wait()
        # A file that the world sends to be opened has nowhere to be kept, and the player hears so.
        files = Path(folder, "files")
        files.mkdir()
        Path(files, "notes.txt").write_text("a note")
        server, port = host(programs, files, world=FILES_WORLD)
        try:
            ran = subprocess.run([Path(programs, "pravik"), f"orvak://127.0.0.1:{port}"], input="launch\n",
                                 capture_output=True, text=True, env=player_home(str(Path(folder, "home"))),
                                 timeout=60)
            assert ran.returncode == 0, ran
            told = "notes.txt (6 bytes), which the world sent to be opened, could not be kept: there is no cache folder"
            assert told in ran.stdout, ran.stdout
        finally:
            server.terminate()
            server.wait()


def main(programs):
    with tempfile.TemporaryDirectory() as folder:
        home = player_home(folder)
        usage = subprocess.run([Path(programs, "pravik"), "--help"], capture_output=True, text=True, env=home)
        assert usage.returncode == 0 and "Usage: pravik [--debug] [--save-frame FILE.png] [ADDRESS]" in usage.stdout, usage

        server, port = host(programs, folder)
        address = f"orvak://127.0.0.1:{port}"
        try:
            # With an address it logs in as a guest.
            guest = Pravik(programs, home, address)
            # The style sheet of the world's script is not shown, not even as an empty line.
            seen = guest.read("What is your name?")
            assert "color" not in seen and "\n\n" not in seen, seen
            guest.type("Ada")
            guest.read("Welcome, Ada.")
            guest.read("[Stats] Health: 10")
            # A choice of the world's list, named by its last word: the world finds the whole of it.
            guest.type("choose")
            guest.read("Which colour?")
            guest.type("green")
            guest.read("You chose pale green.")
            # A question's default is shown, and an empty line takes it; a typed answer still wins.
            guest.type("plant")
            guest.read("Garden: How many seeds? [3]>")
            guest.type("")
            guest.read("You plant 3 seeds.")
            guest.type("plant")
            guest.read("How many seeds? [3]>")
            guest.type("5")
            guest.read("You plant 5 seeds.")
            # A question that allows no value says how to give none; an empty line still takes the default.
            guest.type("sow")
            guest.read("Garden: How many seeds to sow? [3, or .none for none]>")
            guest.type(".none")
            guest.read("You sow none.")
            guest.type("sow")
            guest.read("How many seeds to sow? [3, or .none for none]>")
            guest.type("")
            guest.read("You sow 3 seeds.")
            # Once the question is over, the next one without none shows only its default.
            guest.type("plant")
            guest.read("How many seeds? [3]>")
            guest.type("4")
            guest.read("You plant 4 seeds.")
            # The console's help, for the prompt and for a topic.
            guest.type(".help")
            guest.read("HELP is on the way...")
            guest.read("commands:")
            guest.type(".help .ping")
            guest.read(".ping (test your connection to the current world)")
            # A terminal has no window to tell the size of.
            guest.type("size")
            guest.read("The window is of no size.")
            # A page for a window of its own, which a terminal does not have, is printed as text.
            guest.type("notes")
            guest.read("Seeds\nThey grow slowly.\nWater them:\n\nat dawn\nat dusk\n\n\nSun Rain \nThen wait.\n")
            guest.type(".configure echo-commands on")
            guest.quit()

            # Without one the console asks: the key, its password (empty for the guest) and the address.
            typed = Pravik(programs, home)
            typed.read("Key [Guest]>")
            typed.type("Guest")
            typed.read("Password>")
            typed.type("")
            typed.read(f"URL [{address}]>")
            typed.type(address)
            typed.read("Logging In>")
            typed.read("What is your name?")
            typed.type("Bo")
            typed.read("Welcome, Bo.")
            typed.type(".configure")
            typed.read("echo-commands on")
            typed.quit()

            # With --world it runs the world itself, with no port of its own, and plays it as its host.
            hosted = Pravik(programs, home, "--world", str(Path(folder, "game.qxb")))
            hosted.read("What is your name?")
            hosted.type("Cy")
            hosted.read("Welcome, Cy.")
            hosted.quit()
        finally:
            server.terminate()
            server.wait()
        play_the_market(programs, home)
        play_from_a_home_that_cannot_be_written(programs)
        follow_a_worlds_link(programs, home)
        play_example(programs, home)
        play_by_telnet(programs, home)
        play_with_files(programs, home)
        host_worlds_by_their_names(programs, home)
        print_the_map(programs, home)
        print_screen_objects(programs, home)
        refusals_and_lines_typed_ahead(programs, home)
        reach_sight_and_hosting(programs, home)
        sessions_that_end(programs, home)
        a_host_only_verb_under_both_hosts(programs, home)


if __name__ == "__main__":
    main(sys.argv[1])
