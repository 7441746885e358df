#!/usr/bin/env python3
"""Crowds that leave their lines unfinished, beside players: typing_crowd.py PROGRAM_FOLDER KIND COUNT [options]

The example game is hosted on loopback, as login_flood.py hosts it, and COUNT terminals, `--per-address` to an address
of 127.0.0.0/8, do one of these for `--seconds`, reading all that the server sends them:

    typists    log in with names of their own and each type `--rate` bytes a second without ending the line
    halflines  hit enter and type pieces of 1 KB at the name prompt without ending the line, as fast as the server
               takes them, and come back as soon as they are cut off (or `--comeback-after` seconds later)
    holders    hit enter and type `--hold` bytes at the name prompt without ending the line, and wait
    bursts     log in with names of their own and paste `--hold` bytes without ending the line, again and again as
               fast as the server takes them, and come back and log in again as soon as they are cut off

With `--away` the crowd's players stand nowhere and keep no savefile, so that the game's own work for each of their
visits, its lines to those who see them come and go and its savefiles, is not what is measured. Beside them, from
addresses of their own: a player who typed "look" and nothing since, one who typed "say hel" and
paused, one who asks for its inventory every 0.1 s, one who pastes a line of 300,000 bytes every 3 s and waits for the
game's answer, and a newcomer every second who hits enter and types an 8-letter name at 5 keys a second. It prints
whether the three players kept their links, the asker's answers and its longest wait, the pastes taken, the newcomers
who got into the game, how often the crowd was cut off, the server's memory and the world's clock over the run and
its slowest ten seconds. It fails when a player lost its link, a paste or fewer than `--least-newcomers` of the
newcomers were not taken, or the clock kept less than `--least-clock`:

    benchmarks/typing_crowd.py build/release/bin typists 1000 --per-address 5 --seconds 60
    benchmarks/typing_crowd.py build/release/bin halflines 300 --seconds 30 --fps 40
    benchmarks/typing_crowd.py build/release/bin holders 800 --hold 65536 --seconds 30
    benchmarks/typing_crowd.py build/release/bin bursts 300 --per-address 5 --hold 150000 --seconds 20
"""

import argparse
import selectors
import socket
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

BENCHMARKS = Path(__file__).resolve().parent
sys.path.insert(0, str(BENCHMARKS))
import login_flood  # noqa: E402

NAME_PROMPT, IN_THE_GAME, ANSWER = login_flood.NAME_PROMPT, login_flood.IN_THE_GAME, login_flood.ANSWER
HELP = b"Walk with n"
STRANGERS_PER_WORKER = 50
PIECE = 1024
PASTE = 300_000
PASTE_EVERY = 3
PASTE_WAIT = 10
ASK_EVERY = 0.1
KEY_SECONDS = 0.2
NEWCOMER_EVERY = 1
NEWCOMER_WAIT = 15
LOGGED_IN_KINDS = ("typists", "bursts")
COMING_BACK_KINDS = ("halflines", "bursts")


class Stranger:
    def __init__(self, port, number, per_address, kind, hold):
        self.kind, self.hold, self.number = kind, hold, number
        self.link = socket.socket()
        self.link.setblocking(False)
        self.link.bind((login_flood.source_address(number // per_address), 0))
        self.link.connect_ex(("127.0.0.1", port))
        self.unsent = memoryview(b"\r\n")
        self.prompts = 0
        self.tail = b""
        self.typing = False
        self.said = 0

    def heard(self, received):
        if self.typing:
            return
        self.tail = self.tail[-64:] + received
        if self.kind in LOGGED_IN_KINDS:
            if NAME_PROMPT in self.tail:
                self.tail = self.tail.replace(NAME_PROMPT, b"")
                # The same name each time it comes back, and another while the last visit's is still in use.
                name = f"Crowd{self.number}{'x' * self.prompts}\r\n".encode()
                self.prompts += 1
                self.unsent = memoryview(bytes(self.unsent) + name)
            elif IN_THE_GAME in self.tail:
                self.typing = True
        elif NAME_PROMPT in self.tail:
            self.typing = True


def worker(port, kind, first, count, per_address, rate, hold, seconds, comeback_after):
    """One process's strangers, until `seconds` are up: prints how many were cut off."""
    selector = selectors.DefaultSelector()
    strangers = {}

    def open_one(number):
        try:
            stranger = Stranger(port, number, per_address, kind, hold)
        except OSError:
            return
        strangers[stranger.link] = stranger
        selector.register(stranger.link, selectors.EVENT_READ | selectors.EVENT_WRITE)

    for number in range(first, first + count):
        open_one(number)
    print("opened", len(strangers), flush=True)
    cut, start = 0, time.monotonic()
    until, last = start + seconds, start
    returning = []
    while time.monotonic() < until:
        now = time.monotonic()
        while returning and returning[0][0] <= now:
            open_one(returning.pop(0)[1])
        # Typists type at their rate, the others as fast as the server takes it.
        for stranger in strangers.values():
            if not stranger.typing or stranger.unsent:
                continue
            if kind == "typists":
                stranger.unsent = memoryview(b"x" * int(rate * (now - last)))
            elif kind == "halflines":
                stranger.unsent = memoryview(b"x" * PIECE)
            elif stranger.said < hold or kind == "bursts":
                stranger.unsent = memoryview(b"x" * (hold - stranger.said % hold if kind == "bursts" else
                                                     hold - stranger.said))
        last = now
        for key, events in selector.select(0.1):
            stranger = strangers.get(key.fileobj)
            if stranger is None:
                continue
            try:
                if events & selectors.EVENT_READ:
                    received = stranger.link.recv(65536)
                    if not received:
                        raise ConnectionResetError
                    stranger.heard(received)
                if events & selectors.EVENT_WRITE and stranger.unsent:
                    sent = stranger.link.send(stranger.unsent)
                    stranger.unsent = stranger.unsent[sent:]
                    if stranger.typing:
                        stranger.said += sent
            except BlockingIOError:
                continue
            except OSError:
                selector.unregister(stranger.link)
                del strangers[stranger.link]
                stranger.link.close()
                cut += 1
                if kind in COMING_BACK_KINDS:
                    returning.append((time.monotonic() + comeback_after, stranger.number))
    print("cut", cut, flush=True)


def connect(port, source):
    link = socket.create_connection(("127.0.0.1", port), 30, (source, 0))
    link.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return link


def await_text(link, wanted, seconds):
    """Whether the text came within the time; False too when the link was closed."""
    until, tail = time.monotonic() + seconds, b""
    while wanted not in tail:
        left = until - time.monotonic()
        if left <= 0:
            return False
        link.settimeout(left)
        try:
            more = link.recv(1 << 20)
        except socket.timeout:
            return False
        except OSError:
            return False
        if not more:
            return False
        tail = tail[-len(wanted):] + more
    return True


def log_in(port, number, name, then=b""):
    """A player in the game who has typed `then`, or None when the server closed its link on the way."""
    try:
        link = connect(port, login_flood.player_address(number))
        link.sendall(b"\r\n")
        if not await_text(link, NAME_PROMPT, 30):
            return None
        link.sendall(name.encode() + b"\r\n")
        if not await_text(link, IN_THE_GAME, 30):
            return None
        link.sendall(then)
        return link
    except OSError:
        return None


def is_open(link):
    """Reads what waits; whether the server still holds the link."""
    if link is None:
        return False
    link.setblocking(False)
    try:
        while True:
            if not link.recv(1 << 20):
                return False
    except BlockingIOError:
        return True
    except OSError:
        return False
    finally:
        link.setblocking(True)


class Players:
    """The three players, the paster and the newcomers, each on a thread of its own."""

    def __init__(self, port):
        self.port = port
        self.started = time.monotonic()
        self.stop = threading.Event()
        self.looker = log_in(port, 0, "Looker", b"look\r\n")
        self.pauser = log_in(port, 1, "Pauser", b"say hel")
        self.waits, self.unanswered = [], 0
        self.pastes, self.taken = 0, 0
        self.newcomers, self.entered = 0, 0
        self.threads = [threading.Thread(target=target) for target in (self.ask, self.paste, self.arrive)]

    def __enter__(self):
        for thread in self.threads:
            thread.start()
        return self

    def __exit__(self, *_):
        self.stop.set()
        for thread in self.threads:
            thread.join()

    def ask(self):
        link = log_in(self.port, 2, "Asker")
        if link is None:
            self.unanswered += 1
            return
        while not self.stop.wait(ASK_EVERY):
            asked = time.monotonic()
            try:
                link.sendall(b"i\r\n")
            except OSError:
                self.unanswered += 1
                return
            if not await_text(link, ANSWER, 10):
                self.unanswered += 1
                return
            self.waits.append((time.monotonic() - asked, asked - self.started))

    def paste(self):
        link = log_in(self.port, 3, "Paster")
        self.pastes += link is None
        while link and not self.stop.wait(PASTE_EVERY):
            self.pastes += 1
            try:
                link.sendall(b"p" * PASTE + b"\r\n")
            except OSError:
                return
            if not await_text(link, HELP, PASTE_WAIT):
                return
            self.taken += 1

    def arrive(self):
        started = []
        while not self.stop.wait(NEWCOMER_EVERY):
            thread = threading.Thread(target=self.newcomer, args=(4 + self.newcomers,))
            self.newcomers += 1
            thread.start()
            started.append(thread)
        for thread in started:
            thread.join()

    def newcomer(self, number):
        try:
            link = connect(self.port, login_flood.player_address(number))
            link.sendall(b"\r\n")
            if not await_text(link, NAME_PROMPT, NEWCOMER_WAIT):
                return
            for key in f"N{number:07d}"[:8] + "\r\n":
                time.sleep(KEY_SECONDS)
                link.sendall(key.encode())
            if await_text(link, IN_THE_GAME, NEWCOMER_WAIT):
                self.entered += 1
            link.close()
        except OSError:
            pass


def run(host, arguments):
    kind, count = arguments.kind, arguments.count
    print(f"{kind}: {count} strangers, {arguments.per_address} an address, for {arguments.seconds:.0f} s, "
          f"{arguments.fps or 'the game' + chr(39) + 's'} ticks a second", flush=True)
    pid = host.server.pid
    before = login_flood.megabytes(pid)
    clock_start = len(host.clock())
    workers = []
    for first in range(0, count, STRANGERS_PER_WORKER):
        share = min(STRANGERS_PER_WORKER, count - first)
        workers.append(subprocess.Popen(
            [sys.executable, __file__, "--worker", str(host.port), kind, str(first), str(share),
             str(arguments.per_address), str(arguments.rate), str(arguments.hold), str(arguments.seconds),
             str(arguments.comeback_after)],
            stdout=subprocess.PIPE, text=True))
    opened = sum(int(worker.stdout.readline().split()[1]) for worker in workers)
    most = before
    with Players(host.port) as players:
        while any(worker.poll() is None for worker in workers):
            most = max(most, login_flood.megabytes(pid))
            time.sleep(0.25)
        kept = [is_open(players.looker), is_open(players.pauser)]
    clock = host.clock()[clock_start:]
    cut = sum(int(worker.stdout.read().split()[1]) for worker in workers)
    waits = sorted(wait for wait, _ in players.waits)
    slowest_at = max(players.waits, default=(0, 0))[1]
    print(f"  {opened} of {count} opened, {cut} cut off by the server", flush=True)
    print(f"  server: {before:.1f} MB before, at most {most:.1f} MB, {login_flood.megabytes(pid):.1f} MB after",
          flush=True)
    print(f"  the looker's link {'kept' if kept[0] else 'lost'}, the pauser's {'kept' if kept[1] else 'lost'}; "
          f"the asker had {len(waits)} answers, median {waits[len(waits) // 2] * 1000 if waits else 0:.0f} ms, "
          f"slowest {max(waits, default=0) * 1000:.0f} ms (asked at +{slowest_at:.1f} s), "
          f"{'and lost its link' if players.unanswered else 'none lost'}",
          flush=True)
    print(f"  pastes: {players.taken} of {players.pastes} taken", flush=True)
    print(f"  newcomers: {players.entered} of {players.newcomers} got into the game", flush=True)
    kept_clock = login_flood.report_clock(clock)
    return (all(kept) and not players.unanswered and players.taken == players.pastes and
            players.entered >= arguments.least_newcomers * players.newcomers and kept_clock >= arguments.least_clock)


def main():
    if sys.argv[1:2] == ["--worker"]:
        port, kind, first, count, per_address, rate, hold, seconds, comeback_after = sys.argv[2:]
        return worker(int(port), kind, int(first), int(count), int(per_address), float(rate), int(hold),
                      float(seconds), float(comeback_after))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("programs")
    parser.add_argument("kind", choices=("typists", "halflines", "holders", "bursts"))
    parser.add_argument("count", type=int)
    parser.add_argument("--per-address", type=int, default=1)
    parser.add_argument("--rate", type=float, default=1100, help="bytes a second that each typist types")
    parser.add_argument("--hold", type=int, default=65536, help="bytes that each holder holds, or each burst")
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--comeback-after", type=float, default=0, help="seconds before one cut off comes back")
    parser.add_argument("--fps", type=int, help="the world's ticks a second, in place of the game's own")
    parser.add_argument("--least-newcomers", type=float, default=0.9)
    parser.add_argument("--least-clock", type=float, default=0.9)
    parser.add_argument("--away", action="store_true",
                        help="the crowd's players stand nowhere and keep no savefile, as login_flood.py's --named")
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        host = login_flood.Host(Path(arguments.programs).resolve(), folder, [], named=arguments.away, fps=arguments.fps)
        return login_flood.run_then_stop(host, lambda: run(host, arguments))


if __name__ == "__main__":
    sys.exit(main())
