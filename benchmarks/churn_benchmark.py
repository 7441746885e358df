#!/usr/bin/env python3
"""Players who come and go by telnet, by the native client and by browser: churn_benchmark.py PROGRAM_FOLDER [SECONDS]

The example game is played on loopback for SECONDS (60): terminals log in, play a little and leave, pravik players
connect, answer and are killed, and browsers fetch the start page and the query, ask for a WebSocket, pipeline requests
that they never read, and leave, half of them all by a reset. It fails unless the server stays under 300 MB meanwhile
and, once everybody has left, holds no more than 4 MB above what it held at the start.
"""

import base64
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
MOST_MEGABYTES = 300
MEMORY_SLACK_MEGABYTES = 4
REPORT_SECONDS = 10
EXAMPLE_GAME = Path(__file__).resolve().parents[1] / "examples" / "cellars"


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


def host(programs, folder):
    shutil.copytree(EXAMPLE_GAME, folder, dirs_exist_ok=True)
    subprocess.run([programs / "karnap", "cellars.qxe"], cwd=folder, check=True, stdout=subprocess.DEVNULL)
    log = open(Path(folder, "server.log"), "w")
    server = subprocess.Popen([programs / "tolvane", "cellars.qxb", "0", "-ip", "127.0.0.1", "-safe", "-webclient"],
                              cwd=folder, stdout=log, stderr=subprocess.STDOUT)
    for _ in range(100):
        text = Path(folder, "server.log").read_text()
        if "World opened on network port" in text:
            return server, int(text.split("World opened on network port ")[1].split()[0])
        time.sleep(0.1)
    server.kill()
    sys.exit(f"the world did not open its port:\n{Path(folder, 'server.log').read_text()}")


def main(programs, seconds):
    with tempfile.TemporaryDirectory() as folder:
        server, port = host(programs, folder)
        home = dict(os.environ, HOME=f"{folder}/home", XDG_CONFIG_HOME=f"{folder}/home/config",
                    XDG_DATA_HOME=f"{folder}/home/data")
        try:
            time.sleep(1)
            start = megabytes(server.pid)
            churn = Churn(programs, port, home)
            players = [threading.Thread(target=churn.terminal, args=(number,)) for number in range(TERMINALS)]
            players += [threading.Thread(target=churn.browser) for _ in range(BROWSERS)]
            players += [threading.Thread(target=churn.native) for _ in range(NATIVE_PLAYERS)]
            for player in players:
                player.start()
            began, peak = time.monotonic(), start
            while time.monotonic() - began < seconds:
                time.sleep(min(REPORT_SECONDS, seconds))
                peak = max(peak, megabytes(server.pid))
            churn.running = False
            for player in players:
                player.join()
            time.sleep(5)
            left = megabytes(server.pid)
        finally:
            server.terminate()
            server.wait()
        visits = ", ".join(f"{count} {kind}" for kind, count in churn.counts.items())
        print(f"{seconds:.0f} s of churn ({visits}): the server held {start:.1f} MB at the start, {peak:.1f} MB at "
              f"most and {left:.1f} MB once everybody had left")
        if peak > MOST_MEGABYTES or left > start + MEMORY_SLACK_MEGABYTES:
            sys.exit("the server kept too much")


if __name__ == "__main__":
    main(Path(sys.argv[1]).resolve(), float(sys.argv[2]) if len(sys.argv) > 2 else 60)
