#!/usr/bin/env python3
"""Two people play the example game through telnet, as `make play` hosts it: example_game_test.py PROGRAM_FOLDER"""

import contextlib
import os
import subprocess
import sys
import tempfile
from pathlib import Path

PLAY = Path(__file__).resolve().parent.parent / "scripts" / "play.sh"


class Player:
    def __init__(self, port, name):
        self.telnet = subprocess.Popen(["telnet", "127.0.0.1", port], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.unread = ""
        self.answer("your name?", name)

    def read(self, wanted):
        while wanted not in self.unread:
            piece = os.read(self.telnet.stdout.fileno(), 4096).decode(errors="replace")
            assert piece, f"the connection ended before {wanted!r}"
            print(piece, end="", flush=True)
            self.unread += piece
        self.unread = self.unread.split(wanted, 1)[1]

    def answer(self, question, line):
        self.read(question)
        self.telnet.stdin.write(f"{line}\n".encode())
        self.telnet.stdin.flush()

    def leave(self, after):
        self.answer(after, "quit")
        self.answer("Leave the cellars?", "Yes")
        self.telnet.wait()


@contextlib.contextmanager
def hosted(programs, folder):
    with subprocess.Popen([PLAY, programs, folder], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True,
                          env=os.environ | {"HOME": folder}) as host:
        try:
            yield next(line for line in host.stdout if "telnet" in line).split()[-1]
        finally:
            host.terminate()
    log = Path(folder, "server.log").read_text()
    assert "error" not in log.lower(), log


def main(programs):
    with tempfile.TemporaryDirectory() as folder:
        with hosted(programs, folder) as port:
            ada = Player(port, "Ada")
            ada.answer("Welcome to the cellars, Ada.", "s")
            bo = Player(port, "Bo")
            ada.answer("Bo comes down the stairs.", "get")
            bo.read(" #..A/.# ")  # each sees the other by the first letter of the name
            bo.answer("Ada picks up the sword.", "who")
            bo.answer("Ada is in the taproom.", "say Mind the rats!")
            ada.leave(after='Bo says, "Mind the rats!"')
            bo.leave(after="Ada leaves.")

        with hosted(programs, folder) as port:
            ada = Player(port, "Ada")
            ada.answer("Welcome back, Ada.", "i")
            ada.answer("You carry the sword.", "eee")
            ada.leave(after="You open the door.")


if __name__ == "__main__":
    main(sys.argv[1])
