#!/usr/bin/env python3
"""Strangers who send and never read: sender_flood.py PROGRAM_FOLDER KIND COUNT [options]

The example game is hosted on loopback with browsers let in, as login_flood.py hosts it, with a player in the game
throughout, and COUNT strangers from addresses of 127.0.0.0/8 do one of these for `--seconds`, never reading what the
server sends them once they are in:

    pings        browsers that send WebSocket pings of `--payload` bytes (125 at most is legal) as fast as they can
    small        browsers that send messages of `--payload` bytes (4: the type and two bytes) as fast as they can, of
                 the type `--type`: 65535 is no message, 194 is the keep-alive; `--keep-alive-share` of them send
                 keep-alives whatever the type
    unfinished   browsers that send the first fragment of a message, `--payload` bytes long, and never the rest
    typing       terminals that hit enter and then type `--payload` bytes without ending the line
    halflines    terminals that hit enter and then type pieces of `--payload` bytes (1,024) without ending the line,
                 over and over, as fast as the server takes them, and come back as soon as they are cut off
    mixed        as many of each of the last two, every other one

Meanwhile a newcomer hits enter at a terminal every second and waits for the name prompt. It prints the server's
memory before and at the most while they held, the world's clock against the time of day over the flood and over its
slowest ten seconds, and the newcomers' waits. It fails when the memory grew by more than `--most-mb`, the clock kept
less than `--least-clock` over its slowest ten seconds, or a newcomer waited longer than `--most-seconds`:

    benchmarks/sender_flood.py build/release/bin pings 1 --seconds 10 --most-mb 100
    benchmarks/sender_flood.py build/release/bin pings 20 --seconds 10 --most-mb 100
    benchmarks/sender_flood.py build/release/bin unfinished 300 --payload 1000000 --most-mb 150
    benchmarks/sender_flood.py build/release/bin typing 300 --payload 1000000 --most-mb 150
    benchmarks/sender_flood.py build/release/bin mixed 600 --payload 1000000 --most-mb 150
    benchmarks/sender_flood.py build/release/bin small 300 --seconds 20 --keep-alive-share 0.5 --fps 40
    benchmarks/sender_flood.py build/release/bin halflines 300 --seconds 20 --fps 40
"""

import argparse
import os
import selectors
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

BENCHMARKS = Path(__file__).resolve().parent
sys.path.insert(0, str(BENCHMARKS))
import login_flood  # noqa: E402

OP_CONTINUATION, OP_BINARY, OP_PING = 0, 2, 9
KEEP_ALIVE = 194
UPGRADE = (b"GET /play HTTP/1.1\r\nHost: world\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n")
# What each stranger has ready to send at a time: many small frames, or one large piece of a large one.
BATCH_BYTES = 64 * 1024
# The strangers of one process: a few processes, so that the senders outpace one server.
STRANGERS_PER_WORKER = 50
NEWCOMER_SECONDS = 1
SAMPLE_SECONDS = 0.25


def frame(opcode, payload, fin=True):
    """A masked frame, as a browser sends it. The mask is zero, which leaves the payload as it is."""
    first = (0x80 if fin else 0) | opcode
    length = len(payload)
    if length < 126:
        header = struct.pack("!BB", first, 0x80 | length)
    elif length < 65536:
        header = struct.pack("!BBH", first, 0x80 | 126, length)
    else:
        header = struct.pack("!BBQ", first, 0x80 | 127, length)
    return header + bytes(4) + payload


def said_by(kind, payload, message_type):
    """What a stranger of the kind says: once, or over and over."""
    if kind == "pings":
        one = frame(OP_PING, bytes(payload))
        return one * max(1, BATCH_BYTES // len(one)), True
    if kind == "small":
        one = frame(OP_BINARY, struct.pack("!H", message_type) + bytes(max(0, payload - 2)))
        return one * max(1, BATCH_BYTES // len(one)), True
    if kind == "unfinished":
        return frame(OP_BINARY, struct.pack("!H", KEEP_ALIVE) + bytes(payload - 2), fin=False), False
    if kind == "halflines":
        return b"x" * payload, True
    return b"x" * payload, False


def open_stranger(port, number, kind):
    link = socket.create_connection(("127.0.0.1", port), 30, (login_flood.source_address(number), 0))
    if kind in ("typing", "halflines"):
        link.sendall(b"\r\n")
        return link
    link.sendall(UPGRADE)
    held = b""
    while b"\r\n\r\n" not in held:
        more = link.recv(4096)
        if not more:
            raise EOFError("refused the upgrade")
        held += more
    return link


def worker(port, kind, first, count, payload, message_type, keep_alive_share, seconds):
    """One process's strangers: opens them, has them say their piece until `seconds` are up, and prints how many the
    server cut off."""
    links = {}
    for number in range(first, first + count):
        own_kind = ("typing", "unfinished")[number % 2] if kind == "mixed" else kind
        try:
            link = open_stranger(port, number, own_kind)
        except OSError:
            continue
        link.setblocking(False)
        kept_alive = kind == "small" and number % 100 < keep_alive_share * 100
        said, repeats = said_by(own_kind, payload, KEEP_ALIVE if kept_alive else message_type)
        links[link] = [said, 0, repeats, number]
    print("opened", len(links), flush=True)
    selector = selectors.DefaultSelector()
    for link in links:
        selector.register(link, selectors.EVENT_WRITE)

    def comeback(number):
        try:
            link = open_stranger(port, number, kind)
        except OSError:
            return
        link.setblocking(False)
        links[link] = [said_by(kind, payload, message_type)[0], 0, True, number]
        selector.register(link, selectors.EVENT_WRITE)
    cut, until = 0, time.monotonic() + seconds
    while time.monotonic() < until:
        if not links:
            # All were cut off: the flood is over, and the server is watched for the rest of its time all the same.
            time.sleep(0.1)
            continue
        for key, _ in selector.select(0.1):
            link = key.fileobj
            said, at, repeats, _ = links[link]
            try:
                at += link.send(said[at:at + BATCH_BYTES])
            except BlockingIOError:
                continue
            except OSError:
                selector.unregister(link)
                number = links.pop(link)[3]
                link.close()
                cut += 1
                if kind == "halflines":
                    comeback(number)
                continue
            if at >= len(said):
                if not repeats:
                    selector.unregister(link)
                at = 0 if repeats else at
            links[link][1] = at
    # Those that said all they had hold on without reading, and what the server sent them before it cut them off may
    # still wait to be read: a byte more tells whether the connection is still there.
    for link in links:
        try:
            link.send(b"\0")
        except BlockingIOError:
            pass
        except OSError:
            cut += 1
        link.close()
    print("cut", cut, flush=True)


def newcomers(port, waits, stop):
    number = 0
    while not stop.is_set():
        started = threading.Thread(target=lambda n=number: waits.append(
            login_flood.reach_name_prompt(port, login_flood.player_address(n), hurried=True)))
        started.start()
        number += 1
        stop.wait(NEWCOMER_SECONDS)


def run(host, arguments):
    kind, count = arguments.kind, arguments.count
    rate = arguments.fps or "the game's"
    print(f"{kind}: {count} strangers, payload {arguments.payload} bytes, for {arguments.seconds:.0f} s, {rate} ticks "
          "a second", flush=True)
    leaving = threading.Event()
    stayer = threading.Thread(target=login_flood.stay, args=(host.port, leaving))
    stayer.start()
    time.sleep(1)
    pid = host.server.pid
    before = login_flood.megabytes(pid)
    clock_start = len(host.clock())
    workers = []
    for first in range(0, count, STRANGERS_PER_WORKER):
        share = min(STRANGERS_PER_WORKER, count - first)
        workers.append(subprocess.Popen(
            [sys.executable, __file__, "--worker", str(host.port), kind, str(first), str(share), str(arguments.payload),
             str(arguments.type), str(arguments.keep_alive_share), str(arguments.seconds)],
            stdout=subprocess.PIPE, text=True))
    opened = sum(int(worker.stdout.readline().split()[1]) for worker in workers)
    waits, stop = [], threading.Event()
    arrivals = threading.Thread(target=newcomers, args=(host.port, waits, stop))
    arrivals.start()
    most = before
    while any(worker.poll() is None for worker in workers):
        most = max(most, login_flood.megabytes(pid))
        time.sleep(SAMPLE_SECONDS)
    stop.set()
    arrivals.join()
    clock = host.clock()[clock_start:]
    cut = sum(int(worker.stdout.read().split()[1]) for worker in workers)
    time.sleep(login_flood.PROBE_TIMEOUT / 10)
    reached = [wait for wait in waits if wait is not None]
    print(f"  {opened} of {count} opened, {cut} cut off by the server", flush=True)
    print(f"  server: {before:.1f} MB before, at most {most:.1f} MB while they held (+{most - before:.1f} MB), "
          f"{login_flood.megabytes(pid):.1f} MB after", flush=True)
    print(f"  newcomers: {len(reached)} of {len(waits)} reached the name prompt, slowest "
          f"{max(reached, default=0):.2f} s", flush=True)
    if len(clock) < 2:
        print(f"  the world's clock was logged {len(clock)} times in {arguments.seconds:.0f} s", flush=True)
    kept = login_flood.report_clock(clock)
    leaving.set()
    stayer.join()
    return (most - before <= arguments.most_mb and kept >= arguments.least_clock and len(reached) == len(waits) and
            max(reached, default=0) <= arguments.most_seconds)


def main():
    if sys.argv[1:2] == ["--worker"]:
        port, kind, first, count, payload, message_type, share, seconds = sys.argv[2:]
        return worker(int(port), kind, int(first), int(count), int(payload), int(message_type), float(share),
                      float(seconds))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("programs")
    parser.add_argument("kind", choices=("pings", "small", "unfinished", "typing", "halflines", "mixed"))
    parser.add_argument("count", type=int)
    parser.add_argument("--payload", type=int, help="bytes of each frame, or of what is left unfinished")
    parser.add_argument("--type", type=int, default=0xFFFF, help="the type of the small messages")
    parser.add_argument("--keep-alive-share", type=float, default=0.0)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--fps", type=int, help="the world's ticks a second, in place of the game's own")
    parser.add_argument("--most-mb", type=float, default=float("inf"))
    parser.add_argument("--least-clock", type=float, default=0.95)
    parser.add_argument("--most-seconds", type=float, default=2.5)
    arguments = parser.parse_args()
    if arguments.payload is None:
        arguments.payload = {"pings": 125, "small": 4, "halflines": 1024}.get(arguments.kind, 1_000_000)
    with tempfile.TemporaryDirectory() as folder:
        host = login_flood.Host(Path(arguments.programs).resolve(), folder, ["-webclient"], fps=arguments.fps)
        return login_flood.run_then_stop(host, lambda: run(host, arguments))


if __name__ == "__main__":
    sys.exit(main())
