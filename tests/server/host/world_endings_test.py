#!/usr/bin/env python3
"""A world ends when it is told to, whatever it is doing, with its Del run and what that wrote kept: a Del that
reboots, a reboot whose Del is under way or loops, a proc that loops without loop checks, one that builds a text each
turn, one whose turns each take long, and a CGI request whose body stalls, each ended through tolvane by SIGTERM, an interrupt and a hang-up, and through
pravik --world on a terminal by ".quit", Ctrl-C, SIGTERM and the terminal closing; a third request to end ends either
program at once: world_endings_test.py PROGRAM_FOLDER"""

import concurrent.futures
import os
import pty
import select
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import termios
import fcntl
import time
from pathlib import Path

# Each run notes its events in a text file and a database beside it.
WORLD = r"""/CGI
	var/cookies
	var/params
	proc/HttpHeader()
		usr << "Content-type: text/plain"

/world
	loop_checks = 0

var/database/notes

/proc/Note(event)
	world.log << event
	text2file("[event]\n", "notes.txt")
	var/database/query/insert = new("INSERT INTO notes VALUES (?)", event)
	insert.Execute(notes)

/world/New()
	notes = new("notes.db")
	var/database/query/create = new("CREATE TABLE IF NOT EXISTS notes (event TEXT)")
	create.Execute(notes)
	Note("New")
	switch(world.params["case"] || file2text("case.txt"))
		if("busy") spawn(1) Busy()
		if("text") spawn(1) BuildTexts()
		if("long_text") spawn(1) WorkOnLongText()
		if("reboot_from_proc", "reboot_looping_del") spawn(1) world.Reboot()
	world.log << "up"

/world/proc/Busy()
	var/n = 0
	world.log << "looping"
	while(1)
		n++

/world/proc/BuildTexts()
	var/n = 0
	var/t = ""
	world.log << "looping"
	while(1)
		n++
		t = "[n] after [copytext(t, 1, 200)]"

/world/proc/WorkOnLongText()
	var/t = "ab"
	for(var/i = 1, i < 22, i++)
		t = "[t][t]"
	world.log << "looping"
	while(1)
		t = replacetext(t, "a", "c")
		t = replacetext(t, "c", "a")

/world/Del()
	Note("Del")
	switch(world.params["case"] || file2text("case.txt"))
		if("reboot_in_del") world.Reboot()
		if("reboot_from_proc") sleep(15)
		if("slow_del") sleep(600)
		if("reboot_looping_del") Busy()
	..()
"""

SECONDS = 60
# How long a world may take to end once told to; one whose Del sleeps has that much longer. A sanitized build runs a
# turn of a heavy loop several times as slowly, and the request is heard only between two turns.
BOUND = 5 if os.environ.get("ORVAK_SANITIZED") == "1" else 2
FORM = "application/x-www-form-urlencoded"
MULTIPART = "multipart/form-data; boundary=XyZ"

# Each case: what the world does, the line after which it is told to end, how long after that, and for a CGI request
# its content type and the part of its body that comes.
CASES = {
    "a Del that reboots": ("reboot_in_del", "up", 1, None),
    "a reboot whose Del is under way": ("reboot_from_proc", "Del", 0.3, None),
    "a reboot whose Del loops": ("reboot_looping_del", "looping", 1, None),
    "a loop without loop checks": ("busy", "looping", 1, None),
    "a loop that builds a text each turn": ("text", "looping", 1, None),
    "a loop whose turns each rewrite a long text": ("long_text", "looping", 1, None),
    "a form whose body stalls": ("cgi", "New", 1, (FORM, b"a=12345678")),
    "a multipart body that stalls": ("cgi", "New", 1, (MULTIPART, b"--XyZ\r\nContent-Disposition: form-data")),
}
TOLVANE_ENDS = {"SIGTERM": signal.SIGTERM, "an interrupt": signal.SIGINT, "a hang-up": signal.SIGHUP}
PRAVIK_ENDS = {".quit": b".quit\r", "Ctrl-C": b"\x03", "SIGTERM": signal.SIGTERM, "the terminal closing": None}


def default_signals():
    """Whatever the tests were started under, the programs hear these as a person's."""
    for number in (signal.SIGHUP, signal.SIGINT, signal.SIGTERM):
        signal.signal(number, signal.SIG_DFL)


def on_terminal():
    default_signals()
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class Run:
    """One program serving the world in a folder of its own, named as the world file is so that it runs safe."""

    def __init__(self, programs, template, root, name, case, pravik, cgi=None):
        self.folder = Path(root, name)
        self.folder.mkdir()
        shutil.copy(template, self.folder / f"{name}.qxb")
        (self.folder / "case.txt").write_text(case)
        self.output = b""
        self.terminal = None
        home = self.folder / "home"
        environment = {**os.environ, "HOME": str(home), "XDG_CONFIG_HOME": str(home / "config"),
                       "XDG_DATA_HOME": str(home / "data"), "TERM": "dumb"}
        environment.pop("DISPLAY", None)
        self.cgi = cgi
        if pravik:
            self.terminal, device = pty.openpty()
            self.process = subprocess.Popen([Path(programs, "pravik"), "--world", f"{name}.qxb"], cwd=self.folder,
                                            stdin=device, stdout=device, stderr=device, env=environment,
                                            preexec_fn=on_terminal)
            os.close(device)
            self.reader = self.terminal
            return
        command = [Path(programs, "tolvane"), f"{name}.qxb", "0", "-safe", "-quiet", "-nologdates"]
        if self.cgi:
            content_type, _ = self.cgi
            environment |= {"REQUEST_METHOD": "POST", "CONTENT_LENGTH": "100", "CONTENT_TYPE": content_type}
            command[2:3] = ["-CGI"]
        self.process = subprocess.Popen(command, cwd=self.folder, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, env=environment, preexec_fn=default_signals)
        self.reader = self.process.stdout.fileno()
        if self.cgi:
            # The rest of the body never comes, and the pipe stays open.
            self.process.stdin.write(self.cgi[1])
            self.process.stdin.flush()

    def read(self, seconds):
        if select.select([self.reader], [], [], seconds)[0]:
            try:
                piece = os.read(self.reader, 4096)
            except OSError:
                piece = b""
            self.output += piece
            return bool(piece)
        return True

    def wait_for(self, text):
        deadline = time.monotonic() + SECONDS
        while f"{text}\n".encode() not in self.output.replace(b"\r\n", b"\n") and time.monotonic() < deadline:
            if not self.read(0.1):
                break

    def end(self, how):
        """Seconds from the request to end until the program has ended."""
        started = time.monotonic()
        if how is None:
            os.close(self.terminal)
            self.terminal = None
        elif isinstance(how, bytes):
            os.write(self.terminal, how)
        else:
            self.process.send_signal(how)
        while self.process.poll() is None and time.monotonic() < started + SECONDS:
            if self.terminal is None or not self.read(0.05):
                time.sleep(0.02)
        return time.monotonic() - started

    def notes(self):
        text = (self.folder / "notes.txt").read_text() if (self.folder / "notes.txt").exists() else ""
        try:
            with sqlite3.connect(self.folder / "notes.db") as database:
                rows = [row[0] for row in database.execute("SELECT event FROM notes")]
        except sqlite3.Error as failure:
            rows = str(failure)
        return text.split(), rows

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        if self.terminal is not None:
            os.close(self.terminal)
        if self.process.stdin:
            self.process.stdin.close()
        if self.process.stdout:
            self.process.stdout.close()


def ended(programs, template, root, name, case, pravik, how):
    world, ready, pause, cgi = CASES[case]
    run = Run(programs, template, root, name, world, pravik, cgi)
    try:
        run.wait_for(ready)
        time.sleep(pause)
        took = run.end(how)
        return took, run.process.returncode, run.notes(), run.output.decode(errors="replace")
    finally:
        run.close()


def main(programs):
    failures = []
    with tempfile.TemporaryDirectory(prefix="orvak-endings-") as root:
        source = Path(root, "endings.qxe")
        source.write_text(WORLD)
        compiled = subprocess.run([Path(programs, "karnap"), source.name], cwd=root, capture_output=True, text=True)
        assert compiled.returncode == 0, compiled.stdout + compiled.stderr
        template = Path(root, "endings.qxb")
        runs = {}
        for case, (_, _, _, cgi) in CASES.items():
            for end, how in TOLVANE_ENDS.items():
                runs[(case, "tolvane", end)] = (False, how)
            if cgi:
                continue
            for end, how in PRAVIK_ENDS.items():
                runs[(case, "pravik --world", end)] = (True, how)
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            futures = {key: pool.submit(ended, programs, template, root, f"run{index}", key[0], pravik, how)
                       for index, (key, (pravik, how)) in enumerate(runs.items())}
            results = {key: future.result() for key, future in futures.items()}
        print(f"{'case':38} {'program':15} {'ended by':21} {'seconds':>7}  notes, rows")
        for (case, program, end), (took, code, (notes, rows), output) in results.items():
            print(f"{case:38} {program:15} {end:21} {took:7.2f}  {notes}, {rows}")
            if took >= BOUND or notes != ["New", "Del"] or rows != ["New", "Del"]:
                failures.append(f"{case}, {program}, {end}: {took:.2f} s, exit {code}, {notes}, {rows}\n{output}")
        failures += third_requests_end_at_once(programs, template, root)
    if failures:
        sys.exit("\n\n".join(failures))


def third_requests_end_at_once(programs, template, root):
    """A world whose Del sleeps for a minute holds the world to its guard; the third request to end ends tolvane at
    once, killed by the signal, and pravik, which ends at its second as a client does, by then."""
    failures = []
    for pravik in (False, True):
        run = Run(programs, template, root, f"third{int(pravik)}", "slow_del", pravik)
        try:
            run.wait_for("up")
            started = time.monotonic()
            for _ in range(3):
                time.sleep(0.3)
                run.process.send_signal(signal.SIGTERM)
            while run.process.poll() is None and time.monotonic() < started + SECONDS:
                run.read(0.05)
            took = time.monotonic() - started
            program = "pravik --world" if pravik else "tolvane"
            print(f"three SIGTERMs to {program} whose Del sleeps: ended {took:.2f} s after the first, "
                  f"exit {run.process.returncode}")
            if took >= BOUND or run.process.returncode not in (-signal.SIGTERM, 128 + signal.SIGTERM if pravik else 0):
                failures.append(f"three SIGTERMs to {program}: {took:.2f} s, exit {run.process.returncode}\n"
                                f"{run.output.decode(errors='replace')}")
        finally:
            run.close()
    return failures


if __name__ == "__main__":
    main(Path(sys.argv[1]).resolve())
