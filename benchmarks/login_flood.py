#!/usr/bin/env python3
"""Connections that never log in, and bursts of logins: login_flood.py PROGRAM_FOLDER [options]

The example game is hosted on loopback, with a proc beside it that logs the world's time and the time of day every
second, and a flood of connections is opened on it from many addresses of 127.0.0.0/8: `--silent N` connections that
send nothing, `--trickle N` that send the frame of a hello a byte every ten seconds, `--http N` that send the headers
of a request so (with `--webclient`), `--pipelined N` browsers that send `--requests` requests for `--path` (the
start page, or a file of the web folder), with `--headers`, at once and never read the replies (with `--webclient`),
or `--seated N` terminals that press enter at once and then sit at the game's name prompt, each held open for
`--seconds`. The flood is held by processes of 10,000 connections each, within the descriptors that the shell allows. While it comes in, the queue of connections that have reached the port and that the
server has not yet taken is watched, and a new terminal player connects every 50 ms, each from an address of its own;
once it is open, one connects every few seconds. Each hits enter when it is greeted and waits for the game's name
prompt. A player in the game stays throughout. Then the flood ends and, after `--settle` seconds, the server's
descriptors and memory are measured again, with that player still there. The world's clock is compared with the time
of day over the flood, and over its slowest ten seconds. Meanwhile the server's memory is watched: `--newcomer-every S`
has a newcomer reach the name prompt and hang up every S seconds, and `--most-return` is how soon the memory must be
back from the flood's end: fallen to where it stays, with a tenth at least of what the flood added handed back.
`--burst N` instead has N terminals, each from an address of its own, connect at once and wait for the name prompt.
`--leave N` has N terminals, each from an address of its own, sit at the name prompt and then hang up together, while a
player in the game asks for its inventory every 50 ms: the longest wait for an answer is how long the world stood still.
With `--named` they name themselves and enter the game first, a few hundred at a time, and stand nowhere, so that none
of them sees the others and the game's own lines to those who see a player come and go are not what is measured; nor
does the game save them as they leave, unless with `--saved`. `--visits N` has the same crowd come and leave N times:
with `--saved`, from the second on, its players have their savefiles.
A quarter of the server's descriptors may sit at the name prompt: `--descriptors` gives the server and the flood more
than the shell has, which takes a superuser with the right to raise limits.

It prints what it measured, with a line for each new player who came while the flood came in and was late or never
saw the prompt: when it began, how long it took to connect and to be greeted, and how it ended. It fails unless every player reached the prompt within `--most-seconds` (5), the server
holds no more descriptors after the flood than before it, the world stood still no longer than `--most-stall` (0.2 s),
and it stops within a second of SIGTERM while a stranger's silent connection is open:

    benchmarks/login_flood.py build/release/bin --silent 21000 --per-address 1
    benchmarks/login_flood.py build/release/bin --silent 21000 --per-address 21
    benchmarks/login_flood.py build/release/bin --trickle 21000 --seconds 60
    benchmarks/login_flood.py build/release/bin --seated 20100 --most-seconds 2.5
    benchmarks/login_flood.py build/release/bin --seated 5000 --newcomer-every 1 --most-return 5 --settle 30
    benchmarks/login_flood.py build/release/bin --pipelined 2000 --per-address 20 --webclient --hurried \
        --most-seconds 2.5
    benchmarks/login_flood.py build/release/bin --pipelined 200 --per-address 20 --webclient --hurried \
        --most-seconds 2.5 --path /res/big.html --headers 'Accept-Encoding: gzip|Range: bytes=0-0' --requests 1000
    benchmarks/login_flood.py build/release/bin --burst 300
    benchmarks/login_flood.py build/release/bin --leave 4000
    benchmarks/login_flood.py build/release/bin --leave 8000 --descriptors 40000
    benchmarks/login_flood.py build/release/bin --leave 8000 --named --visits 2
"""

import argparse
import errno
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
IN_THE_GAME = b"You are @"
ANSWER = b"Health "
# Logged by the proc that the host adds to the game: the world's time and the time of day, in tenths of a second.
CLOCK_SOURCE = """
/world/New()
	..()
	spawn()
		while(TRUE)
			world.log << "clock [num2text(world.time, 12)] [num2text(world.timeofday, 12)]"
			sleep(10)
"""
# Added to the game with `--named`: the crowd that is to leave stands nowhere once it is in, and, unless it is to be
# saved, keeps no savefile.
CROWD_NAME = "Crowd"
AWAY_SOURCE = f"""
/mob/player/Login()
	..()
	if(findtext(name, "{CROWD_NAME}") == 1)
		loc = null

/mob/player/Save()
	if(findtext(name, "{CROWD_NAME}") != 1 || {{saved}})
		..()
"""
NAMED_BATCH = 250
CLOCK_LINE = re.compile(rb"^clock (\S+) (\S+)$", re.MULTILINE)
CLOCK_WINDOW_SECONDS = 10
LEAVE_ASK_SECONDS = 0.05
LEAVE_WATCH_SECONDS = 5
LEAVE_SEAT_TIMEOUT = 120
# Floods of terminals that press enter as they connect and then sit at the name prompt.
SEATED_KINDS = ("seated", "leave", "named")
# Floods that say all they have to say as fast as the server takes it.
HASTY_KINDS = SEATED_KINDS + ("pipelined",)
PIPELINED_REQUEST = "GET {path} HTTP/1.1\r\nHost: world\r\n{headers}\r\n"
LEAVING_KINDS = ("leave", "named")
TRICKLE_SECONDS = 10
PROBE_SECONDS = 3
PROBE_TIMEOUT = 30
# New players who connect while the flood comes in.
ARRIVAL_PROBE_SECONDS = 0.05
ARRIVAL_TAIL_SECONDS = 1
MEMORY_SAMPLE_SECONDS = 0.25
# Memory is back once it has fallen to where it stays, and at least this share of what a wave added to it has been
# handed back: what stays is held by the tables that a crowd grew, and by the allocator in pages that it cannot return.
MEMORY_BACK_SHARE = 0.1
MEMORY_SETTLED_MB = 1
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

    def __init__(self, programs, folder, options, named=False, saved=False, fps=None):
        subprocess.run(["cp", "-r", f"{EXAMPLE_GAME}/.", folder], check=True)
        away = AWAY_SOURCE.format(saved=int(saved)) if named else ""
        rate = f"\n/world/New()\n\tworld.fps = {fps}\n\t..()\n" if fps else ""
        Path(folder, "clock.qx").write_text(CLOCK_SOURCE + away + rate)
        with Path(folder, "cellars.qxe").open("a") as project:
            project.write('\n#include "clock.qx"\n')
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

    def clock(self):
        """The world's time and the time of day, in seconds, as the game last logged them."""
        return [(float(world) / 10, float(day) / 10) for world, day in CLOCK_LINE.findall(self.log.read_bytes())]

    def stop(self):
        """How long the server took to end after SIGTERM, while a stranger holds a silent connection open."""
        stranger = socket.create_connection(("127.0.0.1", self.port), PROBE_TIMEOUT, ("127.0.0.5", 0))
        time.sleep(0.5)
        start = time.monotonic()
        self.server.send_signal(signal.SIGTERM)
        try:
            self.server.wait(60)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()
        stopped = time.monotonic() - start
        stranger.close()
        return stopped


def report_clock(samples):
    """How fast the world's time ran beside the time of day, over all the samples and over their slowest window."""
    if len(samples) < 2:
        return 0.0
    (first_world, first_day), (last_world, last_day) = samples[0], samples[-1]
    overall = (last_world - first_world) / max(last_day - first_day, 0.1)
    slowest = overall
    for at, (world, day) in enumerate(samples):
        later = [sample for sample in samples[at:] if sample[1] - day >= CLOCK_WINDOW_SECONDS]
        if later:
            slowest = min(slowest, (later[0][0] - world) / (later[0][1] - day))
    print(f"  the world's clock ran at {overall * 100:.1f}% of real time, {slowest * 100:.1f}% over its slowest "
          f"{CLOCK_WINDOW_SECONDS} s", flush=True)
    return slowest


def reach_name_prompt(port, source="127.0.0.1", timeout=PROBE_TIMEOUT, hurried=False, steps=None):
    """Plays a new terminal player who waits to be greeted, or who hits enter at once: the seconds until the name
    prompt, or None. `steps`, when given, gets the moment it began and the seconds until it was connected and greeted,
    and how it ended when it did not see the prompt."""
    steps = {} if steps is None else steps
    start = steps["start"] = time.monotonic()
    try:
        link = socket.create_connection(("127.0.0.1", port), timeout, (source, 0))
        steps["connected"] = time.monotonic() - start
        if hurried:
            link.sendall(b"\r\n")
    except OSError as error:
        steps["ended"] = f"could not connect ({error.strerror})"
        return None
    with link:
        received, greeted = b"", hurried
        while NAME_PROMPT not in received:
            left = start + timeout - time.monotonic()
            if left <= 0:
                steps["ended"] = "timed out"
                return None
            link.settimeout(left)
            try:
                more = link.recv(4096)
            except OSError as error:
                more, steps["ended"] = b"", f"cut off ({error.strerror or 'timed out'})"
            if not more:
                steps.setdefault("ended", "closed by the server")
                return None
            received += more
            if not greeted and GREETING in received:
                steps["greeted"] = time.monotonic() - start
                greeted = True
                link.sendall(b"\r\n")
        return time.monotonic() - start


def describe_arrival(steps, opening, seconds):
    """A line on a new player who was late or never saw the prompt."""
    said = [f"began at +{steps['start'] - opening:.2f} s"]
    said += [f"{step} after {steps[step]:.2f} s" for step in ("connected", "greeted") if step in steps]
    said.append(steps.get("ended") or f"prompted after {seconds:.2f} s")
    return "    one " + ", ".join(said)


class Flood:
    """Attackers' connections, held open until `close`. Their sockets are watched only to count those cut off."""

    def __init__(self, port, first, count, per_address, kind, requests=0, path="/play", headers=""):
        self.port, self.kind = port, kind
        self.selector = selectors.DefaultSelector()
        self.links = {}
        self.cut = 0
        self.refused = 0
        self.trickled = {}
        self.tails = {}
        self.prompted = set()
        self.names = {}
        self.entered = set()
        lines = "".join(f"{header}\r\n" for header in headers.split("|") if header)
        self.pipelined = PIPELINED_REQUEST.format(path=path, headers=lines).encode() * requests
        self.open_range(first, count, per_address)

    def open_range(self, first, count, per_address):
        for number in range(first, first + count):
            self.open(source_address(number // per_address), f"{CROWD_NAME}{number}")
            if number % 500 == 499:
                self.poll(0)

    def open(self, source, name):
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
        # A browser that pipelines never reads, and learns that it was cut off only when it cannot send.
        if self.kind != "pipelined":
            self.selector.register(link, selectors.EVENT_READ)
        self.trickled[link.fileno()] = 0
        self.tails[link.fileno()] = b""
        self.names[link.fileno()] = name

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
                continue
            fd = link.fileno()
            self.tails[fd] = self.tails[fd][-len(NAME_PROMPT):] + alive
            if NAME_PROMPT in self.tails[fd] and fd not in self.prompted:
                self.prompted.add(fd)
                if self.kind == "named":
                    link.send(self.names[fd].encode() + b"\r\n")
            if self.kind == "named" and IN_THE_GAME in self.tails[fd]:
                self.entered.add(fd)

    def drop(self, link):
        if self.kind != "pipelined":
            self.selector.unregister(link)
        self.prompted.discard(link.fileno())
        self.entered.discard(link.fileno())
        del self.links[link.fileno()]
        link.close()
        self.cut += 1

    def trickle(self):
        """Sends each link the next byte of what it is to say; a seated terminal says all of it at once."""
        for fd, link in list(self.links.items()):
            said = self.said(link)
            at = self.trickled[fd]
            if at < len(said):
                step = len(said) if self.kind in HASTY_KINDS else 1
                try:
                    self.trickled[fd] = at + link.send(said[at:at + step])
                except (BlockingIOError, InterruptedError):
                    pass
                except OSError as error:
                    if error.errno != errno.ENOTCONN:
                        self.drop(link)

    def has_pressed_enter(self):
        if self.kind == "pipelined":
            return all(self.trickled[fd] == len(self.said(link)) for fd, link in self.links.items())
        return all(self.trickled[fd] > 0 for fd in self.links)

    def said(self, link):
        if self.kind in SEATED_KINDS:
            return b"\r\n"
        if self.kind == "pipelined":
            return self.pipelined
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
    link = log_in_player(port, "127.0.0.1", "Stayer")
    link.settimeout(1)
    while not stop.is_set():
        try:
            received = link.recv(65536)
        except socket.timeout:
            continue
        if not received:
            return
    link.close()


def log_in_player(port, source, name):
    """A terminal player who names itself and stands in the game."""
    link = socket.create_connection(("127.0.0.1", port), PROBE_TIMEOUT, (source, 0))
    link.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    link.sendall(b"\r\n")
    received = b""
    for wanted, then in ((NAME_PROMPT, name.encode() + b"\r\n"), (IN_THE_GAME, None)):
        while wanted not in received:
            more = link.recv(65536)
            if not more:
                sys.exit(f"{name} could not log in")
            received += more
        if then:
            link.sendall(then)
    return link


def ask_inventory(link):
    """The seconds until the answer, and whether it came before the link's time-out."""
    asked = time.monotonic()
    link.sendall(b"i\r\n")
    tail = b""
    while ANSWER not in tail:
        try:
            more = link.recv(1 << 20)
        except TimeoutError:
            return time.monotonic() - asked, False
        if not more:
            sys.exit("the asker was cut off")
        tail = tail[-len(ANSWER):] + more
    return time.monotonic() - asked, True


def watch_probes(port, results, stop, hurried):
    while not stop.is_set():
        results.append(reach_name_prompt(port, hurried=hurried))
        stop.wait(PROBE_SECONDS)


def probe_arrival(port, results, steps, opened, hurried):
    """New players who connect while the flood comes in, one every `ARRIVAL_PROBE_SECONDS` from before its first
    connection until `ARRIVAL_TAIL_SECONDS` after its last, each from an address of its own and waiting for the prompt
    on a thread of its own. Each one's steps go to `steps`."""
    players = []

    def player(number):
        results[number] = reach_name_prompt(port, player_address(number), hurried=hurried, steps=steps[number])

    until = None
    while until is None or time.monotonic() < until:
        results.append(None)
        steps.append({})
        players.append(threading.Thread(target=player, args=(len(results) - 1,)))
        players[-1].start()
        time.sleep(ARRIVAL_PROBE_SECONDS)
        if until is None and opened.is_set():
            until = time.monotonic() + ARRIVAL_TAIL_SECONDS
    for thread in players:
        thread.join()


def watch_memory(pid, since, samples, stop):
    """The server's resident memory, as seconds since `since` and megabytes, until `stop`."""
    while not stop.is_set():
        samples.append((time.monotonic() - since, megabytes(pid)))
        stop.wait(MEMORY_SAMPLE_SECONDS)


def trickle_newcomers(port, every, stop):
    """A new terminal player every `every` seconds, who reaches the name prompt and hangs up, until `stop`."""
    number = 0
    while not stop.is_set():
        threading.Thread(target=reach_name_prompt, args=(port, player_address(1000 + number % 1000))).start()
        number += 1
        stop.wait(every)


def report_memory(samples, before, most):
    """The seconds from the wave's end until the server's memory had fallen to what it holds at the last sample, give
    or take `MEMORY_SETTLED_MB`, or None when by then it had not handed back `MEMORY_BACK_SHARE` of what the wave
    added."""
    settled = samples[-1][1]
    given_back = most - settled >= (most - before) * MEMORY_BACK_SHARE
    after = next((seconds for seconds, held in samples if held <= settled + MEMORY_SETTLED_MB), None)
    after = after if given_back else None
    shown = f"after {after:.1f} s" if after is not None else "never"
    print(f"  memory back {shown}: {most:.1f} MB at the most, {samples[0][1]:.1f} MB at the wave's end and "
          f"{settled:.1f} MB at last, {before:.1f} MB before", flush=True)
    return after


def report_players(when, probes):
    reached = [probe for probe in probes if probe is not None]
    print(f"  new players {when}: {len(reached)} of {len(probes)} reached the name prompt, "
          f"slowest {max(reached, default=0):.2f} s", flush=True)
    return reached


def flood_worker(port, kind, first, count, per_address, seconds, requests, path, headers):
    """One process's share of the flood: opens it, holds it for `seconds`, and prints how many the server cut. A
    crowd that is to leave is held instead until all of it sits at the name prompt, which it prints, and then until it
    reads a line."""
    flood = Flood(port, first, 0 if kind == "named" else count, per_address, kind, requests, path, headers)
    if kind in HASTY_KINDS:
        flood.trickle()
    print("opened", flush=True)
    if kind == "named":
        enter_crowd(flood, first, count, per_address)
    if kind in LEAVING_KINDS:
        seat_crowd(flood)
    else:
        hold_flood(flood, kind, seconds)
    flood.close()
    print(flood.cut, flood.refused, flush=True)


def hold_flood(flood, kind, seconds):
    next_trickle = time.monotonic()
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        flood.poll(0.1 if kind in HASTY_KINDS else 1)
        if kind in HASTY_KINDS and not flood.has_pressed_enter():
            flood.trickle()
        elif kind in ("trickle", "http") and time.monotonic() >= next_trickle:
            flood.trickle()
            next_trickle += TRICKLE_SECONDS


def enter_crowd(flood, first, count, per_address):
    """Has the crowd enter the game a batch at a time, so that few of it wait at the name prompt at once."""
    until = time.monotonic() + LEAVE_SEAT_TIMEOUT
    for batch in range(first, first + count, NAMED_BATCH):
        flood.open_range(batch, min(NAMED_BATCH, first + count - batch), per_address)
        flood.trickle()
        while len(flood.entered) < len(flood.links) and time.monotonic() < until:
            flood.poll(0.1)
            if not flood.has_pressed_enter():
                flood.trickle()


def seat_crowd(flood):
    """Prints how many sit at the name prompt, or, when they name themselves, in the game."""
    seated = flood.entered if flood.kind == "named" else flood.prompted
    until = time.monotonic() + LEAVE_SEAT_TIMEOUT
    while len(seated) < len(flood.links) and time.monotonic() < until:
        flood.poll(0.1)
        if not flood.has_pressed_enter():
            flood.trickle()
    print(len(seated), flush=True)
    # Whatever the server sends meanwhile is read, so that nobody is cut off as a reader who stalls.
    reading = threading.Event()
    reader = threading.Thread(target=lambda: [flood.poll(0.1) for _ in iter(reading.is_set, True)])
    reader.start()
    sys.stdin.readline()
    reading.set()
    reader.join()


def start_workers(host, arguments, kind, count):
    workers = []
    for first in range(0, count, LINKS_PER_WORKER):
        share = min(LINKS_PER_WORKER, count - first)
        workers.append(subprocess.Popen([sys.executable, __file__, "--worker", kind, str(host.port), str(first),
                                         str(share), str(arguments.per_address), str(arguments.seconds),
                                         str(arguments.requests), arguments.path, arguments.headers],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True))
    return workers


def run_flood(host, arguments, kind, count):
    print(f"{kind}: {count} connections, {arguments.per_address} from each address, for {arguments.seconds} s",
          flush=True)
    probes, stop, leaving = [], threading.Event(), threading.Event()
    stayer = threading.Thread(target=stay, args=(host.port, leaving))
    stayer.start()
    time.sleep(1)
    clock_start = len(host.clock())
    before = descriptors(host.server.pid)
    start_memory = megabytes(host.server.pid)
    arriving, arrival_steps, opened = [], [], threading.Event()
    arrival_prober = threading.Thread(target=probe_arrival, args=(host.port, arriving, arrival_steps, opened,
                                                                    arguments.hurried))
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
    prober = threading.Thread(target=watch_probes, args=(host.port, probes, stop, arguments.hurried))
    prober.start()
    most_descriptors, most_memory = 0, start_memory
    while any(worker.poll() is None for worker in workers):
        most_descriptors = max(most_descriptors, descriptors(host.server.pid))
        most_memory = max(most_memory, megabytes(host.server.pid))
        time.sleep(1)
    settled, memory = threading.Event(), []
    memory_watcher = threading.Thread(target=watch_memory, args=(host.server.pid, time.monotonic(), memory, settled))
    memory_watcher.start()
    newcomers = threading.Thread(target=trickle_newcomers, args=(host.port, arguments.newcomer_every, settled))
    if arguments.newcomer_every:
        newcomers.start()
    clock = host.clock()[clock_start:]
    stop.set()
    prober.join()
    arrival_prober.join()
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
    for seconds, steps in zip(arriving, arrival_steps):
        if seconds is None or seconds > arguments.most_seconds:
            print(describe_arrival(steps, opening, seconds), flush=True)
    clock_kept = report_clock(clock) >= arguments.least_clock
    time.sleep(max(0.0, arguments.settle - memory[-1][0]))
    settled.set()
    memory_watcher.join()
    if arguments.newcomer_every:
        newcomers.join()
        time.sleep(2)
    returned = report_memory(memory, start_memory, most_memory)
    memory_kept = arguments.most_return is None or (returned is not None and returned <= arguments.most_return)
    after = descriptors(host.server.pid)
    print(f"  {arguments.settle:.0f} s after the flood, with a player still in the game: {after} descriptors, "
          f"{megabytes(host.server.pid):.1f} MB", flush=True)
    leaving.set()
    stayer.join()
    return all_reached and clock_kept and memory_kept and after <= before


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


def run_departure(host, arguments):
    """Whether the world stood still no longer than it may while the crowd left, at each of its visits."""
    return all([depart(host, arguments, visit) for visit in range(1, arguments.visits + 1)])


def depart(host, arguments, visit):
    where = "in the game (standing nowhere)" if arguments.named else "at the name prompt"
    print(f"leave, visit {visit}: {arguments.leave} terminals {where} hang up together", flush=True)
    asker = log_in_player(host.port, "127.0.0.3", "Asker")
    workers = start_workers(host, arguments, "named" if arguments.named else "leave", arguments.leave)
    seated = 0
    for worker in workers:
        worker.stdout.readline()
    for worker in workers:
        seated += int(worker.stdout.readline())
    print(f"  {seated} of {arguments.leave} sat {where}; server: {descriptors(host.server.pid)} "
          f"descriptors, {megabytes(host.server.pid):.1f} MB", flush=True)
    waits, asking, unanswered = [], threading.Event(), threading.Event()

    def keep_asking():
        while not asking.is_set():
            asked = time.monotonic()
            wait, answered = ask_inventory(asker)
            waits.append((asked, wait))
            if not answered:
                # A late answer would be taken for the next one's.
                unanswered.set()
                return
            asking.wait(LEAVE_ASK_SECONDS)

    asker_thread = threading.Thread(target=keep_asking)
    asker_thread.start()
    time.sleep(1)
    leaving = time.monotonic()
    for worker in workers:
        worker.stdin.write("leave\n")
        worker.stdin.flush()
    for worker in workers:
        worker.wait()
    time.sleep(LEAVE_WATCH_SECONDS)
    asking.set()
    asker_thread.join()
    asker.close()
    before = [wait for asked, wait in waits if asked < leaving]
    # An answer that was waiting when they began to leave counts too.
    during = [wait for asked, wait in waits if asked + wait >= leaving]
    stall = max(during, default=0)
    unending = " (unanswered, the asker gave up)" if unanswered.is_set() else ""
    print(f"  answers: slowest {max(before, default=0) * 1000:.0f} ms before they left, {stall * 1000:.0f} ms from "
          f"when they left{unending}; server: {descriptors(host.server.pid)} descriptors, {megabytes(host.server.pid):.1f} MB",
          flush=True)
    return seated == arguments.leave and not unanswered.is_set() and stall <= arguments.most_stall


def run_floods(host, arguments):
    """Each flood that the arguments ask for, in turn; whether all passed."""
    passed = True
    print(f"server: {descriptors(host.server.pid)} descriptors, limit "
          f"{Path(f'/proc/{host.server.pid}/limits').read_text().split('Max open files')[1].split()[0]}",
          flush=True)
    if arguments.silent:
        passed &= run_flood(host, arguments, "silent", arguments.silent)
    if arguments.trickle:
        passed &= run_flood(host, arguments, "trickle", arguments.trickle)
    if arguments.http:
        passed &= run_flood(host, arguments, "http", arguments.http)
    if arguments.pipelined:
        passed &= run_flood(host, arguments, "pipelined", arguments.pipelined)
    if arguments.seated:
        passed &= run_flood(host, arguments, "seated", arguments.seated)
    if arguments.burst:
        passed &= run_burst(host, arguments)
    if arguments.leave:
        passed &= run_departure(host, arguments)
    return passed


def run_then_stop(host, run):
    """Runs `run` against the host and stops it whatever happens. The exit status is 0 when the run passed and the
    server ended within a second of SIGTERM."""
    try:
        passed = run()
    finally:
        stopped = host.stop()
        print(f"stopped {stopped:.2f} s after SIGTERM", flush=True)
    passed &= stopped <= 1
    print("passed" if passed else "FAILED", flush=True)
    return 0 if passed else 1


def main():
    if sys.argv[1:2] == ["--worker"]:
        kind, port, first, count, per_address, seconds, requests, path, headers = sys.argv[2:]
        return flood_worker(int(port), kind, int(first), int(count), int(per_address), float(seconds), int(requests),
                            path, headers)
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("programs")
    parser.add_argument("--silent", type=int, default=0)
    parser.add_argument("--trickle", type=int, default=0)
    parser.add_argument("--http", type=int, default=0, help="connections that trickle the headers of a request")
    parser.add_argument("--pipelined", type=int, default=0, help="browsers that pipeline requests and never read")
    parser.add_argument("--requests", type=int, default=3000, help="the requests that each pipelining browser sends")
    parser.add_argument("--path", default="/play", help="what the pipelining browsers ask for")
    parser.add_argument("--headers", default="", help="the headers of their requests, parted by |, such as "
                        "'Accept-Encoding: gzip|Range: bytes=0-0'")
    parser.add_argument("--seated", type=int, default=0, help="terminals that press enter and sit at the name prompt")
    parser.add_argument("--burst", type=int, default=0)
    parser.add_argument("--leave", type=int, default=0, help="terminals at the name prompt who hang up together")
    parser.add_argument("--named", action="store_true", help="the crowd that leaves is in the game")
    parser.add_argument("--saved", action="store_true", help="the named crowd is saved as it leaves, as players are")
    parser.add_argument("--visits", type=int, default=1, help="how often the crowd that leaves comes, the same each time")
    parser.add_argument("--per-address", type=int, default=1)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--settle", type=float, default=60)
    parser.add_argument("--most-seconds", type=float, default=5)
    parser.add_argument("--most-stall", type=float, default=0.2)
    parser.add_argument("--least-clock", type=float, default=0.95,
                        help="the share of real time that the world's clock must keep over any ten seconds of a flood")
    parser.add_argument("--newcomer-every", type=float, default=0,
                        help="once the flood has ended, a newcomer reaches the name prompt so often, in seconds")
    parser.add_argument("--most-return", type=float,
                        help="the seconds from the flood's end within which the server's memory must be back")
    parser.add_argument("--hurried", action="store_true",
                        help="new players, and the burst's, hit enter as they connect, as they must to be prompted "
                        "within the ten seconds that a world which lets browsers in waits to greet them")
    parser.add_argument("--webclient", action="store_true", help="host with browsers let in")
    parser.add_argument("--fps", type=int, help="the world's ticks a second, in place of the game's own")
    parser.add_argument("--descriptors", type=int, help="the descriptors that the server may open, in place of the "
                        "shell's most")
    arguments = parser.parse_args()

    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    limit = arguments.descriptors or hard
    try:
        resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit))
    except (ValueError, OSError) as error:
        sys.exit(f"cannot give the server {limit} descriptors, where the shell allows {hard}: {error}")
    with tempfile.TemporaryDirectory() as folder:
        host = Host(Path(arguments.programs).resolve(), folder, ["-webclient"] if arguments.webclient else [],
                    arguments.named, arguments.saved, arguments.fps)
        return run_then_stop(host, lambda: run_floods(host, arguments))


if __name__ == "__main__":
    sys.exit(main())
