#!/usr/bin/env python3
"""Connections that never log in, and bursts of logins: login_flood.py PROGRAM_FOLDER [options]

The example game is hosted on loopback, and a flood of connections is opened on it from many addresses of 127.0.0.0/8:
`--silent N` connections that send nothing, `--trickle N` that send the frame of a hello a byte every ten seconds, or
`--http N` that send the headers of a request so (with `--webclient`), each held open for `--seconds`. The flood is
held by processes of 10,000 connections each, within the descriptors that the shell allows. While it comes in, the
queue of connections that have reached the port and that the server has not yet taken is watched, and a new terminal
player connects every 50 ms, each from an address of its own; once it is open, one connects every few seconds. Each
hits enter when it is greeted and waits for the game's name prompt. Then the flood ends and, after `--settle` seconds,
the server's descriptors are counted again and it is stopped.
`--burst N` instead has N terminals, each from an address of its own, connect at once and wait for the name prompt.

It prints what it measured, and fails unless every player reached the prompt within `--most-seconds` (5), the server
holds no more descriptors after the flood than before it, and it stops within a second:

    benchmarks/login_flood.py build/release/bin --silent 21000 --per-address 1
    benchmarks/login_flood.py build/release/bin --silent 21000 --per-address 21
    benchmarks/login_flood.py build/release/bin --trickle 21000 --seconds 60
    benchmarks/login_flood.py build/release/bin --burst 300
"""

import argparse
import os
import re
import resource
import selectors
import signal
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
import native_crowd  # noqa: E402

EXAMPLE_GAME = BENCHMARKS.parent / "examples" / "cellars"
GREETING = b"(Hit enter to continue.)"
NAME_PROMPT = b"What is your name?"
TRICKLE_SECONDS = 10
PROBE_SECONDS = 3
PROBE_TIMEOUT = 30
# New players who connect while the flood comes in.
ARRIVAL_PROBE_SECONDS = 0.05
ARRIVAL_TAIL_SECONDS = 1
# Each process of the flood holds at most so many, within the descriptors that this shell lets it have.
LINKS_PER_WORKER = 10_000


def megabytes(pid):
    match = re.search(r"VmRSS:\s*(\d+)", Path(f"/proc/{pid}/status").read_text())
    return int(match[1]) / 1024 if match else 0.0


def descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def listen_queue(port):
    """The connections that have come to the port and wait for the server to take them. Asked of the system for the
    port alone, since reading the table of every socket takes longer than a flood's arrival."""
    listing = subprocess.run(["ss", "-Hltn", f"sport = :{port}"], capture_output=True, text=True).stdout.split()
    return int(listing[1]) if len(listing) > 1 else 0


def watch_intake(port, opened, intake):
    """Until the flood is open and the server has taken every connection that came: how long that took, and how many
    waited for it at most."""
    start, most = time.monotonic(), 0
    while True:
        waiting = listen_queue(port)
        most = max(most, waiting)
        if opened.is_set() and waiting == 0:
            break
        time.sleep(0.005)
    intake.extend([time.monotonic() - start, most])


def source_address(number):
    """Addresses of 127.0.0.0/8 other than this machine's own and the players'."""
    number += 256
    return f"127.{number >> 16 & 255}.{number >> 8 & 255}.{number & 255}"


def player_address(number):
    """Addresses of their own for players who connect at once, since a few terminals at most play from one."""
    number += 1
    return f"127.200.{number >> 8 & 255}.{number & 255}"


class Host:
    """The example game, compiled and hosted in a folder of its own."""

    def __init__(self, programs, folder, options):
        subprocess.run(["cp", "-r", f"{EXAMPLE_GAME}/.", folder], check=True)
        subprocess.run([f"{programs}/karnap", "cellars.qxe"], cwd=folder, check=True, stdout=subprocess.DEVNULL)
        self.log = Path(folder, "server.log")
        with self.log.open("w") as log:
            self.server = subprocess.Popen([f"{programs}/tolvane", "cellars.qxb", "0", "-ip", "127.0.0.1", "-safe",
                                            *options], cwd=folder, stdout=log, stderr=subprocess.STDOUT,
                                           env=os.environ | {"HOME": folder})
        self.port = None
        while self.port is None:
            if self.server.poll() is not None:
                sys.exit(self.log.read_text())
            time.sleep(0.1)
            found = re.search(r"World opened on network port (\d+)", self.log.read_text())
            self.port = int(found[1]) if found else None

    def stop(self):
        """How long the server took to end after SIGTERM."""
        start = time.monotonic()
        self.server.send_signal(signal.SIGTERM)
        try:
            self.server.wait(60)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()
        return time.monotonic() - start


def reach_name_prompt(port, source="127.0.0.1", timeout=PROBE_TIMEOUT, hurried=False):
    """Plays a new terminal player who waits to be greeted, or who hits enter at once: the seconds until the name
    prompt, or None."""
    start = time.monotonic()
    try:
        link = socket.create_connection(("127.0.0.1", port), timeout, (source, 0))
        if hurried:
            link.sendall(b"\r\n")
    except OSError:
        return None
    with link:
        received, greeted = b"", hurried
        while NAME_PROMPT not in received:
            left = start + timeout - time.monotonic()
            if left <= 0:
                return None
            link.settimeout(left)
            try:
                more = link.recv(4096)
            except OSError:
                return None
            if not more:
                return None
            received += more
            if not greeted and GREETING in received:
                greeted = True
                link.sendall(b"\r\n")
        return time.monotonic() - start


class Flood:
    """Attackers' connections, held open until `close`. Their sockets are watched only to count those cut off."""

    def __init__(self, port, first, count, per_address, kind):
        self.port, self.kind = port, kind
        self.selector = selectors.DefaultSelector()
        self.links = {}
        self.cut = 0
        self.refused = 0
        self.trickled = {}
        for number in range(first, first + count):
            self.open(source_address(number // per_address))
            if number % 500 == 499:
                self.poll(0)

    def open(self, source):
        link = socket.socket()
        link.setblocking(False)
        try:
            link.bind((source, 0))
            link.connect_ex(("127.0.0.1", self.port))
        except OSError:
            self.refused += 1
            link.close()
            return
        self.links[link.fileno()] = link
        self.selector.register(link, selectors.EVENT_READ)
        self.trickled[link.fileno()] = 0

    def poll(self, timeout):
        for key, _ in self.selector.select(timeout):
            link = key.fileobj
            try:
                alive = link.recv(65536)
            except BlockingIOError:
                continue
            except OSError:
                alive = b""
            if not alive:
                self.drop(link)

    def drop(self, link):
        self.selector.unregister(link)
        del self.links[link.fileno()]
        link.close()
        self.cut += 1

    def trickle(self):
        """Sends each link the next byte of what it is to say."""
        for fd, link in list(self.links.items()):
            said = self.said(link)
            at = self.trickled[fd]
            if at < len(said):
                try:
                    link.send(said[at:at + 1])
                    self.trickled[fd] = at + 1
                except BlockingIOError:
                    pass
                except OSError:
                    self.drop(link)

    def said(self, link):
        if self.kind == "http":
            # A request whose headers never end.
            return b"GET / HTTP/1.1\r\nHost: world\r\n" + b"X" * 200
        # A hello's frame, whose body of 64 bytes never ends.
        return struct.pack(">HH", native_crowd.Message.HELLO, 64) + bytes(64)

    def close(self):
        for link in self.links.values():
            link.close()
        self.links.clear()


def stay(port, stop):
    """A player who is in the game the whole time, so that the world keeps ticking."""
    link = socket.create_connection(("127.0.0.1", port), PROBE_TIMEOUT, ("127.0.0.1", 0))
    link.sendall(b"\r\n")
    link.settimeout(1)
    named = False
    while not stop.is_set():
        try:
            received = link.recv(65536)
        except socket.timeout:
            continue
        if not received:
            return
        if not named and NAME_PROMPT in received:
            named = True
            link.sendall(b"Stayer\r\n")
    link.close()


def watch_probes(port, results, stop):
    while not stop.is_set():
        results.append(reach_name_prompt(port))
        stop.wait(PROBE_SECONDS)


def probe_arrival(port, results, opened):
    """New players who connect while the flood comes in, one every `ARRIVAL_PROBE_SECONDS` from before its first
    connection until `ARRIVAL_TAIL_SECONDS` after its last, each from an address of its own and waiting for the prompt
    on a thread of its own."""
    players = []

    def player(number):
        results[number] = reach_name_prompt(port, player_address(number))

    until = None
    while until is None or time.monotonic() < until:
        results.append(None)
        players.append(threading.Thread(target=player, args=(len(results) - 1,)))
        players[-1].start()
        time.sleep(ARRIVAL_PROBE_SECONDS)
        if until is None and opened.is_set():
            until = time.monotonic() + ARRIVAL_TAIL_SECONDS
    for thread in players:
        thread.join()


def report_players(when, probes):
    reached = [probe for probe in probes if probe is not None]
    print(f"  new players {when}: {len(reached)} of {len(probes)} reached the name prompt, "
          f"slowest {max(reached, default=0):.2f} s", flush=True)
    return reached


def flood_worker(port, kind, first, count, per_address, seconds):
    """One process's share of the flood: opens it, holds it for `seconds`, and prints how many the server cut."""
    flood = Flood(port, first, count, per_address, kind)
    print("opened", flush=True)
    next_trickle = time.monotonic()
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        flood.poll(1)
        if kind in ("trickle", "http") and time.monotonic() >= next_trickle:
            flood.trickle()
            next_trickle += TRICKLE_SECONDS
    flood.close()
    print(flood.cut, flood.refused, flush=True)


def start_workers(host, arguments, kind, count):
    workers = []
    for first in range(0, count, LINKS_PER_WORKER):
        share = min(LINKS_PER_WORKER, count - first)
        workers.append(subprocess.Popen([sys.executable, __file__, "--worker", kind, str(host.port), str(first),
                                         str(share), str(arguments.per_address), str(arguments.seconds)],
                                        stdout=subprocess.PIPE, text=True))
    return workers


def run_flood(host, arguments, kind, count):
    print(f"{kind}: {count} connections, {arguments.per_address} from each address, for {arguments.seconds} s",
          flush=True)
    probes, stop = [], threading.Event()
    stayer = threading.Thread(target=stay, args=(host.port, stop))
    stayer.start()
    time.sleep(1)
    before = descriptors(host.server.pid)
    start_memory = megabytes(host.server.pid)
    arriving, opened = [], threading.Event()
    arrival_prober = threading.Thread(target=probe_arrival, args=(host.port, arriving, opened))
    opening = time.monotonic()
    intake = []
    intake_watcher = threading.Thread(target=watch_intake, args=(host.port, opened, intake))
    intake_watcher.start()
    arrival_prober.start()
    workers = start_workers(host, arguments, kind, count)
    for worker in workers:
        worker.stdout.readline()
    opened.set()
    print(f"  opened in {time.monotonic() - opening:.1f} s", flush=True)
    intake_watcher.join()
    print(f"  the server's queue of connections to take was empty {intake[0]:.2f} s after the flood began, "
          f"with at most {intake[1]} in it", flush=True)
    prober = threading.Thread(target=watch_probes, args=(host.port, probes, stop))
    prober.start()
    most_descriptors, most_memory = 0, start_memory
    while any(worker.poll() is None for worker in workers):
        most_descriptors = max(most_descriptors, descriptors(host.server.pid))
        most_memory = max(most_memory, megabytes(host.server.pid))
        time.sleep(1)
    stop.set()
    prober.join()
    arrival_prober.join()
    stayer.join()
    cut = refused = 0
    for worker in workers:
        worker_cut, worker_refused = map(int, worker.stdout.read().split())
        cut, refused = cut + worker_cut, refused + worker_refused
    print(f"  server: {before} descriptors before, at most {most_descriptors} during; "
          f"{start_memory:.1f} MB before, at most {most_memory:.1f} MB", flush=True)
    print(f"  {cut} of the flood's connections were closed by the server, {refused} could not connect", flush=True)
    all_reached = True
    for when, players in (("while it came in", arriving), ("once it was open", probes)):
        reached = report_players(when, players)
        all_reached &= len(reached) == len(players) and max(reached, default=0) <= arguments.most_seconds
    time.sleep(arguments.settle)
    after = descriptors(host.server.pid)
    print(f"  {arguments.settle:.0f} s after the flood: {after} descriptors, {megabytes(host.server.pid):.1f} MB",
          flush=True)
    return all_reached and after <= before


def run_burst(host, arguments):
    print(f"burst: {arguments.burst} terminals at once, each from an address of its own", flush=True)
    times = [None] * arguments.burst
    barrier = threading.Barrier(arguments.burst)

    def player(number):
        barrier.wait()
        times[number] = reach_name_prompt(host.port, source_address(number), hurried=arguments.hurried)

    threads = [threading.Thread(target=player, args=(number,)) for number in range(arguments.burst)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    reached = sorted(time for time in times if time is not None)
    print(f"  {len(reached)} of {arguments.burst} reached the name prompt; median "
          f"{reached[len(reached) // 2] if reached else 0:.2f} s, slowest {max(reached, default=0):.2f} s", flush=True)
    return len(reached) == arguments.burst and max(reached) <= arguments.most_seconds


def main():
    if sys.argv[1:2] == ["--worker"]:
        kind, port, first, count, per_address, seconds = sys.argv[2:]
        return flood_worker(int(port), kind, int(first), int(count), int(per_address), float(seconds))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("programs")
    parser.add_argument("--silent", type=int, default=0)
    parser.add_argument("--trickle", type=int, default=0)
    parser.add_argument("--http", type=int, default=0, help="connections that trickle the headers of a request")
    parser.add_argument("--burst", type=int, default=0)
    parser.add_argument("--per-address", type=int, default=1)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--settle", type=float, default=60)
    parser.add_argument("--most-seconds", type=float, default=5)
    parser.add_argument("--hurried", action="store_true", help="the burst's players hit enter as they connect")
    parser.add_argument("--webclient", action="store_true", help="host with browsers let in")
    arguments = parser.parse_args()

    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    passed = True
    with tempfile.TemporaryDirectory() as folder:
        host = Host(Path(arguments.programs).resolve(), folder, ["-webclient"] if arguments.webclient else [])
        try:
            print(f"server: {descriptors(host.server.pid)} descriptors, limit "
                  f"{Path(f'/proc/{host.server.pid}/limits').read_text().split('Max open files')[1].split()[0]}",
                  flush=True)
            if arguments.silent:
                passed &= run_flood(host, arguments, "silent", arguments.silent)
            if arguments.trickle:
                passed &= run_flood(host, arguments, "trickle", arguments.trickle)
            if arguments.http:
                passed &= run_flood(host, arguments, "http", arguments.http)
            if arguments.burst:
                passed &= run_burst(host, arguments)
        finally:
            stopped = host.stop()
            print(f"stopped {stopped:.2f} s after SIGTERM", flush=True)
            passed &= stopped <= 1
    print("passed" if passed else "FAILED", flush=True)
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
