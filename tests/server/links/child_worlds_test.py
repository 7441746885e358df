#!/usr/bin/env python3
"""A lobby starts a race world as its child, asks it topics and sends players to it, against tolvane: what the lobby
hears when the race stops answering, and what becomes of the race when the lobby ends however it ends. Then a world
that pravik runs asks for a child: child_worlds_test.py PROGRAM_FOLDER"""

import contextlib
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

# One world file, the lobby without parameters and the race with "race=1". A terminal in the lobby types what it asks.
WORLD = """/world/New()
\tif(world.params["race"])
\t\tworld.log << "race up"
\t\treturn
\tspawn(1) StartRace()

var/race

/world/proc/StartRace()
\trace = startup(null, null, "-ip", world.params["ip"] || "127.0.0.1", world.params["browsers"] || "-nowebclient", "-params", "race=1")
\tworld.log << "race at [race]"

/world/Del()
\tif(!world.params["race"] && world.params["tell"]) world.Export("[race]?over")
\tif(world.params["race"]) world.log << "race ends"
\t..()

/world/Topic(T)
\tif(T == "slow")
\t\tsleep(40)
\t\treturn "slow answer"
\treturn "pong"

/mob/Login()
\t..()
\tsrc << "In."

/client/Command(line)
\tvar/started = world.timeofday
\tif(copytext(line, 1, 4) == "db ")
\t\tsrc << "Asking."
\t\tvar/con = _qx_db_new_con()
\t\twhile(1)
\t\t\t_qx_db_connect(con, "dbi:mysql:shop:127.0.0.1:[copytext(line, 4)]", "orvak", "", 0, "")
\tswitch(line)
\t\tif("ping", "slow")
\t\t\tvar/answer = world.Export("[race]?[line]")
\t\t\tsrc << "[line]: [isnull(answer) ? "null" : answer] after [world.timeofday - started]"
\t\tif("shutdown")
\t\t\tshutdown(race)
\t\t\tsrc << "shut down after [world.timeofday - started]"
\t\tif("go")
\t\t\tsrc << link("orvak://[race]")
\t\t\tsrc << "Sent."
"""

SECONDS = 30


class Terminal:
    def __init__(self, port):
        self.socket = socket.create_connection(("127.0.0.1", port), timeout=SECONDS)
        self.unread = b""
        # The world greets a terminal after a second of silence.
        self.read("(Hit enter to continue.)")
        self.type("")

    def read(self, wanted):
        """Everything before `wanted`, which is consumed with it."""
        deadline = time.monotonic() + SECONDS
        while wanted.encode() not in self.unread:
            assert time.monotonic() < deadline, f"no {wanted!r} in {self.unread!r}"
            piece = self.socket.recv(4096)
            assert piece, f"the connection ended before {wanted!r}: {self.unread!r}"
            self.unread += piece
        before, self.unread = self.unread.split(wanted.encode(), 1)
        return before.decode(errors="replace")

    def type(self, line):
        self.socket.sendall(f"{line}\r\n".encode())

    def tenths(self, command, answer):
        """How long, in tenths of a second as the world counts them, the command took to give the answer."""
        self.type(command)
        self.read(f"{answer} after ")
        return int(self.read("\n").strip())


def wait_for(test, seconds=SECONDS):
    deadline = time.monotonic() + seconds
    while not test():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.1)
    return True


def is_running(pid):
    """Not ended, nor ended and left for its parent to collect."""
    try:
        return Path(f"/proc/{pid}/stat").read_text().split(") ")[1][0] != "Z"
    except FileNotFoundError:
        return False


class Lobby:
    """The lobby, served from a folder of its own on a free port, and the race that it started."""

    def __init__(self, programs, folder, *options):
        self.folder = folder
        self.log_path = Path(folder, "server.log")
        log = open(self.log_path, "w")
        self.server = subprocess.Popen([Path(programs, "tolvane"), "lobby.qxb", "0", "-ip", "127.0.0.1", *options],
                                       cwd=folder, stdout=log, stderr=subprocess.STDOUT)
        assert wait_for(lambda: "race at 127.0.0.1:" in self.log()), self.log()
        self.port = int(self.log().split("World opened on network port ")[1].split()[0])
        self.race_port = int(self.log().split("race at 127.0.0.1:")[1].split()[0])
        self.race = self.child()

    def log(self):
        return self.log_path.read_text()

    def child(self):
        for task in Path(f"/proc/{self.server.pid}/task").iterdir():
            children = Path(task, "children").read_text().split()
            if children:
                return int(children[0])
        raise AssertionError(f"the lobby has no child: {self.log()}")

    def end(self, signal_number):
        """Seconds until the lobby has ended."""
        started = time.monotonic()
        self.server.send_signal(signal_number)
        self.server.wait(timeout=60)
        return time.monotonic() - started

    def close(self):
        for pid in (self.server.pid, self.race):
            if is_running(pid):
                os.kill(pid, signal.SIGKILL)
        self.server.wait()


def compile_lobby(programs, folder):
    Path(folder, "lobby.qx").write_text(WORLD)
    Path(folder, "lobby.qxe").write_text('#include "lobby.qx"\n')
    subprocess.run([Path(programs, "karnap"), "lobby.qxe"], cwd=folder, check=True, stdout=subprocess.DEVNULL)


def a_race_that_stops_answering(programs, folder):
    """A topic whose answer takes longer than the bound still comes; one of a race that was stopped comes back null
    within the bound, and shutdown() ends the stopped race. A terminal player sent to the race is shown where, and
    the lobby's log says so."""
    lobby = Lobby(programs, folder)
    try:
        player = Terminal(lobby.port)
        player.read("In.")
        assert player.tenths("ping", "ping: pong") < 10
        assert player.tenths("slow", "slow: slow answer") >= 40
        player.type("go")
        # As the terminal shows it: the address in colour, the line folded to its width.
        seen = " ".join(re.sub("\x1b\\[[0-9;]*[A-Za-z]", "", player.read("Sent.")).split())
        assert f"The world sends you on to orvak://127.0.0.1:{lobby.race_port}, which a terminal cannot follow." in seen, seen
        assert "plays on a terminal, which cannot follow a link: shown the address orvak://" in lobby.log()

        os.kill(lobby.race, signal.SIGSTOP)
        for _ in range(3):
            unanswered = player.tenths("ping", "ping: null")
            assert 15 <= unanswered <= 35, unanswered
        assert "has said nothing for 2 seconds: what was asked of it gets null" in lobby.log()
        waited = player.tenths("shutdown", "shut down")
        assert waited <= 80, waited
        assert wait_for(lambda: not is_running(lobby.race), 5), "the stopped race still runs"
        assert "did not end within 5 seconds of being asked, and was stopped" in lobby.log()
        print(f"a stopped race: null after {unanswered / 10}s, shut down after {waited / 10}s")
    finally:
        lobby.close()


# How the lobby ends, whether the race was stopped first, and whether the lobby's Del asks the race a topic.
ENDINGS = [
    (signal.SIGTERM, True, True),
    (signal.SIGTERM, False, False),
    (signal.SIGKILL, False, False),
]


def races_end_with_their_lobby(programs, folder):
    """However the lobby ends, its race does not outlive it, and the race's players are told why; the lobby ends within
    five seconds of being told to, though its race has stopped answering."""
    for signal_number, stopped, tells in ENDINGS:
        case = f"{signal.Signals(signal_number).name}, race stopped: {stopped}, Del asks it: {tells}"
        lobby = Lobby(programs, folder, *(["-params", "tell=1"] if tells else []))
        try:
            racer = None if stopped else Terminal(lobby.race_port)
            if racer:
                racer.read("In.")
            else:
                os.kill(lobby.race, signal.SIGSTOP)
            took = lobby.end(signal_number)
            assert took < 5, f"{case}: the lobby took {took:.1f}s to end"
            assert wait_for(lambda: not is_running(lobby.race), 10), f"{case}: the race outlives its lobby"
            if racer:
                racer.read("The world that started this one has ended, and this one ends with it.")
                assert "the world that started this one has ended; this one ends too" in lobby.log(), lobby.log()
            print(f"{case}: the lobby ended after {took:.1f}s, and its race with it")
        finally:
            lobby.close()


def a_race_that_waits_on_a_database_ends_with_its_lobby(programs, folder):
    """A race whose thread asks a silent database server again and again, each wait 5 s long, hears of its lobby's
    kill -9 in the wait, and ends within 2 s of it as if told to, its players told why and its Del run."""
    lobby = Lobby(programs, folder)
    try:
        with socket.socket() as silent:
            silent.bind(("127.0.0.1", 0))
            silent.listen(100)
            racer = Terminal(lobby.race_port)
            racer.read("In.")
            # What the race writes leaves at the end of the turn, which its loop holds back.
            racer.type(f"db {silent.getsockname()[1]}")
            time.sleep(2)
            killed = time.monotonic()
            lobby.server.kill()
            assert wait_for(lambda: not is_running(lobby.race), 10), "the race outlives its lobby"
            took = time.monotonic() - killed
            racer.read("Asking.")
            racer.read("The world that started this one has ended, and this one ends with it.")
        assert took < 2, f"the race took {took:.1f}s to end"
        assert "race ends" in lobby.log(), lobby.log()
        print(f"a race that waits on a database ended {took:.2f}s after its lobby's kill -9")
    finally:
        lobby.close()


def listening_addresses(port):
    """The addresses on which something of this machine listens at the port."""
    found = []
    for row in Path("/proc/net/tcp").read_text().splitlines()[1:]:
        columns = row.split()
        address, listening_port = columns[1].split(":")
        if columns[3] == "0A" and int(listening_port, 16) == port:
            found.append(socket.inet_ntoa(bytes.fromhex(address)[::-1]))
    return found


def a_lobby_that_is_not_trusted_widens_no_race(programs, folder):
    """A lobby that runs safe, on the loopback address alone and taking no browsers, asks for its race on every
    address and taking browsers: the race listens on the loopback address alone, and answers no browser there."""
    lobby = Lobby(programs, folder, "-nowebclient", "-params", "ip=0.0.0.0&browsers=-webclient")
    try:
        assert "Auto-safety mode: safe" in lobby.log(), lobby.log()
        assert listening_addresses(lobby.race_port) == ["127.0.0.1"], listening_addresses(lobby.race_port)
        with socket.create_connection(("127.0.0.1", lobby.race_port), timeout=SECONDS) as browser:
            browser.sendall(b"GET /query HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            answer = b""
            with contextlib.suppress(ConnectionResetError):
                while piece := browser.recv(4096):
                    answer += piece
        assert b"HTTP/1.1 200" not in answer, answer
        print(f"a race asked for on every address listens on {listening_addresses(lobby.race_port)}")
    finally:
        lobby.close()


def a_world_that_pravik_runs_starts_no_child(programs, folder):
    """It is told why in its log, and startup() gives null."""
    folder = Path(folder, "hosted")
    folder.mkdir()
    Path(folder, "hosted.qx").write_text('/world/New()\n\tworld.log << "startup gives [startup(null, null)]."\n')
    Path(folder, "hosted.qxe").write_text('#include "hosted.qx"\n')
    subprocess.run([Path(programs, "karnap"), "hosted.qxe"], cwd=folder, check=True, stdout=subprocess.DEVNULL)
    home = os.environ | {"HOME": folder, "XDG_CONFIG_HOME": f"{folder}/config", "XDG_DATA_HOME": f"{folder}/data"}
    home.pop("DISPLAY", None)
    ran = subprocess.run([Path(programs, "pravik"), "--world", "hosted.qxb"], cwd=folder, input=".quit\n",
                         capture_output=True, text=True, env=home, timeout=60)
    assert "pravik starts no other world for the world that it runs; run the world with tolvane" in ran.stderr, ran
    assert "was not started: the host did not start it\n" in ran.stderr, ran
    assert "startup gives ." in ran.stderr, ran


def main(programs):
    with tempfile.TemporaryDirectory() as folder:
        lobby = Path(folder, "lobby")
        lobby.mkdir()
        compile_lobby(programs, lobby)
        a_race_that_stops_answering(programs, lobby)
        races_end_with_their_lobby(programs, lobby)
        a_race_that_waits_on_a_database_ends_with_its_lobby(programs, lobby)
        a_lobby_that_is_not_trusted_widens_no_race(programs, lobby)
        a_world_that_pravik_runs_starts_no_child(programs, folder)
    print("passed")


if __name__ == "__main__":
    main(Path(sys.argv[1]).resolve())
