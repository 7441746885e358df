#!/usr/bin/env python3
"""Waves of terminal players, each from an address of its own that no earlier wave had, come into a world that asks
their names, and hang up together: the server gives back what each wave cost it, so that its memory does not creep up
from wave to wave: terminal_crowd_memory_test.py PROGRAM_FOLDER

With ORVAK_SANITIZED=1, for a sanitized build, whose memory tells nothing of the program's, only the waves are played."""

import os
import resource
import selectors
import socket
import sys
import tempfile
import time
from pathlib import Path

from hosted_game import host

# Each player's mob is named for its key, so that each has an appearance of its own, and waits for an answer.
WORLD = """/world/maxx = 20
/world/maxy = 20
/turf

/mob/Login()
\t..()
\tloc = locate(1 + length(world.contents) % 20, 1, 1)
\tname = key
\tsrc << "In."
\tname = input(src, "What is your name?") as text

/mob/Logout()
\tdel src

/client/Command(line as command_text)
\tsrc << line
"""

NAME_PROMPT = b"What is your name?"
IAC_WONT_NAWS = b"\xff\xfc\x1f"
WAVES = 3
PLAYERS = 1500
SECONDS = 60
# After a wave has left, the memory is watched until it has stayed where it is for so long.
SETTLE_SECONDS = 3
# Of what a wave added to the server's memory, at most this share may stay once it has left: what stays is held by
# the tables that the wave grew, and by the allocator in pages that it cannot return.
MOST_KEPT_SHARE = 0.35
MEASURES = os.environ.get("ORVAK_SANITIZED", "0") != "1"


def megabytes(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) / 1024
    raise AssertionError("no resident size")


def address(wave, number):
    """One that no other player of any wave has, nor this machine's own."""
    return f"127.{10 + wave}.{number >> 8 & 255}.{number & 255}"


def seat_wave(port, wave, players):
    """Connects the wave and has every player reach the name prompt; the open sockets."""
    selector = selectors.DefaultSelector()
    waiting = {}
    for number in range(players):
        link = socket.create_connection(("127.0.0.1", port), SECONDS, (address(wave, number + 1), 0))
        link.sendall(IAC_WONT_NAWS)
        link.setblocking(False)
        waiting[link] = b""
        selector.register(link, selectors.EVENT_READ)
    seated = []
    deadline = time.monotonic() + SECONDS
    while waiting:
        assert time.monotonic() < deadline, f"wave {wave}: {len(waiting)} of {players} never reached the name prompt"
        for key, _ in selector.select(1):
            link = key.fileobj
            piece = link.recv(65536)
            assert piece, f"wave {wave}: the server closed a player before the name prompt: {waiting[link]!r}"
            waiting[link] += piece
            if NAME_PROMPT in waiting[link]:
                selector.unregister(link)
                del waiting[link]
                seated.append(link)
    selector.close()
    return seated


def settled_megabytes(pid):
    """The memory once it has stopped falling."""
    deadline = time.monotonic() + SECONDS
    lowest, since = megabytes(pid), time.monotonic()
    while time.monotonic() - since < SETTLE_SECONDS and time.monotonic() < deadline:
        time.sleep(0.25)
        if (now := megabytes(pid)) < lowest - 0.1:
            lowest, since = now, time.monotonic()
    return lowest


def main(programs):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    players = min(PLAYERS, hard // 2 - 100)
    with tempfile.TemporaryDirectory() as folder:
        server, port = host(programs, folder, WORLD, SECONDS)
        try:
            time.sleep(1)
            start = settled_megabytes(server.pid)
            for wave in range(1, WAVES + 1):
                seated = seat_wave(port, wave, players)
                full = megabytes(server.pid)
                for link in seated:
                    link.close()
                after = settled_megabytes(server.pid)
                shown = (f"wave {wave}: {players} players, {start:.1f} MB at the start, {full:.1f} MB with them in, "
                         f"{after:.1f} MB after they left")
                print(shown, flush=True)
                assert not MEASURES or after - start <= MOST_KEPT_SHARE * (full - start), shown
            assert server.poll() is None, Path(folder, "server.log").read_text()[-2000:]
        finally:
            server.kill()
            server.wait()


if __name__ == "__main__":
    main(Path(sys.argv[1]).resolve())
