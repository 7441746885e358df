#!/usr/bin/env python3
"""A thousand terminals each send a command a second: telnet_benchmark.py PROGRAM_FOLDER

They come, play and leave three times. It fails unless 99 answers in 100 come within two ticks, and the server's memory
is no larger after the last visit than after the first.
"""

import re
import resource
import selectors
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

PLAYERS = 1000
PLAYERS_PER_ADDRESS = 5
SECONDS_PER_VISIT = 10
VISITS = 3
TICK_MILLISECONDS = 100
MEMORY_SLACK_MEGABYTES = 1
WORLD = """
/world
	maxx = 200
	maxy = 200
/world/Topic()
	var/count = 0
	for(var/mob/player) count++
	return "[count] left"
/mob/Login()
	var/static/arrivals = 0
	var/place = arrivals++ % 1000
	loc = locate(1 + place % 40 * 5, 1 + (place - place % 40) / 5, 1)
	src << "ready."
/mob/Logout()
	del src
/client/Command(line as command_text)
	step_rand(mob)
	oviewers(mob) << "<b>[mob]</b> passes by."
	src << "done."
"""


def resident_megabytes(server):
    return int(re.search(r"RssAnon:\s*(\d+)", Path(f"/proc/{server.pid}/status").read_text())[1]) / 1024


def processor_seconds(server):
    return int(Path(f"/proc/{server.pid}/schedstat").read_text().split()[0]) / 1e9


def read_until(link, text):
    received = b""
    while text not in received:
        more = link.recv(4096)
        if not more:
            sys.exit("the server hung up")
        received += more
    return received


def join(port, number):
    link = socket.create_connection(("127.0.0.1", port), 60, (f"127.0.0.{2 + number // PLAYERS_PER_ADDRESS}", 0))
    link.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    link.sendall(b"\r\n")
    read_until(link, b"ready.")
    return link


def play(links):
    """The commands are spread evenly over each second. Returns how many milliseconds each waited for its answer."""
    selector = selectors.DefaultSelector()
    for link in links:
        selector.register(link, selectors.EVENT_READ, [])
    total = len(links) * SECONDS_PER_VISIT
    start, sent, waits = time.monotonic(), 0, []
    while len(waits) < total:
        while sent < min(total, (time.monotonic() - start) * len(links)):
            link = links[sent % len(links)]
            selector.get_key(link).data.append(time.monotonic())
            link.sendall(b"walk\r\n")
            sent += 1
        for key, _ in selector.select(0.001):
            for _ in range(read_until(key.fileobj, b"\n").count(b"done.")):
                waits.append((time.monotonic() - key.data.pop(0)) * 1000)
    return sorted(waits)


def await_empty_world(port):
    while True:
        with socket.create_connection(("127.0.0.1", port)) as asker:
            asker.sendall(b"\x00\x83\x00\x07\x00\x00\x00\x00\x00?\x00")
            if b"\x060 left" in read_until(asker, b"left"):
                break
        time.sleep(0.5)
    time.sleep(0.5)  # The asker was a client too.


def visit(server, port):
    """Returns the wait that 99 answers in 100 kept within, and the memory afterwards."""
    links = [join(port, number) for number in range(PLAYERS)]
    busy = processor_seconds(server)
    waits = play(links)
    load = (processor_seconds(server) - busy) / SECONDS_PER_VISIT
    crowded = resident_megabytes(server)
    for link in links:
        link.close()
    await_empty_world(port)
    slow, memory = waits[len(waits) * 99 // 100], resident_megabytes(server)
    print(f"answers: median {waits[len(waits) // 2]:.2f} ms, 99 in 100 within {slow:.2f} ms; {load:.0%} of a core; "
          f"{crowded:.1f} MB, and {memory:.1f} MB once they have left")
    return slow, memory


def main(programs):
    most_files = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
    resource.setrlimit(resource.RLIMIT_NOFILE, (most_files, most_files))
    with tempfile.TemporaryDirectory() as folder:
        Path(folder, "crowd.qxe").write_text(WORLD)
        subprocess.run([programs / "karnap", "crowd.qxe"], cwd=folder, check=True, stdout=subprocess.DEVNULL)
        server = subprocess.Popen([programs / "tolvane", "crowd.qxb", "0", "-ip", "127.0.0.1"], cwd=folder,
                                  env={"HOME": folder}, stdout=subprocess.PIPE, text=True)
        try:
            port = next(int(found[1]) for line in server.stdout if (found := re.search(r"network port (\d+)", line)))
            await_empty_world(port)
            print(f"{PLAYERS} players; {resident_megabytes(server):.1f} MB before they come")
            waits, memory = zip(*[visit(server, port) for _ in range(VISITS)])
        finally:
            server.kill()
            server.wait()
    if max(waits) > 2 * TICK_MILLISECONDS or memory[-1] > memory[0] + MEMORY_SLACK_MEGABYTES:
        sys.exit("too slow, or memory grows")


if __name__ == "__main__":
    main(Path(sys.argv[1]).resolve())
