#!/usr/bin/env python3
"""What a world's `Export` waits for, against tolvane: a web server that sends more than a fetch takes, two worlds
whose topics ask each other back, and a hub that takes the link and says nothing; each ends by its bound, and the
world's tick and its ending are kept: export_waits_test.py PROGRAM_FOLDER"""

import contextlib
import os
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

SECONDS = 60
MEGABYTE = 1 << 20
# The longest body that a fetch takes.
MOST_FETCHED = 4 * MEGABYTE

# A world that runs what its parameters ask: a fetch, an export to a peer, or exports through the hub in a loop. Its
# ticker notes the longest time between two of its ticks, in tenths of a second.
WORLD = r"""/world
	fps = 40

var/longest = 0

/world/New()
	spawn Ticker()
	if(world.params["fetch"]) spawn(2) Fetch(world.params["fetch"])
	if(world.params["ask"]) spawn(10) Ask(world.params["ask"])
	if(world.params["hub"]) spawn(2) AskTheHub()
	if(world.params["flood"]) spawn(2) world.log << "flood: [world.Export("127.0.0.1:[world.port]?flood")]"

/world/proc/Ticker()
	var/last = world.timeofday
	while(1)
		sleep(world.tick_lag)
		longest = max(longest, world.timeofday - last)
		last = world.timeofday

/world/proc/Fetch(address)
	var/started = world.timeofday
	var/list/answer = world.Export(address)
	var/took = world.timeofday - started
	// The ticker has had its turn after any tick that the answer held.
	sleep(5)
	world.log << "fetched [isnull(answer) ? "null" : answer["STATUS"]] after [took], longest tick gap [longest]"

/world/proc/Ask(address)
	var/started = world.timeofday
	var/answer = world.Export("[address]?first")
	world.log << "answer [isnull(answer) ? "null" : answer] after [world.timeofday - started]"

/world/proc/AskTheHub()
	while(1)
		var/started = world.timeofday
		var/answer = world.Export("Someone.Somewhere?ping")
		world.log << "hub answer [isnull(answer) ? "null" : answer] after [world.timeofday - started]"

/world/proc/Flood(port)
	var/list/spellings = list("127.0.0.1", "localhost", "LOCALHOST", "127.0.0.2")
	var/list/tally = list("null" = 0, "answered" = 0)
	for(var/i = 1 to 2000)
		var/address = "[spellings[i % 4 + 1]]:[port]"
		spawn() AskOnce(i % 2 ? "[address]?x" : "http://[address]/x", tally)
	while(tally["null"] + tally["answered"] < 2000)
		sleep(1)
	return "[tally["null"]] null, [tally["answered"]] answered"

/world/proc/AskOnce(address, list/tally)
	tally[isnull(world.Export(address)) ? "null" : "answered"] += 1

/world/Topic(T)
	if(T == "flood") return Flood(world.params["flood"])
	var/peer = world.params["peer"]
	if(T == "first") return "first after [world.Export("[peer]?second")]"
	if(T == "second") return "second after [world.Export("[peer]?third")]"
	if(T == "third") return "third"
"""


def wait_for(test, seconds=SECONDS):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if test():
            return True
        time.sleep(0.05)
    return False


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class World:
    """The world file served from `folder` with parameters, its user's folders under `home`."""

    def __init__(self, programs, folder, home, params, port=0):
        self.log_path = Path(folder, f"server-{port}-{time.monotonic_ns()}.log")
        log = open(self.log_path, "w")
        environment = os.environ | {"HOME": str(home), "XDG_CONFIG_HOME": f"{home}/config",
                                    "XDG_DATA_HOME": f"{home}/data"}
        self.server = subprocess.Popen([Path(programs, "tolvane"), "waits.qxb", str(port), "-ip", "127.0.0.1",
                                        "-params", params], cwd=folder, stdout=log, stderr=subprocess.STDOUT,
                                       env=environment)
        assert wait_for(lambda: "World opened on network port" in self.log()), self.log()

    def log(self):
        return self.log_path.read_text()

    def line(self, start):
        """The first line that begins with `start`, once there is one."""
        assert wait_for(lambda: f"\n{start}" in "\n" + self.log()), self.log()
        return next(line for line in self.log().splitlines() if line.startswith(start))

    def end(self):
        """Seconds from SIGTERM until the world has ended."""
        started = time.monotonic()
        self.server.send_signal(signal.SIGTERM)
        self.server.wait(timeout=SECONDS)
        return time.monotonic() - started

    def end_while_waiting(self, seconds):
        """Seconds from SIGTERM, sent `seconds` on, while an export waits, until the world has ended: less than 2."""
        time.sleep(seconds)
        took = self.end()
        assert took < 2, f"the world took {took:.2f}s to end: {self.log()}"
        return took

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def close(self):
        if self.server.poll() is None:
            self.server.kill()
        self.server.wait()


class EndlessWebServer:
    """Answers every request with 200 and zeros as fast as they are taken, with `length` stated or none, until the
    fetch lets go. Counts what it sent."""

    def __init__(self, length=None):
        self.length = length
        self.sent = 0
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        link, _ = self.listener.accept()
        with link:
            request = b""
            while b"\r\n\r\n" not in request:
                request += link.recv(4096)
            stated = f"Content-Length: {self.length}\r\n" if self.length else ""
            link.sendall(f"HTTP/1.1 200 OK\r\n{stated}Connection: close\r\n\r\n".encode())
            piece = bytes(MEGABYTE)
            try:
                while self.sent < 4 * 1024 * MEGABYTE:
                    link.sendall(piece)
                    self.sent += len(piece)
            except OSError:
                pass


def folder_bytes(folder):
    return sum(path.stat().st_size for path in Path(folder).rglob("*") if path.is_file())


def fetches_are_held_to_their_bound(programs, folder, home):
    """A body of the bound is taken whole. One stated as 2 GB is refused at its headers, an endless one at the bound:
    the export gets null with a line that says why, and nothing of the body is kept. Either way the world's ticks keep
    their pace."""
    cases = [(MOST_FETCHED, "200 OK", MOST_FETCHED), (2 * 1024 * MEGABYTE, "null", 0), (None, "null", 0)]
    for length, heard, stored in cases:
        web = EndlessWebServer(length)
        before = folder_bytes(folder) + folder_bytes(home)
        world = World(programs, folder, home, f"fetch=http://127.0.0.1:{web.port}/big.bin")
        try:
            fetched = world.line("fetched ")
            assert fetched.startswith(f"fetched {heard} after "), fetched
            refusal = f"The web server of http://127.0.0.1:{web.port}/big.bin sent more than 4 MB: the export gets null"
            assert (refusal in world.log()) == (heard == "null"), world.log()
            gap = int(fetched.split("longest tick gap ")[1])
            assert gap <= 3, f"a tick waited {gap / 10}s: {fetched}"
            kept = folder_bytes(folder) + folder_bytes(home) - before - stored
            assert 0 <= kept < MEGABYTE, f"{kept} bytes beyond the {stored} of the answer were kept"
            took = world.end()
            print(f"a body of {length or 'no stated length'}: {fetched}, {web.sent // MEGABYTE} MB sent, "
                  f"{kept + stored} bytes kept, ended {took:.2f}s after SIGTERM")
        finally:
            world.close()
        for rsc in Path(folder).glob("*.rsc"):
            rsc.unlink()


def topics_that_ask_back_are_answered(programs, folder, home):
    """The first world asks the second, whose topic asks the first back, whose topic asks the second again on the
    address that the first request waits on: all three are answered."""
    first_port, second_port = free_port(), free_port()
    second = World(programs, folder, home, f"peer=127.0.0.1:{first_port}", second_port)
    first = World(programs, folder, home, f"peer=127.0.0.1:{second_port}&ask=127.0.0.1:{second_port}", first_port)
    try:
        answer = first.line("answer ")
        assert answer.startswith("answer first after second after third after "), answer
        assert int(answer.split(" after ")[-1]) < 20, answer
        print(f"topics that ask back: {answer}")
    finally:
        first.close()
        second.close()


def a_silent_hub_gives_null_and_holds_no_ending(programs, folder, home):
    """The host's own settings name a hub that takes the link and never speaks: each export through it gets null
    after the silence that a world is allowed, and SIGTERM while one waits ends the world within 2 s."""
    hub = socket.create_server(("127.0.0.1", 0))
    settings = Path(home, "data", "ORVAK", "cfg")
    settings.mkdir(parents=True, exist_ok=True)
    Path(settings, "orvak.txt").write_text(f"hub-host 127.0.0.1\nhub-address-known 127.0.0.1:{hub.getsockname()[1]}\n")
    try:
        for _ in range(2):
            with World(programs, folder, home, "hub=1") as world:
                answer = world.line("hub answer ")
                assert answer.startswith("hub answer null after "), answer
                assert 15 <= int(answer.split(" after ")[1]) <= 35, answer
                assert "The hub has said nothing for 2 seconds of where Someone.Somewhere is" in world.log()
                took = world.end_while_waiting(1)
                print(f"a silent hub: {answer}, the world ended {took:.2f}s after SIGTERM")
    finally:
        hub.close()
        Path(settings, "orvak.txt").unlink()


def every_export_yields_to_sigterm(programs, folder, home):
    """A fetch from a web server that takes the request and says nothing, and an export to a world that takes the link
    and says nothing: SIGTERM while either waits ends the world within 2 s."""
    silent = socket.create_server(("127.0.0.1", 0))
    address = f"127.0.0.1:{silent.getsockname()[1]}"
    try:
        cases = (("a fetch from a silent web server", f"fetch=http://{address}/page"),
                 ("an export to a silent world", f"ask={address}"))
        for name, params in cases:
            with World(programs, folder, home, params) as world:
                took = world.end_while_waiting(1.5)
                print(f"{name}: the world ended {took:.2f}s after SIGTERM")
    finally:
        silent.close()


def open_sockets(pid):
    count = 0
    for descriptor in Path(f"/proc/{pid}/fd").iterdir():
        with contextlib.suppress(OSError):
            count += os.readlink(descriptor).startswith("socket:")
    return count


def links_to_one_address_are_bounded(programs, folder, home):
    """A world that owes an answer asks a server that takes every connection and says nothing two thousand times at
    once, by topics and by fetches, and by several spellings of its address: the links that it holds open stay within
    their bound, the rest get null at once, and the log says so once for each run of them."""
    silent = socket.create_server(("127.0.0.1", 0), backlog=4096)
    held = []

    # Each connection is dropped a few seconds on, so that a fetch ends sooner than its own bound.
    def take():
        with contextlib.suppress(OSError):
            while True:
                held.append(silent.accept()[0])
                threading.Timer(3, held[-1].close).start()

    threading.Thread(target=take, daemon=True).start()
    try:
        with World(programs, folder, home, f"flood={silent.getsockname()[1]}") as world:
            before, most = open_sockets(world.server.pid), 0
            while "flood: " not in world.log():
                most = max(most, open_sockets(world.server.pid))
                time.sleep(0.01)
            answer = world.line("flood: ")
            assert answer == "flood: 2000 null, 0 answered", answer
            # The bound, with the world's link to itself at both ends.
            assert most - before <= 32 + 2, (before, most)
            # Told once for each run of refusals, which a link freed by its silence ends: far fewer than the refusals.
            assert 1 <= world.log().count("links open to 127.0.0.1:") <= 64, world.log()
            print(f"two thousand exports to one silent server: {most - before} more sockets at most")
    finally:
        silent.close()
        for connection in held:
            connection.close()


def main(programs):
    with tempfile.TemporaryDirectory() as folder:
        home = Path(folder, "home")
        world = Path(folder, "world")
        world.mkdir()
        Path(world, "waits.qx").write_text(WORLD)
        Path(world, "waits.qxe").write_text('#include "waits.qx"\n')
        subprocess.run([Path(programs, "karnap"), "waits.qxe"], cwd=world, check=True, stdout=subprocess.DEVNULL)
        fetches_are_held_to_their_bound(programs, world, home)
        topics_that_ask_back_are_answered(programs, world, home)
        a_silent_hub_gives_null_and_holds_no_ending(programs, world, home)
        every_export_yields_to_sigterm(programs, world, home)
        links_to_one_address_are_bounded(programs, world, home)
    print("passed")


if __name__ == "__main__":
    main(Path(sys.argv[1]).resolve())
