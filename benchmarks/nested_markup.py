#!/usr/bin/env python3
"""Deeply nested markup from a stranger: nested_markup.py PROGRAM_FOLDER [options]

A world that echoes to everyone what a player types, without encoding it, is hosted on loopback. One terminal player
says a style sheet with a rule that names a parent, `<style>p b{color:red}</style>`, followed by `--depth` nested `<b>`
tags; a second one asks the world a question every 50 ms and times each answer. Then the first says `--lines` lines of
`--open` `<b>` tags, each ended by `<continued>`, so that every one of them stays open, and the server's memory is read
while the link stays open. What the other player was sent for the nested line is checked against the one line the
world would send it for a single `<b>`.

It prints the slowest answer and the memory before and after, and fails unless the slowest answer came within
`--most-answer` (1 s) and the server stayed under `--most-megabytes` (100):

    benchmarks/nested_markup.py build/release/bin
    benchmarks/nested_markup.py build/release/bin --depth 80000
"""

import argparse
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

WORLD = """
/mob/Login()
	src << "ready."
/client/Command(line as command_text)
	if(line == "time")
		src << "the time is [world.time]."
	else
		world << "[mob] says: [line]"
"""
ANSWER = b"the time is"
ASK_EVERY = 0.05
STYLE = b"<style>p b{color:red}</style>"


def megabytes(pid):
    return int(re.search(r"VmRSS:\s*(\d+)", Path(f"/proc/{pid}/status").read_text())[1]) / 1024


def read_until(link, text, received=b""):
    while text not in received:
        more = link.recv(65536)
        if not more:
            sys.exit("the server hung up")
        received += more
    return received


def join(port, address):
    link = socket.create_connection(("127.0.0.1", port), 120, (address, 0))
    link.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    link.sendall(b"\r\n")
    read_until(link, b"ready.")
    return link


def ask(link, stop, waits):
    """Asks the world's time until told to stop, and notes how long each answer took."""
    while not stop.is_set():
        start = time.monotonic()
        link.sendall(b"time\r\n")
        read_until(link, ANSWER)
        waits.append(time.monotonic() - start)
        time.sleep(ASK_EVERY)


def heard(link):
    """What the listener is sent for a line, up to the echo of the marker said after it."""
    marker = b"-- end of the line --"
    return read_until(link, marker).split(marker)[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("programs", type=Path)
    parser.add_argument("--depth", type=int, default=40_000)
    parser.add_argument("--open", type=int, default=300_000)
    parser.add_argument("--lines", type=int, default=5)
    parser.add_argument("--most-answer", type=float, default=1.0)
    parser.add_argument("--most-megabytes", type=float, default=100)
    arguments = parser.parse_args()
    programs = arguments.programs.resolve()

    with tempfile.TemporaryDirectory() as folder:
        Path(folder, "echo.qxe").write_text(WORLD)
        subprocess.run([programs / "karnap", "echo.qxe"], cwd=folder, check=True, stdout=subprocess.DEVNULL)
        server = subprocess.Popen([programs / "tolvane", "echo.qxb", "0", "-ip", "127.0.0.1"], cwd=folder,
                                  env={"HOME": folder}, stdout=subprocess.PIPE, text=True)
        try:
            port = next(int(found[1]) for line in server.stdout if (found := re.search(r"network port (\d+)", line)))
            talker, asker, listener = (join(port, f"127.0.0.{n}") for n in (2, 3, 4))
            before = megabytes(server.pid)

            # What a listener hears for a single tag, and then for the nested ones.
            # The first colour that a terminal is sent comes after a reset of its own.
            for _ in range(2):
                talker.sendall(STYLE + b"<p><b>deep\r\nsay -- end of the line --\r\n")
                shallow = heard(listener)
            stop, waits = threading.Event(), []
            asking = threading.Thread(target=ask, args=(asker, stop, waits))
            asking.start()
            time.sleep(0.5)
            start = time.monotonic()
            talker.sendall(STYLE + b"<p>" + b"<b>" * arguments.depth + b"deep\r\nsay -- end of the line --\r\n")
            deep = heard(listener)
            echoed = time.monotonic() - start
            time.sleep(0.5)
            stop.set()
            asking.join()
            slowest = max(waits)
            print(f"{arguments.depth} nested tags: echoed in {echoed:.2f} s; {len(waits)} answers, the slowest in "
                  f"{slowest * 1000:.0f} ms; the listener heard {len(deep)} bytes, "
                  f"{'the same as' if deep == shallow else 'not the same as'} for one tag")

            for _ in range(arguments.lines):
                talker.sendall(b"<b>" * arguments.open + b"<continued>\r\n")
            talker.sendall(b"time\r\n")
            read_until(talker, ANSWER)
            time.sleep(1)
            held = megabytes(server.pid)
            print(f"{arguments.lines} lines of {arguments.open} open tags: {before:.1f} MB before, {held:.1f} MB "
                  f"while the link stays open")
            for link in (talker, asker, listener):
                link.close()
        finally:
            server.kill()
            server.wait()
    if slowest > arguments.most_answer or held > arguments.most_megabytes or deep != shallow:
        sys.exit("too slow, too large, or the nested line was heard otherwise than a single tag")


if __name__ == "__main__":
    main()
