#!/usr/bin/env python3
"""What a player types reaches a world that never falls silent or keeps sending the player on, `.quit` ends pravik
whatever the world does, even while a world that pravik runs waits on a server, a signal ends it with a status that
says so, and an alias's unfinished line waits in the input line: pravik_input_test.py PROGRAM_FOLDER"""

import contextlib
import fcntl
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
sys.path.insert(0, str(Path(__file__).parent.parent / "language"))
from pravik_test import HostedWorld, Pravik, hosted_world, player_home  # noqa: E402
from surroundings import StandInSqlServer  # noqa: E402

CHATTY_WORLD = """/mob/Login()
\t..()
\tsrc << "In."
\tspawn()
\t\twhile(src)
\t\t\tsrc << "Tick."
\t\t\tsleep(1)

/mob/verb/hello()
\tsrc << "Hello back."
"""

# Every login sends the player back to the same world, after a pause of DELAY ticks.
LOOPING_WORLD = """/mob/Login()
\t..()
\tsrc << "In."
\tsleep(DELAY)
\tsrc << link("orvak://127.0.0.1:[world.port]")

/mob/verb/hello()
\tsrc << "Hello back."
"""

ALIASES = """alias
\tgreet(who as text)
\t\treturn "say hello [who]\\nsay \\..."
\tquiz()
\t\treturn "ask\\nsay \\..."
"""

ALIAS_WORLD = """#include "keys.qxs"

/mob/Login()
\t..()
\tsrc << "In."

/mob/verb/say(words as text)
\tsrc << "You say: [words]."

/mob/verb/ask()
\tsrc << "Named [input(src, "Your name?") as text]."
"""

# Connected to a database server at PORT, and writes to it as the world ends.
SAVING_WORLD = """var/con = _qx_db_new_con()

/world/New()
\t..()
\tworld.log << "Connected: [_qx_db_connect(con, "dbi:mysql:shop:127.0.0.1:PORT", "orvak", "", 0, "")]."

/world/Del()
\t_qx_db_execute(_qx_db_new_query(), "INSERT INTO wins VALUES (1)", con, 0, null)
\t..()

/mob/Login()
\t..()
\tsrc << "In."
"""

# Waits as it starts, when AT_START is 1, and in its verbs: on a database server at PORT that never answers a
# statement, or on a lock of its settings that another program holds.
WAITING_WORLD = """var/con = _qx_db_new_con()

/proc/wait_on_server()
\t_qx_db_connect(con, "dbi:mysql:shop:127.0.0.1:PORT", "orvak", "", 0, "")
\t_qx_db_execute(_qx_db_new_query(), "SELECT 1", con, 0, null)

/world/New()
\t..()
\tif(AT_START) wait_on_server()

/mob/Login()
\t..()
\tsrc << "In."

/mob/verb/query()
\twait_on_server()
\tsrc << "Waited."

/mob/verb/settle()
\tworld.SetConfig("APP/admin", "alice", "1")
\tsrc << "Waited."

/mob/verb/hello()
\tsrc << "Hello back."
"""

# How long a sanitized build takes for what a plain one does in a second.
SLOWDOWN = 5 if os.environ.get("ORVAK_SANITIZED") else 1

# The most links that the client follows in a quick run before it refuses the rest.
MOST_LINKS_IN_A_RUN = 5


def wait_for_exit(player, seconds):
    try:
        return player.process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        player.process.kill()
        raise AssertionError(f"pravik still ran {seconds} s after it was told to quit: {player.unread[-500:]!r}")


def rest_of_output(player):
    """All that pravik printed after the last read, once it has ended."""
    if player.output is not None:
        os.close(player.output)  # the terminal's other side, so that its end is seen
    while True:
        try:
            piece = os.read(player.screen, 4096)
        except OSError:
            piece = b""  # a terminal whose other side has closed
        if not piece:
            return player.unread
        player.unread += piece.decode(errors="replace")


def typed_ahead_on_a_pipe(programs, home, address):
    """Lines typed before the world asks, on a pipe: each is taken in its turn, the verb runs and `.quit` ends it."""
    player = Pravik(programs, home, address)
    player.type("hello")
    player.type(".quit")
    assert wait_for_exit(player, 15) == 0
    return rest_of_output(player)


def a_world_that_never_falls_silent(programs, home):
    with hosted_world(programs, CHATTY_WORLD) as world:
        seen = typed_ahead_on_a_pipe(programs, home, world.address)
        assert "Hello back." in seen and "Tick." in seen, seen

        # At a terminal a line typed while pravik connects is taken too, and `.quit` ends it at once.
        player = Pravik(programs, home, world.address, typed=True)
        player.type("hello")
        player.read("Hello back.")
        player.read("Tick.")
        player.type(".quit")
        assert wait_for_exit(player, 5) == 0


def a_world_that_links_back_to_itself(programs, home):
    """A loop of links is broken after a few quick links, the player told so once; a `.quit` typed inside a slower
    loop ends pravik before the loop is broken."""
    with hosted_world(programs, LOOPING_WORLD.replace("DELAY", "0")) as world:
        seen = typed_ahead_on_a_pipe(programs, home, world.address)
        assert seen.count("Link not followed: ") == 1, seen
        # The login that pravik began, and one for each link that it followed.
        assert seen.count("In.") == MOST_LINKS_IN_A_RUN + 1, seen
        assert "Hello back." in seen, seen

    with hosted_world(programs, LOOPING_WORLD.replace("DELAY", "5")) as world:
        seen = typed_ahead_on_a_pipe(programs, home, world.address)
        assert "Hello back." in seen and "Link not followed" not in seen, seen

        player = Pravik(programs, home, world.address, typed=True)
        player.read("In.")
        player.read("In.")
        player.type(".quit")
        assert wait_for_exit(player, 5) == 0
        seen = rest_of_output(player)
        assert "Link not followed" not in seen and "In." not in seen, seen


def a_signal_ends_it_as_interrupted(programs, home):
    """A signal to stop ends pravik with 128 and the signal's number, as a shell would report it."""
    with hosted_world(programs, CHATTY_WORLD) as world:
        for sent in (signal.SIGINT, signal.SIGTERM):
            player = Pravik(programs, home, world.address)
            player.read("Tick.")
            player.process.send_signal(sent)
            status = wait_for_exit(player, 15)
            assert status == 128 + sent, (sent, status)


def a_peer_that_never_answers(programs, home):
    """A peer that takes the connection and never says a word: `.quit`, on a pipe or at a terminal, and a signal end
    pravik within a few seconds, not after the client's ten seconds of waiting for the link to close; left alone,
    pravik gives the world up when its half minute to begin the session is over, and not later."""
    with socket.socket() as silent:
        silent.bind(("127.0.0.1", 0))
        silent.listen()
        address = f"orvak://127.0.0.1:{silent.getsockname()[1]}"
        waiting = [Pravik(programs, home, address, typed=typed, stderr=subprocess.PIPE) for typed in (False, True)]
        started = time.monotonic()
        for typed in (True, False):
            player = Pravik(programs, home, address, typed=typed)
            player.read("connected")
            player.type(".quit")
            asked = time.monotonic()
            assert wait_for_exit(player, 3 * SLOWDOWN) == 0, typed
            print(f"\n.quit while connecting, {'at a terminal' if typed else 'on a pipe'}: ended after "
                  f"{time.monotonic() - asked:.2f} s")
        signalled = Pravik(programs, home, address)
        signalled.read("connected")
        signalled.process.send_signal(signal.SIGTERM)
        assert wait_for_exit(signalled, 6) == 128 + signal.SIGTERM
        for player in waiting:
            assert wait_for_exit(player, 40 * SLOWDOWN) == 1
            took = time.monotonic() - started
            told = player.process.stderr.read().decode()
            print(f"gave the silent world up after {took:.2f} s: {told.strip()}")
            assert "did not answer within 30 seconds" in told, told
            assert 29 < took < 30 + 2 * SLOWDOWN, took


def a_hosted_world_that_waits_on_a_server_as_it_ends(programs, home):
    """A world inside pravik whose end waits on a database server that never answers: `.quit` ends pravik soon, as a
    signal does, and not when the wait reaches its own bound of half a minute."""
    with StandInSqlServer("", answers=False) as mute, tempfile.TemporaryDirectory() as folder:
        Path(folder, "game.qxe").write_text(SAVING_WORLD.replace("PORT", str(mute.port)))
        subprocess.run([Path(programs, "karnap"), "game.qxe"], cwd=folder, check=True, stdout=subprocess.DEVNULL)
        for count, stop in enumerate(("quit", signal.SIGTERM), 1):
            hosted = Pravik(programs, home, "--world", str(Path(folder, "game.qxb")), stderr=subprocess.DEVNULL)
            hosted.read("In.")
            if stop == "quit":
                hosted.type(".quit")
            else:
                hosted.process.send_signal(stop)
            assert wait_for_exit(hosted, 6) == (0 if stop == "quit" else 128 + stop), stop
            assert mute.clients == count, stop


def a_hosted_world_that_waits_on_a_server(programs, home):
    """While a world inside pravik waits on a database server that never answers, as it starts or in a verb, or on a
    lock of its settings, pravik still hears its input: a `.quit` typed or piped cuts the wait short at once, as a
    signal does, and pravik ends a second or two later, not at the wait's own bound (half a minute for a statement,
    five seconds for a lock). A line typed before it is taken once the wait is over."""
    rows = [("start", None, "pipe", ".quit"), ("start", None, "terminal", ".quit"), ("verb", "query", "pipe", ".quit"),
            ("verb", "query", "terminal", ".quit"), ("verb", "settle", "terminal", ".quit"),
            ("verb", "query", "terminal", signal.SIGINT), ("verb", "query", "pipe", signal.SIGTERM)]
    with (StandInSqlServer("", answers=False) as mute, tempfile.TemporaryDirectory() as folder,
          contextlib.ExitStack() as held):
        # Each world is named after its folder, which it keeps its settings in.
        for world in ("start", "verb"):
            Path(folder, world, "cfg").mkdir(parents=True)
            Path(folder, world, f"{world}.qxe").write_text(
                WAITING_WORLD.replace("PORT", str(mute.port)).replace("AT_START", str(int(world == "start"))))
            subprocess.run([Path(programs, "karnap"), f"{world}.qxe"], cwd=Path(folder, world), check=True,
                           stdout=subprocess.DEVNULL)
        lock = held.enter_context(open(Path(folder, "verb", "cfg", "admin.txt.lk"), "w"))
        fcntl.flock(lock, fcntl.LOCK_EX)
        for row in rows:
            world, verb, typed, stop = row
            statements = mute.clients
            hosted = Pravik(programs, home, "--world", str(Path(folder, world, f"{world}.qxb")),
                            typed=typed == "terminal", stderr=subprocess.DEVNULL)
            if verb:
                hosted.read("In.")
                hosted.type(verb)
            # The world has logged in to the server and sent its statement, or stands at the lock.
            deadline = time.monotonic() + 30
            while verb != "settle" and mute.clients == statements and time.monotonic() < deadline:
                time.sleep(0.05)
            time.sleep(0.5 if verb == "settle" else 0.2)
            asked = time.monotonic()
            if stop == ".quit":
                if verb:
                    hosted.type("hello")
                hosted.type(stop)
            else:
                hosted.process.send_signal(stop)
            assert wait_for_exit(hosted, 4 * SLOWDOWN) == (0 if stop == ".quit" else 128 + stop), row
            ending = time.monotonic() - asked
            seen = rest_of_output(hosted)
            if verb and stop == ".quit":
                assert "Hello back." in seen.split("Waited.", 1)[-1], (row, seen)
            print(f"{row}: ended {ending:.2f} s after it was told to", flush=True)


def an_aliases_unfinished_line(programs, home):
    """An alias's lines run as commands, and its last piece, which no line end finishes, is the start of the next
    line typed: printed on a pipe, shown after the prompt at a terminal."""
    with tempfile.TemporaryDirectory() as folder:
        Path(folder, "keys.qxs").write_text(ALIASES)
        world = HostedWorld(programs, folder, ALIAS_WORLD)
        try:
            player = Pravik(programs, home, world.address)
            player.read("In.")
            player.type("greet Bo")
            player.read("Input line: say \n")
            player.read("You say: hello Bo.")
            player.type("bye")
            player.read("You say: bye.")
            # The input line is taken once; what the player typed of a line that is not complete is not kept, and
            # the player types it again whole.
            player.type("say")
            player.read("usage: say")
            player.type("say again")
            seen = player.read("You say: again.")
            assert "Input line" not in seen and "saysay" not in seen, seen
            # A question that comes meanwhile is answered on its own, and the input line waits for the next command.
            player.type("quiz")
            player.read("Input line: say \n")
            player.read("Your name?")
            player.type("Ada")
            player.read("Named Ada.")
            player.type("bye")
            player.read("You say: bye.")
            player.quit()

            typed = Pravik(programs, home, world.address, typed=True)
            typed.read("In.")
            typed.type("greet Bo")
            typed.read("You say: hello Bo.")
            typed.read("> say ")
            typed.type("bye")
            typed.read("You say: bye.")
            # What the alias left in the line does not swallow a `.quit`.
            typed.type("greet Bo")
            typed.read("You say: hello Bo.")
            typed.type(".quit")
            assert wait_for_exit(typed, 5) == 0
        finally:
            world.stop()


def main(programs):
    with tempfile.TemporaryDirectory() as folder:
        without_display = {name: value for name, value in player_home(folder).items() if name != "DISPLAY"}
        a_world_that_never_falls_silent(programs, without_display)
        a_world_that_links_back_to_itself(programs, without_display)
        a_signal_ends_it_as_interrupted(programs, without_display)
        a_peer_that_never_answers(programs, without_display)
        a_hosted_world_that_waits_on_a_server_as_it_ends(programs, without_display)
        a_hosted_world_that_waits_on_a_server(programs, without_display)
        an_aliases_unfinished_line(programs, without_display)


if __name__ == "__main__":
    main(sys.argv[1])
