#!/usr/bin/env python3
"""Players who come and go by telnet, by the native client and by browser: churn_benchmark.py PROGRAM_FOLDER [SECONDS]

The example game is played on loopback for SECONDS (60): terminals log in, play a little and leave, pravik players
connect, answer and are killed, and browsers fetch the start page and the query, ask for a WebSocket, pipeline requests
that they never read, and leave, half of them all by a reset. It fails unless the server stays under 300 MB meanwhile
and, once everybody has left, holds no more than 4 MB above what it held at the start.

With --crowd SEATS, a crowd of that many game clients (native_crowd.py, in a process of its own) plays beside 200
terminals instead, visit after visit, most visits by a guest who has never come before. Once a crowd of a thousand has
left, the server may hold up to 16 MB more than at the start (7 MB in the example game, 14 MB in the other world):
tables grown to the crowd's size, and the free room among their blocks, which cannot go back to the system.
--world lanterns plays a world of savefiles, stat panels, images and verbs in place of the example game, and --heap
also reports the heap in use, through gdb:

    benchmarks/churn_benchmark.py build/release/bin 300 --crowd 1000 --world lanterns --heap
"""

import argparse
import base64
import json
import os
import random
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

TERMINALS = 40
BROWSERS = 30
NATIVE_PLAYERS = 16
CROWD_TERMINALS = 200
MOST_MEGABYTES = 300
MEMORY_SLACK_MEGABYTES = 4
CROWD_MEMORY_SLACK_MEGABYTES = 16
SAMPLE_SECONDS = 1
SETTLE_SECONDS = 5
BENCHMARKS = Path(__file__).resolve().parent
EXAMPLE_GAME = BENCHMARKS.parent / "examples" / "cellars"
# Each world: the folders copied into its own, each with where it goes there, and the file that is compiled.
WORLDS = {
    "cellars": ([(EXAMPLE_GAME, ".")], "cellars.qxe"),
    "lanterns": ([(BENCHMARKS / "churn_world", "."), (EXAMPLE_GAME / "icons", "icons")], "churn_world.qxe"),
}


def megabytes(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) / 1024
    return 0.0


def read_some(link, timeout):
    link.settimeout(timeout)
    try:
        return link.recv(65536)
    except OSError:
        return b""


def leave(link):
    """Half of the players leave by a reset."""
    if random.random() < 0.5:
        link.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    link.close()


class Churn:
    def __init__(self, programs, port, home):
        self.programs, self.port, self.home = programs, port, home
        self.running = True
        self.counts = {"terminal": 0, "native": 0, "browser": 0}

    def connect(self, source="127.0.0.1"):
        return socket.create_connection(("127.0.0.1", self.port), source_address=(source, 0))

    def terminal(self, number):
        # The server takes only a few terminals from one address.
        source = f"127.0.{number // 200}.{2 + number % 200}"
        while self.running:
            try:
                link = self.connect(source)
                link.sendall(b"\r\n")
                read_some(link, 2)
                link.sendall(f"T{random.randrange(10**6)}\r\n".encode())
                read_some(link, 2)
                for command in (b"look\r\n", b"say hello there\r\n", b"e\r\n", b"who\r\n"):
                    link.sendall(command)
                    read_some(link, 0.3)
                leave(link)
                self.counts["terminal"] += 1
            except OSError:
                time.sleep(0.2)

    def request(self, path):
        return f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{self.port}\r\nAccept-Encoding: gzip\r\n\r\n".encode()

    def browser(self):
        while self.running:
            try:
                for path in ("/play", "/query"):
                    link = self.connect()
                    link.sendall(self.request(path))
                    read_some(link, 2)
                    leave(link)
                if random.random() < 0.3:
                    slow = self.connect()
                    slow.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                    slow.sendall(self.request("/play") * 200)
                    time.sleep(random.uniform(0.5, 3))
                    leave(slow)
                link = self.connect()
                key = base64.b64encode(os.urandom(16)).decode()
                link.sendall((f"GET /play HTTP/1.1\r\nHost: 127.0.0.1:{self.port}\r\nUpgrade: websocket\r\n"
                              f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n"
                              ).encode())
                until = time.monotonic() + random.uniform(0.5, 2)
                while time.monotonic() < until and read_some(link, 0.3):
                    pass
                leave(link)
                self.counts["browser"] += 1
            except OSError:
                time.sleep(0.2)

    def native(self):
        while self.running:
            player = subprocess.Popen([self.programs / "pravik", f"orvak://127.0.0.1:{self.port}"],
                                      stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                      env=self.home)
            try:
                time.sleep(random.uniform(1, 3))
                player.stdin.write(f"N{random.randrange(10**6)}\nlook\nsay hi\n".encode())
                player.stdin.flush()
                time.sleep(random.uniform(0.5, 2))
            except OSError:
                pass
            player.kill()
            player.wait()
            self.counts["native"] += 1


def heap_in_use(pid):
    """The main arena's blocks in use, in MB, as the C library counts them; None without gdb."""
    if not shutil.which("gdb"):
        return None
    shown = subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "p mallinfo2().uordblks"], capture_output=True,
                           text=True, timeout=120).stdout
    lines = [line for line in shown.splitlines() if line.startswith("$1 = ")]
    return int(lines[0].split()[-1]) / 2**20 if lines else None


def host(programs, folder, world):
    sources, compiled = WORLDS[world]
    for source, destination in sources:
        shutil.copytree(source, Path(folder) / destination, dirs_exist_ok=True)
    subprocess.run([programs / "karnap", compiled], cwd=folder, check=True, stdout=subprocess.DEVNULL)
    log = open(Path(folder, "server.log"), "w")
    server = subprocess.Popen([programs / "tolvane", compiled.replace(".qxe", ".qxb"), "0", "-ip", "127.0.0.1",
                               "-safe", "-webclient"], cwd=folder, stdout=log, stderr=subprocess.STDOUT)
    for _ in range(100):
        text = Path(folder, "server.log").read_text()
        if "World opened on network port" in text:
            return server, int(text.split("World opened on network port ")[1].split()[0])
        time.sleep(0.1)
    server.kill()
    sys.exit(f"the world did not open its port:\n{Path(folder, 'server.log').read_text()}")


def start_players(churn, options):
    """The threads of the players of this process, and the crowd's process if there is one."""
    if options.crowd:
        crowd = subprocess.Popen([sys.executable, BENCHMARKS / "native_crowd.py", str(churn.port), str(options.crowd),
                                  str(options.seconds)], stdout=subprocess.PIPE, text=True)
        return [threading.Thread(target=churn.terminal, args=(number,)) for number in range(CROWD_TERMINALS)], crowd
    players = [threading.Thread(target=churn.terminal, args=(number,)) for number in range(TERMINALS)]
    players += [threading.Thread(target=churn.browser) for _ in range(BROWSERS)]
    players += [threading.Thread(target=churn.native) for _ in range(NATIVE_PLAYERS)]
    return players, None


def main(programs, options):
    seconds = options.seconds
    with tempfile.TemporaryDirectory() as folder:
        server, port = host(programs, folder, options.world)
        home = dict(os.environ, HOME=f"{folder}/home", XDG_CONFIG_HOME=f"{folder}/home/config",
                    XDG_DATA_HOME=f"{folder}/home/data")
        heap = {}  # At the start, and once everybody has left.
        try:
            time.sleep(1)
            start = megabytes(server.pid)
            if options.heap:
                heap["at the start"] = heap_in_use(server.pid)
            churn = Churn(programs, port, home)
            players, crowd = start_players(churn, options)
            for player in players:
                player.start()
            began, peak = time.monotonic(), start
            while time.monotonic() - began < seconds:
                time.sleep(SAMPLE_SECONDS)
                peak = max(peak, megabytes(server.pid))
            churn.running = False
            for player in players:
                player.join()
            if crowd:
                churn.counts["native"] = json.loads(crowd.communicate()[0])["visits"]
            time.sleep(SETTLE_SECONDS)
            if server.poll() is not None:
                sys.exit(f"the server ended ({server.returncode}):\n{Path(folder, 'server.log').read_text()[-4000:]}")
            left = megabytes(server.pid)
            if options.heap:
                heap["once everybody had left"] = heap_in_use(server.pid)
        finally:
            server.terminate()
            server.wait()
        visits = ", ".join(f"{count} {kind}" for kind, count in churn.counts.items())
        print(f"{seconds:.0f} s of churn in {options.world} ({visits}): the server held {start:.1f} MB at the start, "
              f"{peak:.1f} MB at most and {left:.1f} MB once everybody had left")
        if heap:
            print("heap in use: " + ", ".join(f"{value:.1f} MB {moment}" if value is not None else f"unknown {moment}"
                                             for moment, value in heap.items()))
        slack = CROWD_MEMORY_SLACK_MEGABYTES if options.crowd else MEMORY_SLACK_MEGABYTES
        if peak > MOST_MEGABYTES or left > start + slack:
            sys.exit("the server kept too much")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("programs", type=lambda text: Path(text).resolve())
    parser.add_argument("seconds", type=float, nargs="?", default=60)
    parser.add_argument("--crowd", type=int, default=0, metavar="SEATS")
    parser.add_argument("--world", choices=sorted(WORLDS), default="cellars")
    parser.add_argument("--heap", action="store_true")
    arguments = parser.parse_args()
    main(arguments.programs, arguments)
