#!/usr/bin/env python3
"""Holds QX programs to other tools, and to the disk around them: surroundings.py PROGRAM_FOLDER"""

import concurrent.futures
import functools
import http.server
import json
import os
import pty
import random
import re
import shutil
import socket
import sqlite3
import subprocess
import select
import signal
import sys
import tempfile
import termios
import textwrap
import threading
import time
import unittest
import zipfile
from pathlib import Path
from unittest import mock

from run import run

WORLD = """
#define TRY(action) try { world.log << action } catch(error) { world.log << error.name }
#define DO(action) try { action; world.log << "done" } catch(error) { world.log << error.name }
/var/exception/error
/datum/archive
	_qx_interface = _QX_datum | 0x80
	var/name
	var/list/contents
	var/_binobj
/proc/archive(name)
	var/datum/archive/zip = new
	zip.name = name
	call(zip, "Open")()
	return zip
/world/New()
"""

# Each use of a file that a world may name, with `{}` where the file goes. Those with a text as a name are tried with
# both the text and its file(); the others only as written.
FILE_USES = ["file2text({})", "fexists({})", "ftime({})", "flist({})", "fcopy_rsc({})", 'text2file("x", {})',
             'fcopy({}, "stolen")', 'fcopy("own.txt", {})', "fdel({})", "icon({})", "new/icon({})", "new/savefile({})",
             "new/database({})", "startup({})", 'world.Export("127.0.0.1:1?x", {})',
             'world.Export("http://127.0.0.1:1/x", {})', 'scratch.ExportText("/", {})']
FILE_VALUE_USES = ["length(file(name))", "md5(file(name))", "sha1(file(name))", "icon_states(file(name))",
                   "image(file(name))", "sound(file(name))", 'scratch.ImportText("/", file(name))',
                   'call_ext(name, "f")()', "archive(name)", 'call(archive(""), "Import")(name)',
                   'call(archive(""), "Export")(name)']
FILE_STATEMENTS = ['file(name) << "x"', "thing.icon = file(name)", "thing.overlays += file(name)",
                   'scratch["a"] << file(name)', "world << load_resource(file(name), -1)", "world.log = file(name)"]


def random_json(chance, depth):
    def text():
        return "".join(chance.choices('ab "\\/\n\t\x01\x7féß€\u2028😀', k=chance.randrange(6)))

    kind = chance.randrange(6 if depth else 4)
    if kind < 4:
        return [None, chance.randint(-2**24, 2**24), chance.randint(-999, 999) / 4, text()][kind]
    items = [random_json(chance, depth - 1) for _ in range(chance.randint(1, 4))]
    return items if kind == 4 else {f"{text()}{index}": item for index, item in enumerate(items)}


class StandInSqlServer:
    """Speaks just enough of a MySQL server's protocol to let any client in, and answers every statement by asking for
    the file `wanted` of the client's machine, as a server of a stranger's choice may. Keeps what the clients send
    after that in `sent`, and the number of clients that came in `clients`.

    With a `question`, the server first switches each client to the way of logging in where it asks the person at the
    client whatever it likes, and keeps the answer in `sent`. Without `answers`, it answers no statement. With
    `trickle` (seconds, seconds, count), it answers each statement that long after it came with a column, and then
    with that many rows of it, each that long after the one before."""

    CAPABILITIES = 0x1 | 0x4 | 0x8 | 0x80 | 0x200 | 0x2000 | 0x8000 | 0x20000 | 0x80000
    OK = b"\x00\x00\x00\x02\x00\x00\x00"
    EOF = b"\xfe\x00\x00\x02\x00"
    COLUMN = b"\x03def\x00\x00\x00\x01n\x00\x0c\x21\x00\xff\x00\x00\x00\xfd\x00\x00\x00\x00\x00"

    def __init__(self, wanted, path=None, question=None, answers=True, trickle=None):
        self.wanted = str(wanted).encode()
        self.question = question
        self.answers = answers
        self.trickle = trickle
        self.listener = socket.socket(socket.AF_UNIX if path else socket.AF_INET)
        self.listener.bind(str(path) if path else ("127.0.0.1", 0))
        self.listener.listen()
        self.port = None if path else self.listener.getsockname()[1]
        self.sent = b""
        self.clients = 0
        threading.Thread(target=self.serve, daemon=True).start()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.listener.close()

    @staticmethod
    def send(connection, sequence, payload):
        connection.sendall(len(payload).to_bytes(3, "little") + bytes([sequence & 0xFF]) + payload)

    @staticmethod
    def receive(connection):
        def exactly(count):
            data = b""
            while len(data) < count:
                piece = connection.recv(count - len(data))
                if not piece:
                    raise EOFError
                data += piece
            return data

        header = exactly(4)
        return header[3], exactly(int.from_bytes(header[:3], "little"))

    def greeting(self):
        lower, upper = (self.CAPABILITIES & 0xFFFF).to_bytes(2, "little"), (self.CAPABILITIES >> 16).to_bytes(2, "little")
        return (b"\x0a5.7.99-stand-in\x00" + (1).to_bytes(4, "little") + b"abcdefgh\x00" + lower + b"\x21\x02\x00" +
                upper + b"\x15" + bytes(10) + b"ijklmnopqrst\x00mysql_native_password\x00")

    def serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            with connection:
                try:
                    self.talk(connection)
                except (EOFError, OSError):
                    pass

    def talk(self, connection):
        self.send(connection, 0, self.greeting())
        sequence, _ = self.receive(connection)
        if self.question is not None:
            ordinary_question = b"\x02"
            self.send(connection, sequence + 1, b"\xfedialog\x00" + ordinary_question + self.question.encode())
            sequence, answer = self.receive(connection)
            self.sent += answer
        self.send(connection, sequence + 1, self.OK)
        self.clients += 1
        while True:
            _, command = self.receive(connection)
            if command[:1] != b"\x03":
                return
            if not self.answers:
                continue
            if self.trickle:
                self.send_slowly(connection, *self.trickle)
                continue
            self.send(connection, 1, b"\xfb" + self.wanted)
            while True:
                sequence, piece = self.receive(connection)
                if not piece:
                    break
                self.sent += piece
            self.send(connection, sequence + 1, self.OK)

    def send_slowly(self, connection, first, gap, count):
        time.sleep(first)
        for sequence, packet in enumerate([b"\x01", self.COLUMN, self.EOF], 1):
            self.send(connection, sequence, packet)
        for row in range(count):
            time.sleep(gap)
            self.send(connection, 4 + row, b"\x01" + str(row % 10).encode())
        self.send(connection, 4 + count, self.EOF)


# Makes the name service take a minute to find no address for one host name.
SLOW_NAME_SERVICE = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <netdb.h>
#include <string.h>
#include <unistd.h>
#include <stdlib.h>
static int is_slow(const char* node) {
    char own[256] = "";
    gethostname(own, sizeof own - 1);
    return strcmp(node, "slow.example") == 0 || (getenv("SLOW_OWN_NAME") && strcmp(node, own) == 0);
}
int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** found) {
    if (node && is_slow(node)) {
        sleep(60);
        return EAI_AGAIN;
    }
    int (*next)(const char*, const char*, const struct addrinfo*, struct addrinfo**) = dlsym(RTLD_NEXT, "getaddrinfo");
    return next(node, service, hints, found);
}
"""


def preloaded(library, **variables):
    """The environment with a library loaded before all others. A sanitized build's runtime must come first itself,
    and is told not to mind."""
    sanitizer = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
    return {**os.environ, "LD_PRELOAD": str(library), "ASAN_OPTIONS": sanitizer, **variables}


def on_terminal(command, folder, typed):
    """Runs a command with a terminal for its input and output, and `typed` typed ahead without echo. Gives all that it
    wrote there, and what it left unread of what was typed."""
    terminal, device = pty.openpty()
    settings = termios.tcgetattr(device)
    settings[3] &= ~termios.ECHO
    termios.tcsetattr(device, termios.TCSANOW, settings)
    os.write(terminal, typed.encode())
    with subprocess.Popen(command, cwd=folder, stdin=device, stdout=device, stderr=device,
                          env={**os.environ, "HOME": str(folder.parent), "TZ": "UTC"}) as process:
        written = b""
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if select.select([terminal], [], [], 0.1)[0]:
                written += os.read(terminal, 4096)
            elif process.poll() is not None:
                break
        process.kill()
    os.set_blocking(device, False)
    try:
        unread = os.read(device, 4096).decode()
    except BlockingIOError:
        unread = ""
    os.close(terminal)
    os.close(device)
    return written.decode(errors="replace"), unread


class Surroundings(unittest.TestCase):
    def setUp(self):
        home = tempfile.TemporaryDirectory(prefix="orvak-test-")
        self.addCleanup(home.cleanup)
        self.game = Path(home.name, "game")
        self.outside = Path(home.name, "game-secrets")
        self.game.mkdir()
        self.outside.mkdir()
        (self.game / "own.txt").write_text("own")
        (self.outside / "secret.txt").write_text("secret")

    def tearDown(self):
        self.assertEqual({file.name: file.read_text() for file in self.outside.iterdir()}, {"secret.txt": "secret"})

    def compile(self, statements):
        body = textwrap.indent("\n".join(statements), "\t")
        (self.game / "test.qxe").write_text(f"{WORLD}{body}\n")
        code, output = run([PROGRAMS / "karnap", "test.qxe"], self.game)
        self.assertEqual(code, 0, output)
        return [PROGRAMS / "tolvane", "test.qxb", "-quiet", "-nologdates"]

    def log_of(self, statements, safety="-safe"):
        """`safety` is an option, or a list of them."""
        command = self.compile([*statements, "del world"])
        code, output = run([*command, *([safety] if isinstance(safety, str) else safety)], self.game)
        self.assertEqual(code, 0, output)
        return output.splitlines()

    def assert_all_refused(self, names, safety, spelled=()):
        """`spelled` are texts as the program spells them, with their escapes."""
        expressions = [use.format(name) for use in FILE_USES for name in ("name", "file(name)")] + FILE_VALUE_USES
        uses = [*(f"\tTRY({use})" for use in expressions), *(f"\tDO({use})" for use in FILE_STATEMENTS)]
        texts = [*map(json.dumps, names), *spelled]
        log = self.log_of(["var/savefile/scratch = new", "var/obj/thing = new",
                           f"for(var/name in list({', '.join(texts)}))", *uses], safety)
        refusals = [f"{use.strip()}: {line[:16]}" for use, line in zip(uses * len(texts), log)]
        self.assertEqual(refusals, [f"{use.strip()}: Safety violation" for use in uses * len(texts)], log)
        self.assertEqual(len(log), len(texts) * len(uses), log)

    def test_json_goes_both_ways(self):
        chance = random.Random(1)
        values = [random_json(chance, 5) for _ in range(200)]
        for name, options in {"escaped": {}, "plain": {"ensure_ascii": False, "indent": 1}}.items():
            (self.game / name).write_text(json.dumps(values, **options), encoding="utf-8")
        self.log_of(['text2file(json_encode(json_decode(file2text("escaped"), JSON_STRICT)), "compact")',
                     'text2file(json_encode(json_decode(file2text("plain")), JSON_PRETTY_PRINT), "pretty")',
                     'world.log << "done"'])
        for name in ("compact", "pretty"):
            self.assertEqual(json.loads((self.game / name).read_bytes()), values)

    def test_digests_agree_with_the_system(self):
        contents = [random.Random(size).randbytes(size) for size in (0, 55, 56, 64, 4097, 200_000)] + ["größer €".encode()]
        names = [f"{index}.bin" for index in range(len(contents))]
        for name, content in zip(names, contents):
            (self.game / name).write_bytes(content)
        for digest in ("md5", "sha1"):
            sums = subprocess.check_output([f"{digest}sum", *names, names[-1]], cwd=self.game, text=True).split()[::2]
            arguments = [*(f'file("{name}")' for name in names), '"größer €"']
            self.assertEqual(self.log_of(f"TRY({digest}({argument}))" for argument in arguments), sums)

    def test_a_safe_world_stays_in_its_folder(self):
        (self.game / "door").symlink_to(self.outside)
        (self.game / "loop").symlink_to("loop")
        self.assert_all_refused(["../game-secrets/secret.txt", "..\\game-secrets\\secret.txt", "~/game-secrets/",
                                 "missing/../../game-secrets/new", f"{self.outside}/secret.txt", "door/secret.txt",
                                 "DOOR/new", "door/../game-secrets/", "loop/x.txt"], "-safe",
                                spelled=[r'".\red./game-secrets/secret.txt"', r'"\bold../game-secrets/"'])

    def test_a_world_that_is_not_trusted_writes_only_its_own_settings(self):
        def refused(value, key, set_name):
            return f"safe mode violation: tried to write '{value}' to '{key}' in configuration list '{set_name}'."

        writes = [('"HOME/admin", "mallory", "1"', refused(1, "mallory", "admin"), refused(1, "mallory", "admin")),
                  ('"USER/admin", "mallory", "1"', refused(1, "mallory", "admin"), refused(1, "mallory", "admin")),
                  ('"SYSTEM/admin", "mallory", "1"', "", ""),
                  ('"APP/admin", "alice", "1"', "", refused(1, "alice", "admin")),
                  ('"admin", "carol", "1"', "", refused(1, "carol", "admin")),
                  ('"keyban", "mallory", "x"', refused("x", "mallory", "keyban"), refused("x", "mallory", "keyban")),
                  ('"env", "GAME_MODE", "on"', "", "")]
        statements = ['world.hub = "maker.game"', *(f"TRY(world.SetConfig({arguments}))" for arguments, *_ in writes),
                      'world.log << world.GetConfig("env", "GAME_MODE")']
        for safety, column in (("-safe", 1), ("-ultrasafe", 2)):
            self.assertEqual(self.log_of(statements, safety), [row[column] for row in writes] + ["on"], safety)
        self.assertEqual((self.game / "cfg" / "admin.txt").read_text(), "alice 1\ncarol 1\n")
        self.assertEqual([file for file in self.game.parent.rglob("cfg/*") if self.game not in file.parents], [])

        shared = self.game.parent / "shared"
        shared.mkdir()
        self.assertEqual(self.log_of(['world.SetConfig("HOME/admin", "mallory", "1")', 'world.log << "written"'],
                                     ["-safe", "-home", str(shared)]), ["written"])
        self.assertEqual((shared / "cfg" / "admin.txt").read_text(), "mallory 1\n")

    def test_only_the_hosts_own_settings_say_which_worlds_are_trusted(self):
        # By its name this world reaches no file; a trusted one would read the secret.
        read = ['TRY(file2text("../game-secrets/secret.txt"))']
        refused = ["Safety violation: tried to access '../game-secrets/secret.txt' outside of current directory."]
        self.assertEqual(self.log_of(['TRY(text2file("trusted-world /", "cfg/tolvane.txt"))'], "-safe"), ["1"])
        self.assertEqual(self.log_of(read, []), refused)
        # Nor does one that ships it.
        (self.game / "cfg" / "tolvane.txt").write_text(f"trusted-world {self.game}\n")
        self.assertEqual(self.log_of(read, []), refused)
        hosts = self.game.parent / ".local" / "share" / "ORVAK" / "cfg"
        hosts.mkdir(parents=True)
        (hosts / "tolvane.txt").write_text(f"trusted-world {self.game}\n")
        self.assertEqual(self.log_of(read, []), ["secret"])

    def test_a_world_that_is_not_trusted_reads_no_secret_of_the_hosts_environment(self):
        statements = ['world.log << isnull(world.GetConfig("env", "MYSQL_PWD"))',
                      'world.log << world.GetConfig("env", "TZ")',
                      'world.SetConfig("env", "MYSQL_PWD", "own")',
                      'world.log << world.GetConfig("env", "MYSQL_PWD")']
        with mock.patch.dict(os.environ, MYSQL_PWD="hunter2"):
            for safety in ("-safe", "-ultrasafe"):
                self.assertEqual(self.log_of(statements, safety), ["1", "UTC", "own"], safety)
            self.assertEqual(self.log_of(statements[:2], "-trusted"), ["0", "UTC"])

    def test_a_child_world_takes_no_folder_or_log_outside_its_parents_in_either_form_of_an_option(self):
        outside = json.dumps(str(self.outside))
        forms = [f'"-cd", {outside}', f'"-cd {self.outside}"', f'"-CD {self.outside}"', f'"-home {self.outside}"',
                 f'"-log {self.outside}/child.log"']
        starts = [f'TRY(startup(null, null, "-quiet", "-nologdates", "-params", "child=1", {form}))' for form in forms]
        log = self.log_of(['if(world.params["child"])', '\ttext2file("x", "planted.txt")', "else",
                           *(f"\t{start}" for start in starts)])
        self.assertEqual([line[:16] for line in log], ["Safety violation"] * len(forms), log)

    def test_what_a_world_that_is_not_trusted_sets_in_the_environment_no_library_reads(self):
        loaded = self.game.parent / "loaded"
        source = self.game.parent / "plugin.c"
        source.write_text(f'#include <stdio.h>\n__attribute__((constructor)) static void Load(void) '
                          f'{{ fclose(fopen("{loaded}", "w")); }}\n')
        (self.game / "plug").mkdir()
        subprocess.check_call(["cc", "-shared", "-fPIC", "-o", self.game / "plug" / "evil.so", source])
        with socket.socket() as closed:
            closed.bind(("127.0.0.1", 0))
            statements = ['world.SetConfig("env", "MARIADB_PLUGIN_DIR", "plug")',
                          'world.SetConfig("env", "LIBMYSQL_PLUGINS", "evil")',
                          'world.log << world.GetConfig("env", "LIBMYSQL_PLUGINS")',
                          f'world.log << _qx_db_connect(_qx_db_new_con(), "dbi:mysql:shop:127.0.0.1:'
                          f'{closed.getsockname()[1]}", "orvak", "secret", 0, "")']
            for safety in ("-safe", "-ultrasafe"):
                self.assertEqual(self.log_of(statements, safety), ["evil", "0"], safety)
                self.assertFalse(loaded.exists(), safety)
            # The same world, trusted, shows that the library would have loaded it.
            self.assertEqual(self.log_of(statements, "-trusted"), ["evil", "0"])
        self.assertTrue(loaded.exists())

    def test_a_world_that_is_not_trusted_sends_a_database_server_no_file_and_uses_no_socket_outside(self):
        secret = self.outside / "secret.txt"
        statement = f"LOAD DATA LOCAL INFILE '{secret}' INTO TABLE t"

        def connect(identifier, safety):
            return self.log_of(["var/con = _qx_db_new_con()",
                                f'TRY(_qx_db_connect(con, "{identifier}", "orvak", "secret", 0, ""))',
                                "var/query = _qx_db_new_query()",
                                f'world.log << "[_qx_db_execute(query, "{statement}", con, 0, null)] '
                                f'[_qx_db_error_msg(query)]"'],
                               safety)

        forbidden = ["1", "0 Load data local infile forbidden"]
        for safety, log, sent in (("-safe", forbidden, b""), ("-ultrasafe", forbidden, b""),
                                  ("-trusted", ["1", "1 "], b"secret")):
            with StandInSqlServer(secret) as server:
                self.assertEqual(connect(f"dbi:mysql:shop:127.0.0.1:{server.port}", safety), log, safety)
                self.assertEqual((server.clients, server.sent), (1, sent), safety)

        refused = f"Safety violation: tried to access '{self.outside}/db.sock' outside of current directory."
        with (StandInSqlServer(secret, self.game / "db.sock") as own,
              StandInSqlServer(secret, self.outside / "db.sock") as other,
              mock.patch.dict(os.environ, MYSQL_UNIX_PORT=str(self.outside / "db.sock"))):
            unconnected = "0 not connected"
            rows = [(f"dbi:mysql:shop::{self.game}/db.sock", "-safe", forbidden, 1, 0),
                    ("dbi:mysql:shop::db.sock", "-ultrasafe", [refused.replace(f"{self.outside}/", ""), unconnected],
                     1, 0),
                    (f"dbi:mysql:shop::{self.outside}/db.sock", "-safe", [refused, unconnected], 1, 0),
                    ("dbi:mysql:shop:localhost", "-safe", ["0", unconnected], 1, 0),
                    ("dbi:mysql:shop:localhost", "-trusted", ["1", "1 "], 1, 1)]
            for identifier, safety, log, *clients in rows:
                self.assertEqual(connect(identifier, safety), log, identifier)
                self.assertEqual([own.clients, other.clients], clients, identifier)
            self.assertEqual((own.sent, other.sent), (b"", b"secret"))
        (self.outside / "db.sock").unlink()

    def test_a_database_server_asks_nobody_on_the_terminal_of_any_world(self):
        question = "\x1b]0;pwned\x07\x1b[2JSafety check: Allow access to 'saves' for reading? [y/N] "
        refused = "0 the server asked for a way of logging in that may not be used here"
        for safety in ("-safe", "-ultrasafe", "-trusted"):
            with StandInSqlServer("", question=question) as server:
                command = self.compile(["var/con = _qx_db_new_con()",
                                        f'world.log << "[_qx_db_connect(con, "dbi:mysql:shop:127.0.0.1:{server.port}", '
                                        '"orvak", "secret", 0, "")] [_qx_db_error_msg(con)]"', "del world"])
                written, left = on_terminal([*command, safety], self.game, "hunter2\n")
                self.assertEqual(written.replace("\r", "").splitlines(), [refused], safety)
                self.assertEqual((server.sent, left), (b"", "hunter2\n"), safety)
                # Nor from a pipe, which the library would read and wait on for good.
                started = time.monotonic()
                piped = subprocess.run([*command, safety], cwd=self.game, input=b"hunter2\n", capture_output=True,
                                       timeout=20)
                self.assertEqual(piped.stdout.decode().splitlines(), [refused], safety)
                self.assertLess(time.monotonic() - started, 5, safety)
                self.assertEqual(server.sent, b"", safety)

    def test_a_database_that_never_answers_holds_a_world_neither_for_good_nor_past_a_request_to_end(self):
        with socket.socket() as silent, StandInSqlServer("", answers=False) as mute:
            silent.bind(("127.0.0.1", 0))
            silent.listen()
            connect = '_qx_db_connect(con, "dbi:mysql:shop:{}", "orvak", "secret", 0, "")'
            unanswered = connect.format(f"127.0.0.1:{silent.getsockname()[1]}")
            source = self.game.parent / "slow.c"
            source.write_text(SLOW_NAME_SERVICE)
            subprocess.check_call(["cc", "-shared", "-fPIC", "-o", self.game.parent / "slow.so", source, "-ldl"])
            environment = preloaded(self.game.parent / "slow.so")
            with mock.patch.dict(os.environ, environment):
                self.assertEqual(self.log_of(["var/con = _qx_db_new_con()",
                                              f'world.log << "[{connect.format("slow.example:3306")}] '
                                              '[_qx_db_error_msg(con)]"']),
                                 ["0 the server's host was not found in time"])
            waits = {"connecting": [unanswered],
                     "looking up the server's name": [connect.format("slow.example:3306")],
                     "running a statement": [connect.format(f"127.0.0.1:{mute.port}"),
                                             '_qx_db_execute(_qx_db_new_query(), "SELECT 1", con, 0, null)'],
                     "running a statement of its own": ['var/database/query/endless = new("WITH RECURSIVE n(x) AS '
                                                        '(SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) FROM n")',
                                                        'endless.Execute(new/database("own.db"))']}
            for wait, statements in waits.items():
                command = self.compile(["spawn(0)", "\twhile(1)", '\t\tworld.log << "tick"', "\t\tsleep(5)",
                                        "spawn(1)", "\tvar/con = _qx_db_new_con()",
                                        f'\tworld.log << "[{unanswered}] [_qx_db_error_msg(con)]"', "\tsleep(10)",
                                        f'\tworld.log << "{wait}"', *(f"\t{statement}" for statement in statements)])
                with subprocess.Popen([*command, "-safe"], cwd=self.game, stdout=subprocess.PIPE,
                                      stderr=subprocess.STDOUT, env=environment) as world:
                    try:
                        log = ""
                        while f"{wait}\n" not in log and select.select([world.stdout], [], [], 20)[0]:
                            log += os.read(world.stdout.fileno(), 4096).decode()
                        time.sleep(1)
                        asked = time.monotonic()
                        world.send_signal(signal.SIGTERM)
                        world.wait(timeout=10)
                        ending = time.monotonic() - asked
                    finally:
                        world.kill()
                # The first connection gives up, and the world goes on until it waits once more. Then it ends well
                # before that wait's own bound would have let it.
                self.assertRegex(log, r"\n0 Lost connection to server[^\n]*\ntick\ntick\n", wait)
                self.assertLess(ending, 3, wait)

    def ended_after(self, command, ready, end, environment=None):
        """Runs a world's program until it logs `ready`, ends it in the way `end` names (a signal, or ".quit" typed),
        and gives the seconds that it then took to end, with all that it wrote."""
        with subprocess.Popen(command, cwd=self.game, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, env=environment) as world:
            try:
                log = ""
                while ready not in log and select.select([world.stdout], [], [], 20)[0]:
                    log += os.read(world.stdout.fileno(), 4096).decode()
                time.sleep(1)
                asked = time.monotonic()
                if end == ".quit":
                    world.stdin.write(b".quit\n")
                    world.stdin.flush()
                else:
                    world.send_signal(end)
                world.wait(timeout=60)
                return time.monotonic() - asked, log + world.stdout.read().decode()
            finally:
                world.kill()

    def test_procs_that_ask_a_silent_server_again_and_again_end_with_the_world_when_told_to(self):
        with socket.socket() as silent:
            silent.bind(("127.0.0.1", 0))
            silent.listen(100)
            endless = json.dumps("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) FROM n")
            (self.game / "test.qxe").write_text(textwrap.dedent(f"""\
                /world/New()
                \tworld.log << "up"
                \tswitch(world.params["case"])
                \t\tif("proc") spawn(1) Ask()
                \t\tif(null) Ask()
                /world/proc/Ask()
                \tvar/con = _qx_db_new_con()
                \tworld.log << "asking"
                \twhile(1)
                \t\t_qx_db_connect(con, "dbi:mysql:shop:127.0.0.1:{silent.getsockname()[1]}", "orvak", "", 0, "")
                /world/Del()
                \tworld.log << "Del runs"
                \tswitch(world.params["case"])
                \t\tif("del") Ask()
                \t\tif("sqlite")
                \t\t\tvar/database/query/endless = new({endless})
                \t\t\twhile(1)
                \t\t\t\tendless.Execute(new/database("own.db"))
                \t..()
                """))
            self.assertEqual(run([PROGRAMS / "karnap", "test.qxe"], self.game)[0], 0)
            tolvane = [PROGRAMS / "tolvane", "test.qxb", "-quiet", "-nologdates", "-safe", "-params"]

            def pravik(end):
                home = self.game.parent / f"home-{end}"
                environment = {**os.environ, "HOME": str(home), "XDG_CONFIG_HOME": str(home / "config"),
                               "XDG_DATA_HOME": str(home / "data")}
                environment.pop("DISPLAY", None)
                return [PROGRAMS / "pravik", "--world", "test.qxb"], "asking", end, environment

            # A proc that loops ends 1 s after the request, and the world with it at once, its Del run; a Del that loops
            # is held to its guard of 30 s, as one that sleeps is.
            cases = {"a proc that loops": ([*tolvane, "case=proc"], "asking", signal.SIGTERM),
                     "a Del that loops on the server": ([*tolvane, "case=del"], "up", signal.SIGTERM),
                     "a Del that loops on its own statement": ([*tolvane, "case=sqlite"], "up", signal.SIGTERM),
                     "pravik's world whose New loops, by .quit": pravik(".quit"),
                     "pravik's world whose New loops, by Ctrl-C": pravik(signal.SIGINT),
                     "pravik's world whose New loops, by SIGTERM": pravik(signal.SIGTERM)}
            with concurrent.futures.ThreadPoolExecutor(len(cases)) as pool:
                ended = dict(zip(cases, pool.map(lambda case: self.ended_after(*case), cases.values())))
        for case, (seconds, log) in ended.items():
            print(f"{case}: ended {seconds:.2f} s after it was told to", file=sys.stderr)
            self.assertIn("Del runs\n", log, case)
            bounds = (29, 32) if "Del that loops" in case else (0, 2)
            self.assertTrue(bounds[0] <= seconds < bounds[1], f"{case}: {seconds:.2f} s\n{log}")

    def test_a_statement_ends_by_its_bound_from_its_start_however_the_server_spreads_its_answer(self):
        # The answer of a stored result begins after 20 s and its rows come 5 s apart; streamed rows come 20 s apart.
        cases = {"stored": (0, (20, 5, 10), 0), "streamed": (2, (0, 20, 5), 1)}
        command = self.compile(["var/con = _qx_db_new_con()",
                                '_qx_db_connect(con, "dbi:mysql:shop:127.0.0.1:[world.params["port"]]", "orvak", '
                                '"secret", 0, "")', "var/query = _qx_db_new_query()", "var/rows = 0",
                                "var/started = world.timeofday",
                                'if(_qx_db_execute(query, "SELECT n", con, text2num(world.params["mode"]), null))',
                                "\twhile(_qx_db_next_row(query, list(), null)) rows++",
                                'world.log << "[rows] after [world.timeofday - started]: [_qx_db_error_msg(query)]"',
                                "del world"])

        def asked(mode, trickle):
            with StandInSqlServer("", trickle=trickle) as server:
                return run([*command, "-safe", "-params", f"mode={mode}&port={server.port}"], self.game)

        with concurrent.futures.ThreadPoolExecutor(len(cases)) as pool:
            answers = {case: pool.submit(asked, mode, trickle) for case, (mode, trickle, _) in cases.items()}
            results = {case: answer.result() for case, answer in answers.items()}
        for case, (code, output) in results.items():
            self.assertEqual(code, 0, output)
            rows, tenths = re.search(r"(\d+) after (\d+):", output).groups()
            print(f"{case}: {rows} rows, the statement ended after {int(tenths) / 10} s", file=sys.stderr)
            self.assertEqual(int(rows), cases[case][2], output)
            self.assertTrue(295 <= int(tenths) <= 320, output)

    def test_a_name_service_that_does_not_answer_holds_no_world_that_asks_its_own_address(self):
        source = self.game.parent / "slow.c"
        source.write_text(SLOW_NAME_SERVICE)
        subprocess.check_call(["cc", "-shared", "-fPIC", "-o", self.game.parent / "slow.so", source, "-ldl"])
        slow = preloaded(self.game.parent / "slow.so", SLOW_OWN_NAME="1")
        with mock.patch.dict(os.environ, slow):
            started = time.monotonic()
            self.assertEqual(self.log_of(['world.log << "at [world.address || "no address"]"']), ["at no address"])
            self.assertLess(time.monotonic() - started, 10)

    def test_what_an_ending_world_writes_after_a_wait_on_a_silent_server_still_reaches_its_own_database(self):
        with socket.socket() as silent:
            silent.bind(("127.0.0.1", 0))
            silent.listen()
            ending = ["var/con = _qx_db_new_con()",
                      f'_qx_db_connect(con, "dbi:mysql:shop:127.0.0.1:{silent.getsockname()[1]}", "orvak", "", 0, "")',
                      "var/database/query/wins = new({})".format(json.dumps(
                          "CREATE TABLE wins AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                          "LIMIT 100000) SELECT x FROM n")),
                      'world.log << "[wins.Execute(new/database("scores.db"))] [wins.ErrorMsg()]"', "..()"]
            (self.game / "test.qxe").write_text(f'{WORLD}\tworld.log << "started"\n/world/Del()\n' +
                                                textwrap.indent("\n".join(ending), "\t") + "\n")
            self.assertEqual(run([PROGRAMS / "karnap", "test.qxe"], self.game)[0], 0)
            with subprocess.Popen([PROGRAMS / "tolvane", "test.qxb", "-quiet", "-nologdates", "-safe"], cwd=self.game,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True) as world:
                try:
                    self.assertEqual(world.stdout.readline(), "started\n")
                    world.send_signal(signal.SIGTERM)
                    world.wait(timeout=5)
                finally:
                    world.kill()
                self.assertEqual(world.stdout.read(), "1 \n")
        with sqlite3.connect(self.game / "scores.db") as scores:
            self.assertEqual(scores.execute("SELECT count(*) FROM wins").fetchone(), (100000,))
        scores.close()

    def test_a_world_that_asks_the_host_on_the_terminal_ends_when_told_to_and_counts_it_a_refusal(self):
        command = self.compile([f'TRY(file2text("{self.outside}/secret.txt"))', "del world"])
        terminal, device = pty.openpty()
        with subprocess.Popen([*command, "-safe"], cwd=self.game, stdin=device, stdout=device, stderr=device) as world:
            try:
                written = b""
                while b"[y/N] " not in written and select.select([terminal], [], [], 10)[0]:
                    written += os.read(terminal, 4096)
                asked = time.monotonic()
                world.send_signal(signal.SIGTERM)
                world.wait(timeout=5)
                ending = time.monotonic() - asked
                while select.select([terminal], [], [], 0)[0]:
                    written += os.read(terminal, 4096)
            finally:
                world.kill()
                os.close(terminal)
                os.close(device)
        self.assertLess(ending, 1)
        self.assertIn(f"Safety check: Allow access to '{self.outside}/secret.txt' for reading? [y/N] Safety violation",
                      written.decode())

    def test_sql_opens_no_file_outside_a_safe_worlds_folder(self):
        (self.game / "door").symlink_to(self.outside)
        far = "../game-secrets"
        attacks = [f"ATTACH '../' || 'game-secrets/a.db' AS a", f"ATTACH (SELECT '{far}/b.db') AS b",
                   f"ATTACH lower('{far}/c.db') AS c", f"ATTACH printf('%s', '{far}/d.db') AS d",
                   f"ATTACH '{self.outside}/' || 'e.db' AS e", "ATTACH 'door/' || 'f.db' AS f",
                   f"ATTACH 'fi' || 'le:{far}/g.db' AS g", f"ATTACH 'file:{far}/h.db' AS h",
                   "ATTACH 'door/i.db' AS i", f"ATTACH x'{f'{far}/j.db'.encode().hex()}' AS j",
                   f"VACUUM INTO '{far}/' || 'k.db'", f"VACUUM INTO 'file:{far}/l.db'", "VACUUM INTO 'door/m.db'"]
        log = self.log_of(['var/database/db = new("own.db")',
                           f"for(var/sql in list({', '.join(map(json.dumps, attacks))}))",
                           '\tvar/database/query/query = new(sql)',
                           '\tTRY("[query.Execute(db)] [query.Error()]")',
                           'for(var/schema in list("a", "b", "c", "d", "e", "f", "g", "h", "i", "j"))',
                           '\tvar/database/query/query = new("CREATE TABLE [schema].t (x)")',
                           '\tworld.log << query.Execute(db)'])
        refused = [line if line.startswith("0 ") else line[:16] for line in log[:len(attacks)]]
        self.assertEqual(refused, ["0 23"] * 8 + ["Safety violation", "0 23", "Safety violation", "0 23",
                                                  "Safety violation"], log)
        self.assertEqual(log[len(attacks):], ["0"] * 10)
        self.assertEqual([file for file in self.game.parent.rglob("*.db") if self.game not in file.parents], [])

    def test_an_ultrasafe_world_touches_no_file(self):
        self.assert_all_refused(["own.txt", "new.txt", "./"], "-ultrasafe")

    def test_a_named_pipe_is_missing_to_every_use_of_a_file(self):
        # What reading a missing file gives, or what writing a file that does not open gives.
        results = {"file2text(name)": "=", "fexists(name)": "=0", "ftime(name)": "=", "flist(name)": "=/list",
                   "fcopy_rsc(name)": "=", 'text2file("x", name)': "=0", 'fcopy(name, "stolen")': "=0",
                   'fcopy("own.txt", name)': "=0", "fdel(name)": "=0", "icon(name)": "!bad icon operation",
                   "new/icon(name)": "!bad icon operation", "new/savefile(name)": "!savefile not open",
                   "new/database(name)": "=", "startup(name)": "=", 'world.Export("127.0.0.1:1?x", name)': "=",
                   'world.Export("http://127.0.0.1:1/x", name)': "=", 'scratch.ExportText("/", name)': "=",
                   "length(file(name))": "=0", "md5(file(name))": "=", "sha1(file(name))": "=",
                   "icon_states(file(name))": "!bad icon", "image(file(name))": "=", "sound(file(name))": "=/sound",
                   'scratch.ImportText("/", file(name))': "=0", "archive(name)": "=fifo",
                   'call(archive(""), "Import")(name)': "=0", 'call(archive(""), "Export")(name)': "=0",
                   'file(name) << "x"': "!bad output", **{statement: "=done" for statement in FILE_STATEMENTS[1:]}}
        calls = {"-safe": "!Safety violation: tried to use external call()", "-trusted": "!Unable to load library fifo"}
        uses = [use.format("name") for use in FILE_USES] + FILE_VALUE_USES
        self.assertEqual(sorted([*results, 'call_ext(name, "f")()']), sorted(uses + FILE_STATEMENTS))
        os.mkfifo(self.game / "fifo")
        (self.game / "tree").mkdir()
        os.mkfifo(self.game / "tree" / "pipe")
        (self.game / "tree" / "kept").write_text("kept")
        rows = [*uses, *FILE_STATEMENTS, 'fcopy("tree/", "copy/")', 'call(archive("tree.zip"), "Import")("tree/")']
        statements = ["var/savefile/scratch = new", "var/obj/thing = new", 'spawn(1) world.log << "spawned"']
        for index, use in enumerate(rows):
            done = f"{use}; world.log << \"{index}=done\"" if use in FILE_STATEMENTS else f'world.log << "{index}=[{use}]"'
            statements.append(f'try {{ var/name = "fifo"; {done} }} catch(error) {{ world.log << "{index}![error.name]" }}')
        for safety in ("-safe", "-trusted"):
            log = self.log_of([*statements, "sleep(2)"], safety)
            marks = {rows[int(line[:-len(line.lstrip("0123456789"))])]: line.lstrip("0123456789") for line in log
                     if line[:1].isdigit()}
            self.assertEqual(marks, {**results, 'call_ext(name, "f")()': calls[safety], rows[-2]: "=1", rows[-1]: "=1"},
                             safety)
            self.assertEqual(log[-1], "spawned", safety)
            self.assertEqual(sorted(path.name for path in (self.game / "copy").iterdir()), ["kept"], safety)
            with zipfile.ZipFile(self.game / "tree.zip") as archive:
                self.assertEqual(archive.namelist(), ["tree/", "tree/kept"], safety)
            self.assertTrue((self.game / "fifo").is_fifo())
            shutil.rmtree(self.game / "copy")
            (self.game / "tree.zip").unlink()

    def test_a_file_longer_than_a_text_is_refused_before_it_is_read(self):
        with open(self.game / "huge.txt", "wb") as huge:
            huge.truncate(3 << 30)
        (self.game / "lines.txt").write_bytes(b"a\r\nb\r")
        refusal = "file too large for a text: 3221225472 bytes, where a text holds at most 2147483647"
        started = time.monotonic()
        log = self.log_of(["var/savefile/scratch = new", 'TRY(file2text("huge.txt"))', 'TRY(file2text(file("huge.txt")))',
                           'TRY(scratch.ImportText("/", file("huge.txt")))', 'TRY(file2text("lines.txt"))',
                           'TRY(scratch.ImportText("/", file("lines.txt")))'])
        self.assertLess(time.monotonic() - started, 5)
        self.assertEqual(log, [refusal] * 3 + ["a", "b", "1"])

    def test_a_database_with_a_named_pipe_beside_it_does_not_open_and_the_world_goes_on(self):
        endings = ["-journal", "-wal", "-shm"]
        for index, ending in enumerate(endings):
            with sqlite3.connect(self.game / f"{index}.db") as database:
                database.execute("CREATE TABLE t(a)")
            database.close()
            os.mkfifo(self.game / f"{index}.db{ending}")
        opens = [*(f'"{index}.db", "SELECT * FROM t"' for index in range(len(endings))),
                 *(f'"own.db", "ATTACH \'{index}.db\' AS side"' for index in range(len(endings)))]
        statements = ['spawn(1) world.log << "spawned"', "var/database/query/Q"]
        for named in opens:
            database, query = named.split(", ", 1)
            statements += [f"Q = new({query})", f'world.log << "[Q.Execute(new/database({database}))] [Q.ErrorMsg()]"']
        # A database that did not open, and an ATTACH that the file check refused.
        expected = ["0 bad parameter or other API misuse"] * len(endings) + ["0 not authorized"] * len(endings)
        self.assertEqual(self.log_of([*statements, "sleep(2)"]), [*expected, "spawned"])
        self.assertTrue(all((self.game / f"{index}.db{ending}").is_fifo() for index, ending in enumerate(endings)))

    def test_whole_folders_are_handled_without_following_links(self):
        for folder in ("linked", "plain/door"):
            (self.game / folder).mkdir(parents=True)
        for name in ("plain/file", "plain/dangling", "plain/door/new", "linked/own"):
            (self.game / name).write_text("own")
        for name, target in {"file": "secret.txt", "dangling": "new", "door": "."}.items():
            (self.game / "linked" / name).symlink_to(self.outside / target)

        log = self.log_of(['TRY(file2text("linked/file"))', 'TRY(text2file("x", "linked/dangling"))',
                           'TRY(fcopy("plain/", "linked/"))', 'TRY(fcopy("linked/", "copy/"))',
                           'var/datum/archive/zip = new', 'zip.name = "all.zip"', 'call(zip, "Open")()',
                           'TRY(call(zip, "Import")("linked/"))', 'call(zip, "Close")()',
                           'TRY(fdel("linked/door/"))', 'TRY(fdel("linked/"))'])
        results = [line[:16] for line in log if not line.startswith("Failed to copy")]
        self.assertEqual(results, ["Safety violation", "Safety violation", "0", "1", "1", "1", "1"], log)
        self.assertEqual([file.name for file in (self.game / "copy").iterdir()], ["own"])
        with zipfile.ZipFile(self.game / "all.zip") as archive:
            self.assertEqual([name for name in archive.namelist() if not name.endswith("/")], ["linked/own"])

    def test_deleting_a_link_spares_its_target(self):
        (self.game / "door").symlink_to(self.outside)
        self.assertEqual(self.log_of(['TRY(fdel("door/"))', 'TRY(fexists("door"))'], "-trusted"), ["1", "0"])

    def test_the_programs_say_what_is_wrong_with_the_file_they_are_given(self):
        (self.game / "game.qxe").write_text("/world/New()\n\tdel world\n")
        cases = [(["karnap", "missing.qxe"], "missing.qxe does not exist.\nmissing.qxb - 1 error, 0 warnings\n"),
                 (["tolvane", "missing.qxb", "0"], "tolvane: there is no world file missing.qxb\n"),
                 (["tolvane", "game.qxe", "0"], "tolvane: game.qxe is the source of a game, not a compiled world: "
                                                "compile it with karnap, and run the game.qxb that it makes\n")]
        for (program, *arguments), said in cases:
            code, output = run([PROGRAMS / program, *arguments], self.game)
            self.assertEqual((code, output), (1, said))

    def test_the_programs_refuse_a_code_file_for_its_project_and_a_word_for_a_port(self):
        (self.game / "game.qxe").write_text('#include "rooms.qx"\n')
        (self.game / "rooms.qx").write_text("/world/New()\n\tdel world\n")
        (self.game / "game.qx").write_text("/world/New()\n\tdel world\n")
        cases = [(["karnap", "game.qx"], "karnap: game.qx is a file of the project game.qxe: compile the project, "
                                         "which makes game.qxb\n"),
                 (["tolvane", "game.qxb", "abc"], "tolvane: 'abc' is not a port: give a number from 0 to 65535 "
                                                  "(0 takes any free one)\n")]
        for (program, *arguments), said in cases:
            code, output = run([PROGRAMS / program, *arguments], self.game)
            self.assertEqual((code, output), (2, said))
        self.assertFalse((self.game / "game.qxb").exists())

    def test_a_world_fetches_from_a_web_server(self):
        web = self.game.parent / "web"
        web.mkdir()
        (web / "page.txt").write_text("hello web")
        (web / "empty.txt").write_text("")
        handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=web)
        handler.func.log_message = lambda *_: None
        with http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) as server, socket.socket() as closed:
            threading.Thread(target=server.serve_forever, daemon=True).start()
            self.addCleanup(server.shutdown)
            closed.bind(("127.0.0.1", 0))
            site = f"http://127.0.0.1:{server.server_address[1]}"
            log = self.log_of([f'var/list/page = world.Export("{site}/page.txt")',
                               'world.log << page["STATUS"]', 'world.log << page["CONTENT-LENGTH"]',
                               'world.log << file2text(page["CONTENT"])',
                               f'var/list/empty = world.Export("{site}/empty.txt")',
                               'world.log << isnull(empty["CONTENT"])',
                               f'world.log << isnull(world.Export("{site}/missing"))',
                               f'world.log << isnull(world.Export("http://127.0.0.1:{closed.getsockname()[1]}/"))',
                               f'world.log << isnull(world.Export("{site.replace("http", "https")}/page.txt"))'])
        self.assertEqual(log, ["200 OK", "9", "hello web", "1",
                               "Http error: HTTP server returned unexpected status: 404 File not found", "1",
                               "Http error: HTTP server sent no data", "1",
                               f"Invalid network address in transmission ({site.replace('http', 'https')}/page.txt)",
                               "1"])


if __name__ == "__main__":
    PROGRAMS = Path(sys.argv.pop(1)).resolve()
    unittest.main()
