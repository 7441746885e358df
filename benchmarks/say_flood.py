#!/usr/bin/env python3
"""Terminal players who talk as fast as they can and never read: say_flood.py PROGRAM_FOLDER [options]

The example game is hosted on loopback. `--flooders N` terminal players, each from an address of its own, come down the
stairs together and then send `say` as fast as their connections take it, or `--rate` lines a second each, `--lines`
lines to a send, and read nothing, so that every line goes out to all of them. One that is cut off comes back under a
new name at once. Beside them a
player who reads asks for its inventory every `--ask-every` seconds and waits for the answer, and every few seconds a
new terminal player connects and waits for the name prompt. It runs for `--seconds`.

It prints the answers' median and slowest times, how many lines a second the asker heard, the newcomers' slowest wait,
the server's memory at the start and at the most, and how often flooders were cut off; and fails unless the slowest
answer came within `--most-answer` (0.2 s), every newcomer reached the prompt within `--most-seconds` (5 s) and the
server stayed under `--most-megabytes` (100):

    benchmarks/say_flood.py build/release/bin --flooders 50
    benchmarks/say_flood.py build/release/bin --flooders 50 --lines 20
    benchmarks/say_flood.py build/release/bin --flooders 150
    benchmarks/say_flood.py build/release/bin --flooders 50 --rate 200
"""

import argparse
import multiprocessing
import selectors
import socket
import sys
import tempfile
import threading
import time
from pathlib import Path

BENCHMARKS = Path(__file__).resolve().parent
sys.path.insert(0, str(BENCHMARKS))
from login_flood import (ANSWER, IN_THE_GAME, NAME_PROMPT, Host, log_in_player, megabytes,  # noqa: E402
                         reach_name_prompt, source_address)

NEWCOMER_SECONDS = 2
LOGIN_TIMEOUT = 30


class Flooder:
    """One talker: it logs in, reading until it stands in the game, and from then on only sends."""

    def __init__(self, port, slot, name, lines):
        self.slot, self.name, self.lines = slot, name, lines
        self.said = b"".join(b"say %s talks and talks\r\n" % name.encode() for _ in range(lines))
        self.link = socket.socket()
        self.link.setblocking(False)
        self.link.bind((source_address(slot), 0))
        self.link.connect_ex(("127.0.0.1", port))
        self.received, self.stage, self.since, self.sent = b"", "greeting", time.monotonic(), 0

    def log_in(self, readable, writable):
        """False once the server has cut it off."""
        try:
            if self.stage == "greeting" and writable:
                self.link.send(b"\r\n")
                self.stage = "naming"
            elif readable:
                more = self.link.recv(65536)
                if not more:
                    return False
                self.received += more
                if self.stage == "naming" and NAME_PROMPT in self.received:
                    self.link.send(self.name.encode() + b"\r\n")
                    self.stage, self.received = "entering", b""
                elif self.stage == "entering" and IN_THE_GAME in self.received:
                    self.stage, self.received, self.since = "flooding", b"", time.monotonic()
        except BlockingIOError:
            pass
        except OSError:
            return False
        return True

    def talk(self, rate):
        """Sends what is due, or with no rate as much as the connection takes. False once it has been cut off."""
        due = self.lines if rate == 0 else int(rate * (time.monotonic() - self.since)) - self.sent
        try:
            while due >= self.lines:
                self.link.send(self.said)
                self.sent += self.lines
                due = self.lines if rate == 0 else due - self.lines
        except BlockingIOError:
            pass
        except OSError:
            return False
        return True


def flood(port, count, lines, rate, seconds, ready, cuts):
    """Keeps `count` flooders talking for `seconds`, from when as many have stood in the game, which sets `ready`."""
    selector = selectors.DefaultSelector()
    talking = []
    born = entered = 0

    def join(slot):
        nonlocal born
        flooder = Flooder(port, slot, f"Talker{born}", lines)
        born += 1
        selector.register(flooder.link, selectors.EVENT_WRITE, flooder)

    def rejoin(flooder):
        flooder.link.close()
        join(flooder.slot)

    for slot in range(count):
        join(slot)
    end = None
    while end is None or time.monotonic() < end:
        for key, mask in selector.select(0.002):
            flooder = key.data
            was = flooder.stage
            if not flooder.log_in(mask & selectors.EVENT_READ, mask & selectors.EVENT_WRITE) or \
                    time.monotonic() - flooder.since > LOGIN_TIMEOUT:
                selector.unregister(flooder.link)
                rejoin(flooder)
            elif flooder.stage == "flooding":
                selector.unregister(flooder.link)
                talking.append(flooder)
                entered += 1
            elif flooder.stage != was:
                selector.modify(flooder.link, selectors.EVENT_READ, flooder)
        for flooder in list(talking):
            if not flooder.talk(rate):
                talking.remove(flooder)
                cuts.value += 1
                rejoin(flooder)
        if end is None and entered >= count:
            ready.set()
            end = time.monotonic() + seconds
    for flooder in talking:
        flooder.link.close()
    for key in list(selector.get_map().values()):
        key.fileobj.close()


def keep_asking(link, every, stop, waits, heard):
    """The seconds that each of its questions waited for the answer, and how many lines of the others it heard."""
    link.settimeout(1)
    while not stop.is_set():
        asked = time.monotonic()
        link.sendall(b"i\r\n")
        tail = b""
        while ANSWER not in tail:
            try:
                more = link.recv(1 << 20)
            except socket.timeout:
                if stop.is_set():
                    return
                continue
            if not more:
                return
            heard[0] += more.count(b" says, ")
            tail = tail[-len(ANSWER):] + more
        waits.append(time.monotonic() - asked)
        stop.wait(every)


def watch_newcomers(port, stop, waits):
    """The seconds until each newcomer's name prompt, or None for one who never saw it."""
    while not stop.is_set():
        waits.append(reach_name_prompt(port, "127.0.0.4", hurried=True))
        stop.wait(NEWCOMER_SECONDS)


def watch_memory(pid, stop, samples):
    while not stop.is_set():
        samples.append(megabytes(pid))
        stop.wait(0.2)


def run(host, arguments):
    answers, newcomers, memory, heard = [], [], [], [0]
    asker = log_in_player(host.port, "127.0.0.3", "Asker")
    start_megabytes = megabytes(host.server.pid)
    ready, cuts = multiprocessing.Event(), multiprocessing.Value("i", 0)
    flooders = multiprocessing.Process(target=flood, args=(host.port, arguments.flooders, arguments.lines,
                                                           arguments.rate, arguments.seconds, ready, cuts))
    flooders.start()
    deadline = time.monotonic() + LOGIN_TIMEOUT * 2
    while not ready.wait(0.5) and flooders.is_alive() and time.monotonic() < deadline:
        pass
    if not ready.is_set():
        flooders.kill()
        sys.exit("the flooders did not all get into the game")
    stop = threading.Event()
    watchers = [threading.Thread(target=keep_asking, args=(asker, arguments.ask_every, stop, answers, heard)),
                threading.Thread(target=watch_newcomers, args=(host.port, stop, newcomers)),
                threading.Thread(target=watch_memory, args=(host.server.pid, stop, memory))]
    for watcher in watchers:
        watcher.start()
    flooders.join()
    stop.set()
    for watcher in watchers:
        watcher.join()
    asker.close()

    answers.sort()
    reached = [wait for wait in newcomers if wait is not None]
    slowest_newcomer = max(reached, default=0)
    rate = f"{arguments.rate:.0f} lines a second" if arguments.rate else "as fast as they can"
    print(f"{arguments.flooders} flooders x {arguments.lines} lines, {rate}, {arguments.seconds:.0f} s: "
          f"{len(answers)} answers, median {answers[len(answers) // 2] * 1000:.0f} ms, slowest "
          f"{answers[-1] * 1000:.0f} ms, {heard[0] / arguments.seconds:.0f} lines a second heard; {len(reached)} of "
          f"{len(newcomers)} newcomers reached the prompt, slowest {slowest_newcomer:.2f} s; "
          f"{start_megabytes:.1f} MB at the start, {max(memory):.1f} MB at the most; {cuts.value} flooders cut off",
          flush=True)
    return (answers and answers[-1] <= arguments.most_answer and len(reached) == len(newcomers) and
            slowest_newcomer <= arguments.most_seconds and max(memory) < arguments.most_megabytes)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("programs")
    parser.add_argument("--flooders", type=int, default=50)
    parser.add_argument("--lines", type=int, default=1, help="lines of `say` in each send")
    parser.add_argument("--rate", type=float, default=0, help="lines a second from each flooder; 0 for no limit")
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--ask-every", type=float, default=0.1)
    parser.add_argument("--most-answer", type=float, default=0.2)
    parser.add_argument("--most-seconds", type=float, default=5)
    parser.add_argument("--most-megabytes", type=float, default=100)
    arguments = parser.parse_args()

    with tempfile.TemporaryDirectory() as folder:
        host = Host(Path(arguments.programs).resolve(), folder, [])
        try:
            passed = run(host, arguments)
        finally:
            host.stop()
    print("passed" if passed else "FAILED", flush=True)
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
