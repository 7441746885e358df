#!/usr/bin/env python3
"""A terminal player answers a world's questions over telnet, against tolvane, by typing a choice as the terminal shows
it, and the world gets back the text that it wrote: telnet_answers_test.py PROGRAM_FOLDER"""

import socket
import sys
import tempfile
import time
from pathlib import Path

from hosted_game import host

# Each command asks one question and says what came back, encoded, so that the terminal shows the answer's references as
# the world wrote them.
WORLD = """/world/maxx = 3
/world/maxy = 3
/turf
/obj/lamp
\tname = "Bo&#39;s &#34;lamp&#34; &amp; co"
/obj/stool
\tname = "stool"

/mob/Login()
\t..()
\tloc = locate(2, 2, 1)
\tnew /obj/lamp(loc)
\tnew /obj/stool(loc)
\tsrc << "In."

/client/Command(line as command_text)
\tswitch(line)
\t\tif("say-hi") mob.say_hi()
\t\tif("yes-no") mob.yes_no()
\t\tif("door") mob.door()
\t\tif("pair") mob.pair()
\t\tif("thing") mob.thing()
\t\tif("shop-or-none") mob.got(input(mob, "What'll it be?", "Shop") as null|anything in list("bread", "dagger", "rope"))
\t\tif("shop-rope-or-none") mob.got(input(mob, "What'll it be?", "Shop", "rope") as null|anything in list("bread", "dagger", "rope"))
\t\tif("shop-rope") mob.got(input(mob, "What'll it be?", "Shop", "rope") as anything in list("bread", "dagger", "rope"))
\t\tif("shop") mob.got(input(mob, "What'll it be?", "Shop") as anything in list("bread", "dagger", "rope"))

/mob/proc/got(answer)
\tsrc << "Got {[html_encode(answer)]}."

/mob/proc/say_hi()
\tgot(alert(src, "Say &#34;hi&#34; &amp; &#x41;?", "T&#65;", "&#34;Yes&#34;", "No &amp; never"))

/mob/proc/yes_no()
\tgot(alert(src, "Sure?", "T", "Yes", "No"))

/mob/proc/door()
\tgot(alert(src, "Pick a door", "T3", "Red door", "Blue door", "Green door"))

/mob/proc/pair()
\tgot(input(src, "Which pair?", "Pair") in list("Tom &amp; Jerry", "Bo &#38; Al", "plain"))

/mob/proc/thing()
\tvar/obj/thing = input(src, "Which one?", "Thing") as obj in view(src)
\tgot(thing.name)
"""

# The command, the line typed as the player reads the question, and what the world gets.
CASES = [
    ("say-hi", "No & never", "No &amp; never"),
    ("say-hi", '"Yes"', "&#34;Yes&#34;"),
    ("say-hi", "", "&#34;Yes&#34;"),
    ("pair", "Tom & Jerry", "Tom &amp; Jerry"),
    ("pair", "Bo & Al", "Bo &#38; Al"),
    ("thing", "Bo's \"lamp\" & co", "Bo&#39;s &#34;lamp&#34; &amp; co"),
    ("yes-no", "No", "No"),
    ("yes-no", "y", "Yes"),
    # Fitting several, the line takes the last choice that it begins a word of.
    ("door", "door", "Green door"),
    ("door", "bl", "Blue door"),
]

# A question of a list shows its choices first, and an empty line takes no choice that the world did not give: the
# command, the lines typed, and what the world gets. A line that names none of them is told so, and the question is
# asked again, as it is for an empty line that may not refuse it.
SHOP_CHOICES = "Choices: bread, dagger, rope"
SHOP_CASES = [
    ("shop-or-none", [""], ""),
    ("shop-rope-or-none", [""], "rope"),
    ("shop-rope", [""], "rope"),
    ("shop", ["", "brad", "dag"], "dagger"),
    ("shop-or-none", ["brad", "r"], "rope"),
]

# What each command asks, as the terminal shows it.
QUESTIONS = {"say-hi": 'Say "hi" & A?', "yes-no": "Sure?", "door": "Pick a door", "pair": "Which pair?",
             "thing": "Which one?"}

IAC_WONT_NAWS = b"\xff\xfc\x1f"
BEEP = "\a"
SECONDS = 20


class Terminal:
    def __init__(self, port):
        self.socket = socket.create_connection(("127.0.0.1", port), timeout=SECONDS)
        self.socket.sendall(IAC_WONT_NAWS)
        self.unread = b""

    def read(self, wanted):
        """Everything before `wanted`, which is consumed with it."""
        self.read_either(wanted)
        before, self.unread = self.unread.split(wanted.encode(), 1)
        return before.decode(errors="replace")

    def read_either(self, *wanted):
        """The one of the texts that comes first, reading until one does; it stays unread."""
        deadline = time.monotonic() + SECONDS
        while True:
            found = [(self.unread.find(text.encode()), text) for text in wanted if text.encode() in self.unread]
            if found:
                return min(found)[1]
            assert time.monotonic() < deadline, f"none of {wanted!r} in {self.unread!r}"
            try:
                piece = self.socket.recv(4096)
            except TimeoutError:
                raise AssertionError(f"none of {wanted!r} in {self.unread!r}")
            assert piece, f"the connection ended before {wanted!r}: {self.unread!r}"
            self.unread += piece

    def type(self, line):
        self.socket.sendall(f"{line}\r\n".encode())


def answer(port, command, typed):
    """What the world gets when a new player asks for the question and types the line, or None when it is refused."""
    terminal = Terminal(port)
    try:
        terminal.read("In.")
        terminal.type(command)
        terminal.read(QUESTIONS[command])
        terminal.type(typed)
        if terminal.read_either("Got {", BEEP) == BEEP:
            return None
        terminal.read("Got {")
        return terminal.read("}.")
    finally:
        terminal.socket.close()


def shop(port, command, lines):
    """What the world gets when the player types the lines, each after the choices and the question are shown again."""
    terminal = Terminal(port)
    try:
        terminal.read("In.")
        terminal.type(command)
        for line in lines:
            before = terminal.read("What'll it be? ")
            assert SHOP_CHOICES in before, f"no choices before the question: {before!r}"
            if line == "brad":
                assert "Invalid entry" not in before
            terminal.type(line)
            if terminal.read_either("Got {", "Choices: ") == "Got {":
                break
            if line == "brad":
                assert "Invalid entry: brad" in terminal.unread.decode(errors="replace")
        terminal.read("Got {")
        return terminal.read("}.")
    finally:
        terminal.socket.close()


def main(programs):
    with tempfile.TemporaryDirectory() as folder:
        server, port = host(programs, folder, WORLD, SECONDS)
        try:
            failures = []
            for command, typed, expected in CASES:
                if (got := answer(port, command, typed)) != expected:
                    failures.append(f"{command}, typed {typed!r}: wanted {expected!r}, got {got!r}")
            for command, lines, expected in SHOP_CASES:
                if (got := shop(port, command, lines)) != expected:
                    failures.append(f"{command}, typed {lines!r}: wanted {expected!r}, got {got!r}")
            assert not failures, "\n".join(failures)
        finally:
            server.kill()
            server.wait()
    print(f"{len(CASES) + len(SHOP_CASES)} passed, 0 failed")


if __name__ == "__main__":
    main(Path(sys.argv[1]).resolve())
