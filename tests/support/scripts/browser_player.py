"""A player who types, completes, clicks and answers in a web browser, as far as the world's port can tell.

    python3 browser_player.py PORT CERTIFICATE STEP...

It logs in and waits for a text that holds "ready", then takes the steps in order:

    type:LINE        a typed line (message 209)
    complete:LINE    asks for the completion of the line's last word (245)
    answer:TEXT      answers the question that the browser was asked last (214), once it has been asked
    answer#ID:TEXT   answers the question of that id, once it has been asked
    click:NAME:X:Y   a click on the object that the world named in its "ready" text (215), at that screen pixel
    drop:NAME:OVER   drags that object onto another and lets go over it (215)
    query:NAME       asks which of the object and what shares its turf have verbs (215)
    menu:NAME        asks for the verbs of that object (210)
    page:TEXT        asks to see a text as a page (243), without naming a window
    wait:TEXT        reads until a text that holds TEXT
    upload:CONTENT   sends the file that the world asks for next, with this content
    refuse           announces the file that the world asks for next as too large to send

and ends with the line "finish", whose answer holds "done". Every message that it reads is printed as a line."""

import re
import struct
import sys

from browser_client import login, long_texts, texts


class Player:
    def __init__(self, port, certificate):
        self.browser = login(port, certificate)
        self.objects = {}
        self.asked = []
        self.files = []
        self.last_text = ""
        self.query_length = 0

    def send(self, message_type, body):
        self.browser.send(message_type, body)

    def read(self):
        message_type, body = self.browser.read_message()
        if message_type == 39:
            self.last_text = texts(body)[0]
            print("text " + self.last_text)
            for name, ref in re.findall(r"(\w+)=\[0x([0-9a-f]+)\]", self.last_text):
                self.objects[name] = int(ref, 16)
        elif message_type == 213:
            (prefix, question), rest = long_texts(body, 2)
            types, ident, count = struct.unpack("<IiH", rest[:10])
            choices, _ = long_texts(rest[10:], count)
            print("prompt %s|%s|0x%x|%d|%s" % (prefix, question, types, ident, ",".join(choices)))
            self.asked.append(ident)
        elif message_type in (211, 212):
            (ident,) = struct.unpack("<I", body[:4])
            (question, title), rest = long_texts(body[4:], 2)
            print("%s %d|%s|%s" % ("input" if message_type == 211 else "alert", ident, question, title))
            self.asked.append(ident)
        elif message_type == 245:
            kind = body[0]
            (tag, line), rest = long_texts(body[1:], 2)
            (count,) = struct.unpack("<H", rest[:2])
            choices, _ = long_texts(rest[2:], count)
            print("completion %d|%s|%s|%s" % (kind, tag, line, ",".join(choices)))
        elif message_type == 210 and body[:1] == b"\1":
            (ref,) = struct.unpack("<I", body[1:5])
            (text,), rest = long_texts(body[5:], 1)
            (count,) = struct.unpack("<H", rest[:2])
            entries, _ = long_texts(rest[2:], 3 * count)
            print("menu " + ";".join("|".join(entries[i:i + 3]) for i in range(0, len(entries), 3)))
        elif message_type == 215:
            refs = body[self.query_length:]
            (count,) = struct.unpack("<H", refs[:2])
            print("query " + ",".join("%x" % struct.unpack("<I", refs[2 + 4 * i:6 + 4 * i]) for i in range(count)))
        elif message_type == 243:
            (name, window), _ = long_texts(body, 2)
            print("page %s|%s" % (name, window))
        elif message_type == 246:
            (name,), rest = long_texts(body, 1)
            print("file %s %s" % (name, rest.hex()))
            self.files.append((name, rest))
        elif message_type == 0:
            print("goodbye %d" % body[0])
            raise SystemExit
        return message_type

    def wait_for_text(self, wanted):
        while True:
            if self.read() == 39 and wanted in self.last_text:
                return

    def answer(self, text, ident=None):
        while not self.asked or (ident is not None and ident not in self.asked):
            self.read()
        chosen = self.asked[-1] if ident is None else ident
        self.asked.remove(chosen)
        self.send(214, struct.pack("<i", chosen) + text.encode() + b"\0")

    def click(self, name, x, y):
        body = struct.pack("<BBBIhhhhB", 0, 1, 1, self.objects[name], int(x), int(y), 3, 4, 0)
        self.send(215, body + b"\0mapwindow\0")

    def drop(self, name, over):
        body = struct.pack("<BBBIhhhhB", 0, 7, 2, self.objects[name], 8, 8, 0, 0, 0) + b"\0\0"
        body += struct.pack("<IhhB", self.objects[over], 70, 40, 0) + b"\0\0"
        self.send(215, body)

    def query(self, name):
        body = struct.pack("<BBBIhhhhB", 0, 8, 0, self.objects[name], 8, 8, 0, 0, 0) + b"\0\0"
        self.query_length = len(body)
        self.send(215, body)

    def upload(self, content):
        while not self.files or self.files[-1][1]:
            self.read()
        name = self.files[-1][0].encode()
        data = content.encode()
        self.send(246, name + b"\0" + struct.pack("<I", len(data)))
        while True:
            if self.read() == 246 and self.files[-1][1]:
                break
        self.send(246, name + b"\0" + struct.pack("<II", 0, len(data)) + data)

    def refuse(self):
        """Announces the file that the world asks for as larger than any upload may be."""
        while not self.files or self.files[-1][1]:
            self.read()
        name = self.files[-1][0]
        self.send(246, name.encode() + b"\0" + struct.pack("<I", 0x100001))
        # A later upload waits for the next request.
        self.files[-1] = (name, b"refused")

    def step(self, step):
        kind, _, payload = step.partition(":")
        if kind == "type":
            self.send(209, payload.encode() + b"\0")
        elif kind == "complete":
            self.send(245, payload.encode() + b"\0tag\0")
        elif kind == "answer":
            self.answer(payload)
        elif kind.startswith("answer#"):
            self.answer(payload, int(kind[len("answer#"):]))
        elif kind == "click":
            self.click(*payload.split(":"))
        elif kind == "drop":
            self.drop(*payload.split(":"))
        elif kind == "query":
            self.query(payload)
        elif kind == "menu":
            self.send(210, struct.pack("<BI", 1, self.objects[payload]) + struct.pack("<H", 0))
        elif kind == "page":
            self.send(243, payload.encode() + b"\0")
        elif kind == "wait":
            self.wait_for_text(payload)
        elif kind == "upload":
            self.upload(payload)
        elif kind == "refuse":
            self.refuse()


def main(port, certificate, *steps):
    player = Player(port, certificate)
    player.wait_for_text("ready")
    for step in steps:
        player.step(step)
    player.step("type:finish")
    player.wait_for_text("done")


if __name__ == "__main__":
    sys.path.insert(0, __file__.rsplit("/", 1)[0])
    main(int(sys.argv[1]), *sys.argv[2:])
    sys.stdout.flush()
