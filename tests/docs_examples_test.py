#!/usr/bin/env python3
"""The examples of docs/qx.md run as they stand: each block marked `qx` is compiled and, where a block marked `log`
follows it, run, and what the world logs must be that block, line for line. A `qxs` block is the client script
keys.qxs beside the examples, and each picture or sound that an example names is made for it as a plain tile or an
empty file. An example that reaches a database server at 127.0.0.1:3306 reaches one of the test's own instead, with the
database, user and password that the page gives; where no server can be had it is only compiled, and under CI it
fails: docs_examples_test.py PROGRAM_FOLDER"""

import contextlib
import os
import re
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path[:0] = [str(ROOT / "tests" / "language"), str(ROOT / "tests" / "client"), str(ROOT / "tests" / "support")]
import run  # noqa: E402
from mariadb_server import MariaDbServer, Unavailable  # noqa: E402
from pravik_window_test import write_png  # noqa: E402

BLOCK = re.compile(r"^```(qxs?|log)\n(.*?)^```$", re.MULTILINE | re.DOTALL)
FILE_NAME = re.compile(r"'([\w.-]+\.(?:png|ogg|wav))'")
SQL_PLACE = "127.0.0.1:3306"
SQL_LOGIN = ("shop", "shopkeeper", "secret")


def examples(text):
    """Each program with the log that follows it, or None, and the client script of the page."""
    programs, script = [], ""
    for kind, body in BLOCK.findall(text):
        if kind == "qx":
            programs.append([body, None])
        elif kind == "qxs":
            script = body
        elif programs and programs[-1][1] is None:
            programs[-1][1] = body.splitlines()
    return programs, script


def write_example(folder, number, body, log, script):
    files = folder / "files"
    files.mkdir(parents=True)
    for name in set(FILE_NAME.findall(body)):
        # A tile of one opaque colour, but for a blank one, which is clear.
        if name.endswith(".png"):
            write_png(files / name, (0, 0, 0, 0) if name.startswith("blank") else (60, 140, 60, 255))
        else:
            (files / name).write_bytes(b"")
    (files / "keys.qxs").write_text(script)
    expected = "".join(f"\n// expect: {line}" for line in log or [])
    source = folder / f"example_{number}.qx"
    source.write_text(body + expected + "\n")
    return source


def sql_server(found, stack):
    """The port of a server for the examples that reach one, or None when none could be had."""
    if not any(SQL_PLACE in body for body, _ in found):
        return None
    try:
        return stack.enter_context(MariaDbServer(*SQL_LOGIN)).port
    except Unavailable as why:
        if os.environ.get("CI") == "true":
            raise
        print(f"only compiling the examples that reach a database server: {why}")
        return None


def main(programs):
    programs = Path(programs).resolve()
    found, script = examples((ROOT / "docs" / "qx.md").read_text())
    with contextlib.ExitStack() as stack:
        port = sql_server(found, stack)
        for example in filter(lambda example: SQL_PLACE in example[0], found):
            if port:
                example[0] = example[0].replace(SQL_PLACE, f"127.0.0.1:{port}")
            else:
                example[1] = None
        return run_examples(programs, found, script)


def run_examples(programs, found, script):
    failures = 0
    for number, (body, log) in enumerate(found, 1):
        with tempfile.TemporaryDirectory(prefix="orvak-docs-") as folder:
            source = write_example(Path(folder), number, body, log, script)
            try:
                run.check(programs, source)
            except run.Failure as failure:
                failures += 1
                print(f"FAILED example {number}, which begins {body.splitlines()[0]!r}\n{failure}\n")
    ran = sum(1 for _, log in found if log is not None)
    print(f"{len(found) - failures} of {len(found)} examples did as the page says ({ran} of them run)")
    return 1 if failures or not found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]) if len(sys.argv) > 1 else __doc__)
