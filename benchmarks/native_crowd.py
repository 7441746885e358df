"""A crowd of game clients in one process, for the churn benchmark.

Each seat of the crowd plays visit after visit: it greets the world as the game client does, logs in as a guest of its
own (a new one, or one that has been here before and is not here now), answers the world's questions, requests the
files, verbs and panels that a client would, types commands and calls verbs now and then, and leaves by closing or by
a reset. Only what the crowd must answer or remember is read closely; the rest of what the world sends is read and
passed over, as quickly as it comes.
"""

import asyncio
import json
import random
import socket
import struct
import sys
import time
from enum import IntEnum

PROTOCOL_VERSION = 515
OLDEST_SERVER_VERSION = 276
PROTOCOL_BUILD = 1613
KEY_WORD_MULTIPLIER = 0x10000
SEQUENCE_MULTIPLIER = 17
SEQUENCE_MODULUS = 65521
CRC_POLYNOMIAL = 0xAF
CRC_START = 0xFFFFFFFF
GUEST_CHECK_PREFIX = b"Guest"
GUEST_IDENTITY = b"\xff"
BIG_FRAME = 160
# The filler around the key's addend in the world's answer to the hello: a word ends a run when, with the addend of
# its test added, it has none of the test's mask bits.
FIRST_FILLER = (0x3A9C51E7, 0x00000490)
SECOND_FILLER = (0x6D24B80B, 0x00001244)
VERSION_WITH_ID_WIDTHS = 433
WIDE_VERB_IDS = 0x2
VERBS_ASKED = 32

TEXT_ARGUMENT = 2
MOB_CODE = 2
MOVE_COMMAND = 0
VERB_COMMAND = 2
DIRECTIONS = (1, 2, 4, 8)
# The verbs of the benchmark's worlds that a player calls by their ids; only "say" takes an argument.
PLAYED_VERBS = {"say", "who", "inventory", "look", "wave", "ring", "get", "drop"}


class Message(IntEnum):
    GOODBYE = 0
    HELLO = 1
    COMMAND = 2
    PLAY_EFFECTS = 13
    RESOURCE_LIST = 14
    VERBS_REQUEST = 16
    VERB_DEFINITION = 17
    PLAY_STARTED = 25
    KEY = 26
    TEXT_LINE = 58
    RESOURCES_REQUEST = 60
    PROMPT = 98
    STAT_PANEL = 107
    PLAYER_MOB = 113
    PING = 143
    PONG = 144
    ALERT = 146
    RESOURCES_READY = 183


def crc32(data, crc=CRC_START):
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = (crc << 1 ^ CRC_POLYNOMIAL if crc & 0x80000000 else crc << 1) & 0xFFFFFFFF
    return crc


def offsets_of(key):
    """What each running sum of the plain bytes adds to the next byte under this key."""
    return bytes(((key >> (total % 32)) + total) & 0xFF for total in range(256))


def scramble(body, offsets):
    out, total = bytearray(len(body) + 1), 0
    for index, plain in enumerate(body):
        out[index] = (plain + offsets[total]) & 0xFF
        total = (total + plain) & 0xFF
    out[-1] = total
    return bytes(out)


def unscramble(body, offsets):
    """The plain body, or None when its check byte does not hold."""
    out, total = bytearray(len(body) - 1), 0
    for index in range(len(out)):
        plain = (body[index] - offsets[total]) & 0xFF
        out[index] = plain
        total = (total + plain) & 0xFF
    return bytes(out) if body and total == body[-1] else None


def next_sequence(number):
    number = number * SEQUENCE_MULTIPLIER % SEQUENCE_MODULUS
    return number or 1


def c_text(text):
    return text.encode() + b"\0"


def skip_filler(body, at, test):
    addend, mask = test
    while True:
        (word,) = struct.unpack_from("<I", body, at)
        at += 4
        if (word + addend) & mask == 0:
            return at


class Seat:
    """One player's link: framing, the scrambling key and the sequence of frames."""

    def __init__(self, reader, writer):
        self.reader, self.writer = reader, writer
        self.received, self.read = bytearray(), 0
        self.offsets = None
        self.sequence = None
        self.wide_verb_ids = False
        self.wide_record_ids = True

    def send(self, kind, body=b""):
        body = scramble(body, self.offsets) if self.offsets else body
        header = b"" if self.sequence is None else struct.pack(">H", self.sequence)
        if self.sequence is not None:
            self.sequence = next_sequence(self.sequence)
        self.writer.write(header + struct.pack(">HH", kind, len(body)) + body)

    async def take(self, count):
        """The next `count` bytes. What has come is read in large pieces, since a world sends many small frames."""
        while len(self.received) - self.read < count:
            more = await self.reader.read(65536)
            if not more:
                raise EOFError("the world closed the link")
            del self.received[:self.read]
            self.read = 0
            self.received += more
        self.read += count
        return bytes(self.received[self.read - count:self.read])

    async def receive(self):
        kind, length = struct.unpack(">HH", await self.take(4))
        body = await self.take(length)
        if kind == BIG_FRAME:
            kind, length = struct.unpack(">HI", body)
            body = await self.take(length)
        return kind, body

    def plain(self, body):
        return unscramble(body, self.offsets) if self.offsets else body

    def verb_id(self, verb):
        return struct.pack("<I" if self.wide_verb_ids else "<H", verb)

    def record_id(self, body):
        return struct.unpack_from("<I" if self.wide_record_ids else "<H", body)[0]

    async def greet(self, key):
        first_sequence = random.randrange(1, SEQUENCE_MODULUS)
        key_word = (key - KEY_WORD_MULTIPLIER * OLDEST_SERVER_VERSION - PROTOCOL_VERSION) & 0xFFFFFFFF
        self.send(Message.HELLO, struct.pack("<IIIHI", PROTOCOL_VERSION, OLDEST_SERVER_VERSION, key_word,
                                             first_sequence, PROTOCOL_BUILD))
        self.sequence, self.offsets = first_sequence, offsets_of(key)
        while True:
            kind, body = await self.receive()
            if kind == Message.HELLO:
                break
        body = self.plain(body)
        version = struct.unpack_from("<I", body)[0]
        at = 10
        if version >= VERSION_WITH_ID_WIDTHS:
            widths = body[at]
            self.wide_verb_ids = bool(widths & WIDE_VERB_IDS)
            self.wide_record_ids = bool(widths & ~WIDE_VERB_IDS)
            at += 1
        at = skip_filler(body, at, FIRST_FILLER)
        (addend,) = struct.unpack_from("<I", body, at)
        self.offsets = offsets_of((key + addend) & 0xFFFFFFFF)

    def log_in_as_guest(self, guest):
        computer = struct.pack("<II", guest, 0x4F52) + bytes(8)
        id_text = computer.rstrip(b"\0").hex().encode()
        check = crc32(GUEST_CHECK_PREFIX + id_text)
        trailer = b"\0" + struct.pack("<IB", 0, 0) + computer + struct.pack("<I", check)
        self.send(Message.KEY, b"\0" + GUEST_IDENTITY + trailer + bytes([len(trailer)]) + bytes(5))


class Crowd:
    def __init__(self, port, seats, sources):
        self.port, self.seats, self.sources = port, seats, sources
        self.running = True
        self.counts = {"visits": 0, "logins": 0, "resets": 0, "failures": 0}
        self.next_guest = 1
        self.away = []  # Guests who have been here and are not here now.

    def choose_guest(self):
        if self.away and random.random() < 0.25:
            return self.away.pop(random.randrange(len(self.away)))
        self.next_guest += 1
        return self.next_guest

    async def run(self, seconds_per_visit):
        await asyncio.gather(*(self.seat(number, seconds_per_visit) for number in range(self.seats)))

    async def seat(self, number, seconds_per_visit):
        # Spread the first arrivals over a few seconds, as a crowd comes.
        await asyncio.sleep(random.uniform(0, 5))
        source = self.sources[number % len(self.sources)]
        while self.running:
            guest = self.choose_guest()
            try:
                await self.visit(guest, source, random.uniform(*seconds_per_visit))
                self.counts["visits"] += 1
            except (OSError, EOFError, ValueError, struct.error, asyncio.TimeoutError):
                self.counts["failures"] += 1
                await asyncio.sleep(1)
            self.away.append(guest)

    async def visit(self, guest, source, seconds):
        reader, writer = await asyncio.wait_for(
            asyncio.open_connection("127.0.0.1", self.port, local_addr=(source, 0)), 10)
        seat = Seat(reader, writer)
        player = Player(seat, guest)
        try:
            await asyncio.wait_for(seat.greet(random.getrandbits(32) | 1), 20)
            seat.log_in_as_guest(guest)
            listening = asyncio.ensure_future(player.listen())
            try:
                await asyncio.wait_for(player.playing.wait(), 30)
                self.counts["logins"] += 1
                until = time.monotonic() + seconds
                while self.running and time.monotonic() < until and not listening.done():
                    await asyncio.sleep(random.uniform(1, 5))
                    player.act()
                    await writer.drain()
            finally:
                listening.cancel()
        finally:
            if random.random() < 0.5:
                self.counts["resets"] += 1
                writer.get_extra_info("socket").setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                                           struct.pack("ii", 1, 0))
            writer.close()


class Player:
    """What one guest does in a visit."""

    COMMANDS = ("look", "say hello there", "who", "i", "e", "w", "n", "s", "wave", "ring")

    def __init__(self, seat, guest):
        self.seat, self.guest = seat, guest
        self.playing = asyncio.Event()
        self.mob = None
        self.verbs = {}  # Names of the verbs that the world has told of, and their ids.
        self.panels = ["Status", "Pack"]

    async def listen(self):
        seat = self.seat
        while True:
            kind, body = await seat.receive()
            if kind == Message.RESOURCE_LIST:
                # A new guest's cache is empty: it asks for every file, as a first visit does.
                count = (len(body) - 1) // 5
                seat.send(Message.RESOURCES_REQUEST, b"".join(struct.pack("<I", index) for index in range(count)))
                seat.send(Message.RESOURCES_READY)
            elif kind == Message.PLAYER_MOB:
                self.mob = seat.record_id(seat.plain(body))
                seat.send(Message.PLAY_EFFECTS, struct.pack("<H", 0x2E))
                seat.send(Message.PLAY_STARTED)
                seat.send(Message.VERBS_REQUEST, b"".join(seat.verb_id(verb) for verb in range(VERBS_ASKED)))
                self.playing.set()
            elif kind == Message.PROMPT:
                request = seat.plain(body)[-4:]
                self.answer_prompt(request)
            elif kind == Message.ALERT:
                self.answer_alert(seat.plain(body))
            elif kind == Message.VERB_DEFINITION:
                self.learn_verb(seat.plain(body))
            elif kind == Message.PING:
                seat.send(Message.PONG, seat.plain(body) or b"")

    def answer_prompt(self, request):
        answer = bytes([TEXT_ARGUMENT]) + c_text(f"N{self.guest}")
        self.seat.send(Message.PROMPT, answer + request)

    def answer_alert(self, body):
        """With the last of its buttons that has a name, which is "No" to a question of leaving."""
        message_end = body.index(b"\0", 4)
        title_end = body.index(b"\0", message_end + 1)
        (count,) = struct.unpack_from("<H", body, title_end + 1)
        buttons = [button for button in body[title_end + 3:].split(b"\0")[:count] if button]
        self.seat.send(Message.ALERT, body[:4] + c_text(buttons[-1].decode() if buttons else ""))

    def learn_verb(self, body):
        """A definition is the verb's id and, if it exists, its name and the rest."""
        width = 4 if self.seat.wide_verb_ids else 2
        if not body or len(body) <= width:
            return
        verb = struct.unpack_from("<I" if width == 4 else "<H", body)[0]
        name = body[width:].split(b"\0", 1)[0].decode(errors="replace")
        if name in PLAYED_VERBS:
            self.verbs[name] = verb

    def act(self):
        seat, roll = self.seat, random.random()
        if roll < 0.45:
            seat.send(Message.TEXT_LINE, random.choice(self.COMMANDS).encode() + b"\n")
        elif roll < 0.7 and self.verbs:
            self.call_verb(random.choice(list(self.verbs)))
        elif roll < 0.85:
            seat.send(Message.COMMAND, struct.pack("<H", MOVE_COMMAND) + seat.verb_id(random.choice(DIRECTIONS)) +
                      struct.pack("<BIB", 0, 0xFFFF, 0))
        elif roll < 0.95:
            panel = random.choice(self.panels)
            seat.send(Message.STAT_PANEL, struct.pack("<HB", 0, 0) + c_text(panel))
        else:
            seat.send(Message.PING, struct.pack("<II", int(time.time()), 0))

    def call_verb(self, name):
        seat = self.seat
        source = struct.pack("<BI", MOB_CODE, self.mob or 0)
        if name == "say":
            arguments = bytes([1, TEXT_ARGUMENT]) + c_text("hi")
        else:
            arguments = b"\0"
        command = struct.pack("<H", VERB_COMMAND) + seat.verb_id(self.verbs[name])
        seat.send(Message.COMMAND, command + source + arguments)


def seat_address(number):
    """Each seat plays from an address of its own, as players from many machines do."""
    return f"127.1.{number // 250}.{1 + number % 250}"


def run_crowd(port, seats, seconds, seconds_per_visit=(5, 60)):
    """Plays for `seconds`, then everyone leaves; gives the crowd's counts."""
    crowd = Crowd(port, seats, [seat_address(number) for number in range(seats)])

    async def play():
        task = asyncio.ensure_future(crowd.run(seconds_per_visit))
        await asyncio.sleep(seconds)
        crowd.running = False
        await task

    asyncio.run(play())
    return crowd.counts


if __name__ == "__main__":
    # native_crowd.py PORT SEATS SECONDS: prints the counts as one line of JSON once everyone has left.
    print(json.dumps(run_crowd(int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]))), flush=True)
