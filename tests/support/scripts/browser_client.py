"""A player's web browser, as far as the world's port can tell: it upgrades an HTTP connection to a WebSocket and
speaks the browser's messages in binary frames (RFC 6455), masked as browsers mask them.

    python3 browser_client.py PORT SCENARIO [ARGUMENT...]

Each scenario prints one line for each thing that it saw, which the tests read."""

import base64
import os
import re
import selectors
import socket
import struct
import sys
import time

RFC_KEY = "dGhlIHNhbXBsZSBub25jZQ=="

OP_CONTINUATION, OP_TEXT, OP_BINARY, OP_CLOSE, OP_PING, OP_PONG = 0, 1, 2, 8, 9, 10


class Browser:
    def __init__(self, port, source=None):
        # The address that the browser's own connection comes from, by default BROWSER_SOURCE; its page fetches do not.
        source = source or os.environ.get("BROWSER_SOURCE")
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=20,
                                             source_address=(source, 0) if source else None)
        self.held = b""

    def take(self, count):
        while len(self.held) < count:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError
            self.held += chunk
        taken, self.held = self.held[:count], self.held[count:]
        return taken

    def upgrade(self, key=RFC_KEY):
        # The pages that the browser names in BROWSER_ORIGINS, each in an Origin header of its own, split by "|".
        origins = "".join("Origin: %s\r\n" % origin for origin in os.environ.get("BROWSER_ORIGINS", "").split("|")
                          if origin)
        self.sock.sendall(("GET /play HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                           "Connection: Upgrade\r\n%sSec-WebSocket-Key: %s\r\n\r\n" % (origins, key)).encode())
        while b"\r\n\r\n" not in self.held:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError
            self.held += chunk
        head, _, self.held = self.held.partition(b"\r\n\r\n")
        for line in head.decode().split("\r\n"):
            if line.lower().startswith("sec-websocket-accept:"):
                return line.split(":", 1)[1].strip()
        return head.decode().split("\r\n")[0]

    @staticmethod
    def frame(opcode, payload, fin=True):
        mask = os.urandom(4)
        first = (0x80 if fin else 0) | opcode
        length = len(payload)
        if length < 126:
            header = struct.pack("!BB", first, 0x80 | length)
        elif length < 65536:
            header = struct.pack("!BBH", first, 0x80 | 126, length)
        else:
            header = struct.pack("!BBQ", first, 0x80 | 127, length)
        masked = bytes(byte ^ mask[index % 4] for index, byte in enumerate(payload))
        return header + mask + masked

    def send_raw(self, data):
        self.sock.sendall(data)

    def send(self, message_type, body=b""):
        self.send_raw(self.frame(OP_BINARY, struct.pack("!H", message_type) + body))

    def read_frame(self):
        first, second = self.take(2)
        length = second & 0x7F
        if length == 126:
            (length,) = struct.unpack("!H", self.take(2))
        elif length == 127:
            (length,) = struct.unpack("!Q", self.take(8))
        return first & 0x0F, self.take(length)

    def read_message(self):
        """The next data message as (type, body), with control frames reported on the way."""
        while True:
            opcode, payload = self.read_frame()
            if opcode == OP_BINARY:
                return struct.unpack("!H", payload[:2])[0], payload[2:]
            print("control %d %s" % (opcode, payload.hex()))

    def until(self, wanted):
        """Reads messages up to one of the wanted type, and gives its body."""
        while True:
            message_type, body = self.read_message()
            print("message %d" % message_type)
            if message_type == wanted:
                return body

    def closes(self):
        try:
            while True:
                self.read_frame()
        except (EOFError, ConnectionResetError, socket.timeout):
            return True


def long_texts(body, count):
    """The first texts of a body, each after its 16-bit length, and what follows them."""
    found = []
    for _ in range(count):
        (length,) = struct.unpack("<H", body[:2])
        found.append(body[2:2 + length].decode("utf-8", "replace"))
        body = body[2 + length:]
    return found, body


def read_macros(body):
    """Message 208 as "set:key=command" items."""
    (sets,) = struct.unpack("<H", body[:2])
    body = body[2:]
    items = []
    for _ in range(sets):
        (name,), body = long_texts(body, 1)
        (count,) = struct.unpack("<H", body[:2])
        body = body[2:]
        for _ in range(count):
            (key, command), body = long_texts(body, 2)
            items.append("%s:%s=%s" % (name, key, command))
    return items


def texts(body):
    return [part.decode("utf-8", "replace") for part in body.split(b"\0")]


def handshake(port, source=None):
    browser = Browser(port, source)
    print("accept " + browser.upgrade())
    for wanted in (1, 26):
        browser.until(wanted)
    return browser


def login(port, certificate, hello_address="", hello_head=""):
    browser = handshake(port)
    if hello_address or hello_head:
        browser.send(1, b"\0" + hello_address.encode() + b"\0" + hello_head.encode() + b"\0")
    browser.send(26, certificate.encode())
    # The world confirms the key by name, and the browser says when it has what it needs to play.
    while True:
        message_type, body = browser.read_message()
        if message_type == 0:
            print("goodbye %d" % body[0])
            raise SystemExit
        if message_type == 39:
            print("text " + texts(body)[0])
        if message_type == 26 and body.strip(b"\0"):
            print("key " + texts(body)[0])
            browser.send(183)
            return browser


def scenario_handshake(port):
    handshake(port)


def scenario_login(port, certificate, linger="0"):
    browser = login(port, certificate)
    while True:
        message_type, body = browser.read_message()
        if message_type == 39:
            print("text " + texts(body)[0])
            if "hi" in texts(body)[0]:
                sys.stdout.flush()
                time.sleep(float(linger))
                return
        elif message_type == 0:
            print("goodbye %d" % body[0])
            return
        elif message_type == 208:
            print("macros " + " ".join(read_macros(body)))


# Message 221 as a whole list of no panels.
NO_PANELS = struct.pack("<HH", 0, 0)


def scenario_play(port, certificate):
    """What a logged-in browser is sent by the passes that follow, until it has its geometry and its panels. A pass
    that comes before the session starts has no mob to ask for panels, so a list without any does not end the wait."""
    browser = login(port, certificate)
    wanted = {221, 248}
    while wanted:
        message_type, body = browser.read_message()
        if message_type != 221 or body != NO_PANELS:
            wanted.discard(message_type)
        if message_type == 39:
            print("text " + texts(body)[0])
        elif message_type == 248:
            print("geometry " + body.hex())
        elif message_type == 231:
            print("client icon " + body.hex())
        elif message_type == 221:
            print("panels " + "".join(chr(b) if 32 <= b < 127 else "." for b in body))


def scenario_fragments(port):
    """A ping between the three fragments of one message."""
    browser = handshake(port)
    whole = struct.pack("!H", 225) + b"\0fragmented"
    browser.send_raw(Browser.frame(OP_BINARY, whole[:3], fin=False))
    browser.send_raw(Browser.frame(OP_PING, b"abc"))
    browser.send_raw(Browser.frame(OP_CONTINUATION, whole[3:7], fin=False))
    browser.send_raw(Browser.frame(OP_CONTINUATION, whole[7:], fin=True))
    print("answer %s" % browser.until(225).hex())


def scenario_fault(port, kind):
    browser = handshake(port)
    if kind == "short":
        browser.send_raw(Browser.frame(OP_BINARY, b"\x00"))
    elif kind == "long":
        piece = b"\0" * 600000
        browser.send_raw(Browser.frame(OP_BINARY, struct.pack("!H", 225) + piece, fin=False))
        browser.send_raw(Browser.frame(OP_CONTINUATION, piece, fin=True))
    elif kind == "text":
        browser.send_raw(Browser.frame(OP_TEXT, b"hello"))
    print("closed" if browser.closes() else "open")


def scenario_policy(port, length):
    sock = socket.create_connection(("127.0.0.1", port), timeout=20)
    request = b"<policy-file-request/>"
    sock.sendall(request + b"\0" if int(length) <= len(request) else b"<" + b"a" * int(length) + b">")
    try:
        data = sock.recv(100)
        print("closed" if not data else "answered %d" % len(data))
    except (ConnectionResetError, socket.timeout):
        print("closed")


def scenario_policy_then(port, wait, source="127.0.0.1"):
    """Asks for the policy alone from the source address, and says whether the server then closes the connection
    within `wait` seconds."""
    sock = socket.create_connection(("127.0.0.1", port), timeout=20, source_address=(source, 0))
    sock.sendall(b"<policy-file-request/>\0")
    answer = b""
    try:
        while b"</cross-domain-policy>" not in answer:
            data = sock.recv(100)
            if not data:
                break
            answer += data
        sock.settimeout(float(wait))
        print("answered %d, %s" % (len(answer), "closed" if not sock.recv(100) else "more"))
    except socket.timeout:
        print("answered %d, open" % len(answer))
    except ConnectionResetError:
        print("answered %d, closed" % len(answer))


def scenario_browse(port, certificate, hello_address, hello_head, linger="0"):
    """Logs in, waits for the page that the world browses, and fetches it over HTTP."""
    browser = login(port, certificate, hello_address, hello_head)
    body = browser.until(243)
    (length,) = struct.unpack("<H", body[:2])
    address = body[2:2 + length].decode()
    print("page " + address)
    _, served = fetch(port, address)
    print("served " + served)
    time.sleep(float(linger))


def fetch(port, address):
    """Fetches a page of the world over HTTP, as the browser does: its status line and its body."""
    web = socket.create_connection(("127.0.0.1", port), timeout=20)
    web.sendall(("GET /%s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % (address, port)).encode())
    reply = b""
    while b"\r\n\r\n" not in reply:
        chunk = web.recv(65536)
        if not chunk:
            break
        reply += chunk
    head, _, body = reply.partition(b"\r\n\r\n")
    found = re.search(rb"\r\nContent-Length: (\d+)", head, re.IGNORECASE)
    while found and len(body) < int(found[1]):
        chunk = web.recv(65536)
        if not chunk:
            break
        body += chunk
    web.close()
    return head.split(b"\r\n", 1)[0].decode(), body.decode("utf-8", "replace")


def scenario_upload(port, certificate, content, order):
    """Sends the file that the world asks for in two pieces: one after the other, or the second overlapping the first."""
    browser = login(port, certificate)
    data = content.encode()
    half = len(data) // 2
    pieces = {0: (0, data[:half]), half: (half - 3 if order == "overlap" else half, data[half:])}
    browser.sock.settimeout(3)
    try:
        while True:
            message_type, body = browser.read_message()
            if message_type != 246:
                continue
            (length,) = struct.unpack("<H", body[:2])
            name = body[2:2 + length]
            rest = body[2 + length:]
            if not rest:
                print("announce")
                browser.send(246, name + b"\0" + struct.pack("<I", len(data)))
                continue
            (offset,) = struct.unpack("<I", rest)
            print("asked %d" % offset)
            start, piece = pieces[offset]
            browser.send(246, name + b"\0" + struct.pack("<II", start, len(piece)) + piece)
    except socket.timeout:
        print("done")


def scenario_key(port, body, again="no"):
    """Sends a key message with this body, and another once the world has confirmed the key when asked to."""
    browser = handshake(port)
    browser.send(26, body.encode())
    while True:
        message_type, reply = browser.read_message()
        if message_type == 39:
            print("text " + texts(reply)[0])
        if message_type == 0:
            print("goodbye %d" % reply[0])
            return
        if message_type == 26 and reply.strip(b"\0"):
            print("key " + texts(reply)[0])
            if again == "again":
                browser.send(26, body.encode())


def scenario_command(port, certificate, *lines):
    """Types each line, and reads the world's text up to the answer to the last."""
    browser = login(port, certificate)
    # The world greets the player once its mob is in.
    pending = list(lines)
    while True:
        message_type, body = browser.read_message()
        if message_type == 39:
            print("text " + texts(body)[0])
            if "done" in texts(body)[0]:
                return
        elif message_type == 210 and body[:1] == b"\0":
            print("verbs " + ",".join(read_verb_names(body)))
        elif message_type == 207:
            print("icon %d" % compact(body, 8)[0])
        elif message_type == 231:
            print("pointer %d" % compact(body, 0)[0])
        if pending and message_type in (39, 208):
            for line in pending:
                browser.send(209, line.encode() + b"\0")
            pending = []
        elif message_type == 0:
            print("goodbye %d" % body[0])
            return


def compact(body, at):
    """A compact number at an offset, and the offset after it."""
    (low,) = struct.unpack("<H", body[at:at + 2])
    if not low & 0x8000:
        return low, at + 2
    (high,) = struct.unpack("<H", body[at + 2:at + 4])
    return (low & 0x7FFF) | high << 15, at + 4


def read_verb_names(body):
    """The names of the verbs that message 210 describes."""
    (count,) = struct.unpack("<H", body[1:3])
    at, names = 3, []
    for _ in range(count):
        _, at = compact(body, at)
        state = body[at]
        at += 1
        if state != 2:
            continue
        (name, _, _), rest = long_texts(body[at:], 3)
        arguments = rest[2]
        at = len(body) - len(rest) + 3 + 6 * arguments
        names.append(name)
    return names


def read_view(body):
    """Message 251: the eye's reference when it is told, and the object entries as (kind, reference)."""
    bits, at = body[0], 1
    eye = None
    if bits & 2:
        at += 8 + 1 + 4 + 4 + 4
    if bits & 0x20:
        at += 1
    if bits & 0x40:
        (eye,) = struct.unpack("<I", body[at + 1:at + 5])
        _, at = compact(body, at + 5)
    if bits & 0x80:
        extras, at = body[at], at + 1
        at += (extras & 1) + (extras >> 1 & 1) + (4 if extras & 4 else 0) + (4 if extras & 0x10 else 0)
        at += 8 if extras & 0x20 else 0
    (count,) = struct.unpack("<H", body[at:at + 2])
    at += 2
    entries = []
    for _ in range(count):
        kind, reference = struct.unpack("<HI", body[at:at + 6])
        at += 6
        at += 4 if kind & 4 else 0
        if kind & 8:
            _, at = compact(body, at)
        at += (8 if kind & 0x10 else 0) + (8 if kind & 0x20 else 0) + (8 if kind & 0x40 else 0)
        at += 1 if kind & 0x80 else 0
        if kind & 0x100:
            (listed,) = struct.unpack("<H", body[at:at + 2])
            at += 2 + 4 * listed
        entries.append((kind, reference))
    return eye, entries


def scenario_map(port, certificate, *lines):
    """Plays on the map. After the first view, types each line and reports what came up to its answer: a view that
    moves the mob for "stride", the changed cells for "pave"."""
    browser = login(port, certificate)
    defined = set()
    counts = {}
    mob = None
    phase, pending = "first", list(lines)
    while True:
        message_type, body = browser.read_message()
        counts[message_type] = counts.get(message_type, 0) + 1
        answered = False
        if message_type == 0:
            print("goodbye %d" % body[0])
            return
        if message_type == 247:
            appearance, _ = compact(body, 0)
            if appearance in defined:
                print("defined again %d" % appearance)
            defined.add(appearance)
        elif message_type == 251 and phase != "pave":
            eye, entries = read_view(body)
            mob = mob if eye is None else eye
            kinds = [kind for kind, reference in entries if reference == mob]
            if kinds:
                print("mob entry %d" % (kinds[0] & 0xF))
            answered = phase == "first" or bool(kinds)
        elif message_type == 250 and body[0] == 1 and phase == "pave":
            print("cells %d" % struct.unpack("<H", body[1:3]))
            answered = True
        if not answered:
            continue
        print("%s: views %d, boxes %d, definitions %d" % (phase, counts.get(251, 0), counts.get(249, 0),
                                                          counts.get(247, 0)))
        counts.clear()
        if not pending:
            return
        phase = pending.pop(0)
        browser.send(209, phase.encode() + b"\0")


def scenario_animations(port, certificate, *lines):
    """Types each line once the world has answered the one before, and traces the views, the animations and the verb
    lists that follow: each reference named "mob" for the player's own, "image" for an image, else "other", and each
    object entry of a view as left, new or changed."""
    browser = login(port, certificate)
    mob = None

    def name(reference):
        if reference == mob:
            return "mob"
        return "image" if reference >> 24 == 13 else "other"

    pending = list(lines)
    while mob is None:
        message_type, body = browser.read_message()
        if message_type == 251:
            mob, _ = read_view(body)
    for line in pending:
        print("typed " + line)
        browser.send(209, line.encode() + b"\0")
        answered = False
        browser.sock.settimeout(None)
        while True:
            try:
                message_type, body = browser.read_message()
            except socket.timeout:
                break
            if message_type == 39 and line in texts(body)[0]:
                answered = True
                # Some passes of the map after the answer.
                browser.sock.settimeout(1.5)
            elif message_type == 251:
                _, entries = read_view(body)
                if entries:
                    print("view " + " ".join("%s:%s" % (name(reference), ("left", "new", "changed")[kind & 3])
                                             for kind, reference in entries))
            elif message_type == 240:
                (reference,) = struct.unpack("<I", body[:4])
                (steps,) = struct.unpack("<H", body[11:13])
                print("animation %s replaces %d steps %d" % (name(reference), body[8], steps))
            elif message_type == 210:
                print("verbs")
            elif message_type == 0:
                print("goodbye %d" % body[0])
                return
        if not answered:
            print("no answer")


def scenario_crowd(port, count, prefix):
    """Logs in COUNT browsers, with the certificates PREFIX0 and on, says "ready", and then reads what each is sent
    until the world closes them."""
    browsers = []
    for index in range(int(count)):
        with open(os.devnull, "w") as quiet:
            sys.stdout, shown = quiet, sys.stdout
            try:
                browsers.append(login(port, "%s%d" % (prefix, index)))
            finally:
                sys.stdout = shown
    print("ready")
    sys.stdout.flush()
    selector = selectors.DefaultSelector()
    for browser in browsers:
        browser.sock.setblocking(False)
        selector.register(browser.sock, selectors.EVENT_READ)
    received = 0
    while selector.get_map():
        ready = selector.select(timeout=30)
        if not ready:
            break
        for key, _ in ready:
            try:
                chunk = key.fileobj.recv(1 << 20)
            except BlockingIOError:
                continue
            except ConnectionError:
                chunk = b""
            if not chunk:
                selector.unregister(key.fileobj)
            received += len(chunk)
    print("received %d" % received)


def scenario_plain(port):
    """The older plug-in: its marker, then messages in six-byte headers, both ways."""
    sock = socket.create_connection(("127.0.0.1", port), timeout=20)
    sock.sendall(b"\xFE\xFE" + struct.pack("!HI", 225, 1) + b"\0")
    held = b""
    while True:
        while len(held) < 6:
            chunk = sock.recv(65536)
            if not chunk:
                print("closed")
                return
            held += chunk
        message_type, length = struct.unpack("!HI", held[:6])
        while len(held) < 6 + length:
            held += sock.recv(65536)
        body, held = held[6:6 + length], held[6 + length:]
        print("message %d" % message_type)
        if message_type == 225:
            print("answer %s" % body.hex())
            return


# Each browser's texts are its own, so that no two browsers' pages are one.
TEXTS_OF_THIS_BROWSER = os.urandom(8).hex()


def page_text(index, size, owner=TEXTS_OF_THIS_BROWSER):
    """Message 243's text of the page of that index of a browser, at least `size` bytes long."""
    return ("%s:%d:" % (owner, index) + "x" * int(size)).encode() + b"\0"


def ask_for_pages(browser, count, size, owner=TEXTS_OF_THIS_BROWSER):
    """Asks to see `count` texts as pages, and gives the address of each, quietly."""
    for index in range(int(count)):
        browser.send(243, page_text(index, size, owner))
    addresses = []
    with open(os.devnull, "w") as quiet:
        sys.stdout, shown = quiet, sys.stdout
        try:
            while len(addresses) < int(count):
                body = browser.until(243)
                (length,) = struct.unpack("<H", body[:2])
                addresses.append(body[2:2 + length].decode())
        finally:
            sys.stdout = shown
    return addresses


def scenario_pages(port, count, size, certificate="", when="before"):
    """Asks to see many large texts as pages, and waits for the address of each: without logging in, or after or
    before logging in with the certificate."""
    if certificate and when == "before":
        browser = login(port, certificate)
    else:
        browser = handshake(port)
    ask_for_pages(browser, count, size)
    print("pages %s" % count)
    if certificate and when == "after":
        browser.send(26, certificate.encode())
        while browser.read_message()[0] != 26:
            pass
        browser.send(183)
        print("logged in")
    # The world has all that was sent once it answers a ping.
    browser.send(225, b"\0")
    browser.until(225)


def scenario_kept_pages(port, count, size, certificate):
    """Logs in, asks to see many large texts as pages and waits for the address of each, then, still in the world,
    fetches the newest page and the oldest and says what each was answered with."""
    browser = login(port, certificate)
    addresses = ask_for_pages(browser, count, size)
    print("pages %d" % len(addresses))
    for name, index in (("newest", len(addresses) - 1), ("oldest", 0)):
        status, body = fetch(port, addresses[index])
        print("%s %s, %s" % (name, status, "its text" if page_text(index, 0)[:-1].decode() in body else repr(body)))


def scenario_crowded_pages(port, count, size, certificate, strangers, pages_of_stranger):
    """Logs in and asks to see many large texts as pages; then browsers that never log in, each from an address of its
    own, ask for as large ones and stay, while the player, still in the world, fetches its newest page and says what
    it was answered with."""
    browser = login(port, certificate)
    addresses = ask_for_pages(browser, count, size)
    print("pages %d" % len(addresses))
    crowd = []
    for number in range(int(strangers)):
        stranger = handshake(port, "127.0.7.%d" % (number + 1))
        ask_for_pages(stranger, pages_of_stranger, size, "stranger%d" % number)
        crowd.append(stranger)
    print("strangers %d" % len(crowd))
    # The world may have shown a page of its own among them, so any text of this browser's will do.
    status, body = fetch(port, addresses[-1])
    print("newest %s, %s" % (status, "its text" if TEXTS_OF_THIS_BROWSER + ":" in body else repr(body[:200])))


def flood(sock, data, seconds):
    """Sends the bytes over and over for up to `seconds`, never reading: how many went, and whether the server cut the
    connection meanwhile."""
    sock.setblocking(False)
    watch = selectors.DefaultSelector()
    watch.register(sock, selectors.EVENT_WRITE)
    sent, until = 0, time.monotonic() + float(seconds)
    while time.monotonic() < until:
        if not watch.select(0.1):
            continue
        try:
            sent += sock.send(data[sent % len(data):])
        except BlockingIOError:
            continue
        except OSError:
            return sent, True
    return sent, False


def is_cut_off(sock):
    """Whether the server has closed the connection, once what it sent before is read."""
    sock.setblocking(False)
    try:
        while sock.recv(65536):
            pass
        return True
    except BlockingIOError:
        return False
    except OSError:
        return True


def scenario_ping_flood(port, seconds):
    """Legal pings as fast as the server takes them, and never a pong read."""
    browser = handshake(port)
    sent, cut = flood(browser.sock, Browser.frame(OP_PING, b"p" * 125) * 256, seconds)
    print("%s after %d MB" % ("cut off" if cut else "open", sent >> 20))


def scenario_unfinished(port, count, size):
    """A stranger with a small unfinished message, and then many with large ones, all at once."""
    small = handshake(port, "127.0.9.1")
    small.send_raw(Browser.frame(OP_BINARY, struct.pack("!H", 225) + bytes(1000), fin=False))
    crowd, cut = [], 0
    for number in range(int(count)):
        stranger = handshake(port, "127.0.9.%d" % (2 + number % 200))
        try:
            stranger.send_raw(Browser.frame(OP_BINARY, struct.pack("!H", 225) + bytes(int(size)), fin=False))
            crowd.append(stranger)
        except OSError:
            cut += 1
    time.sleep(1)
    cut += sum(is_cut_off(stranger.sock) for stranger in crowd)
    print("%d of %s cut off, the small one %s" % (cut, count, "cut off" if is_cut_off(small.sock) else "open"))


def scenario_small_flood(port, count, seconds, message_type):
    """Strangers who send small messages as fast as the server takes them and never read, each from a process of its
    own, while newcomers time their upgrade, one every tenth of a second."""
    frames = Browser.frame(OP_BINARY, struct.pack("!HH", int(message_type), 0)) * 4096
    crowd = [handshake(port, "127.0.10.%d" % (1 + number % 200)) for number in range(int(count))]
    senders = []
    for stranger in crowd:
        sender = os.fork()
        if sender == 0:
            flood(stranger.sock, frames, seconds)
            os._exit(0)
        senders.append(sender)
    slowest, until = 0.0, time.monotonic() + float(seconds) - 1
    while time.monotonic() < until:
        started = time.monotonic()
        Browser(port).upgrade()
        slowest = max(slowest, time.monotonic() - started)
        time.sleep(0.1)
    for sender in senders:
        os.waitpid(sender, 0)
    print("slowest upgrade %d ms" % (slowest * 1000))


def scenario_after_drop(port, seconds):
    """A message of a type that nobody sends, which has the stranger dropped, and then more as fast as the server takes
    them."""
    browser = handshake(port)
    browser.send(0xFFFF)
    sent, cut = flood(browser.sock, Browser.frame(OP_BINARY, struct.pack("!HH", 194, 0)) * 4096, seconds)
    print("%s after %d KB" % ("cut off" if cut else "open", sent >> 10))


if __name__ == "__main__":
    port = int(sys.argv[1])
    globals()["scenario_" + sys.argv[2]](port, *sys.argv[3:])
    sys.stdout.flush()
