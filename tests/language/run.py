#!/usr/bin/env python3
"""Compiles and runs QX programs and holds them to what their comments expect: run.py PROGRAM_FOLDER FILE_OR_FOLDER..."""

import difflib
import itertools
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field
from pathlib import Path

TIME_LIMIT_SECONDS = float(os.environ.get("ORVAK_TEST_SECONDS", 15))
DIRECTIVE = re.compile(r"// (expect|expect match|error|warning|options|compile options|project|library): ?"
                       r"((?:(?! // (?:error|warning):).)*)")
DIAGNOSTIC = re.compile(r"(?:(.*?):(\d+):)? ?(error|warning)(?: \(\w+\))?: ?(.*)")


class Failure(Exception):
    pass


@dataclass
class Expectations:
    log: list = field(default_factory=list)  # a text or a pattern for each line
    diagnostics: list = field(default_factory=list)  # (line, severity, text)
    options: list = field(default_factory=list)
    compile_options: list = field(default_factory=list)
    project_lines: str = ""
    libraries: list = field(default_factory=list)  # native libraries of this build, by name


def read_expectations(source):
    expected = Expectations()
    for number, line in enumerate(source.read_text(errors="replace").split("\n"), 1):
        for kind, text in DIRECTIVE.findall(line):
            if kind == "expect":
                expected.log.append(text.rstrip())
            elif kind == "expect match":
                expected.log.append(re.compile(text))
            elif kind == "options":
                expected.options += shlex.split(text)
            elif kind == "compile options":
                expected.compile_options += shlex.split(text)
            elif kind == "project":
                expected.project_lines += text + "\n"
            elif kind == "library":
                expected.libraries.append(text.strip())
            else:
                expected.diagnostics.append((number, kind, text.strip()))
    return expected


def run(command, folder):
    """Returns the command's exit code and all that it printed."""
    environment = {name: value for name, value in os.environ.items() if not name.startswith("XDG_")}
    environment.update(HOME=str(folder.parent), TZ="UTC")
    try:
        result = subprocess.run(command, cwd=folder, env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, timeout=TIME_LIMIT_SECONDS)
    except subprocess.TimeoutExpired as expired:
        raise Failure(f"{command[0].name} did not end\n{(expired.stdout or b'').decode(errors='replace')[-4000:]}")
    return result.returncode, result.stdout.decode(errors="replace")


def difference(expected, actual):
    return "\n".join(difflib.unified_diff(expected, actual, "expected", "actual", n=1, lineterm=""))


def describe(diagnostics):
    return [f"line {line}: {severity}: {text}" for line, severity, text in sorted(diagnostics)]


def check_compile(programs, project, expected):
    """Returns whether the program was meant to compile, and did."""
    code, output = run([programs / "karnap", *expected.compile_options, project.name], project.parent)
    matches = filter(None, map(DIAGNOSTIC.fullmatch, output.splitlines()))
    actual = [(int(match[2] or 0), match[3], match[4].strip()) for match in matches]
    if sorted(actual) != sorted(expected.diagnostics):
        raise Failure(difference(describe(expected.diagnostics), describe(actual)))
    rejected = any(severity == "error" for _, severity, _ in actual)
    if code != int(rejected):
        raise Failure(f"karnap ended with {code}\n{output}")
    return not rejected


def resolve(wanted, line):
    """A pattern stands for the line that it matches."""
    if isinstance(wanted, re.Pattern):
        return line if wanted.fullmatch(line) else wanted.pattern
    return wanted


def check_run(programs, world, expected):
    options = expected.options if "-trusted" in expected.options else [*expected.options, "-safe"]
    code, output = run([programs / "tolvane", world.name, "-quiet", "-nologdates", *options], world.parent)
    actual = [line.rstrip() for line in output.removesuffix("\n").split("\n")]
    wanted = list(map(resolve, expected.log, itertools.chain(actual, itertools.repeat(""))))
    if wanted != actual or code != 0:
        raise Failure(f"{difference(wanted, actual)}\ntolvane ended with {code}")


def check(programs, source):
    expected = read_expectations(source)
    with tempfile.TemporaryDirectory(prefix="orvak-test-") as home:
        folder = Path(home) / "game"
        folder.mkdir()
        if (source.parent / "files").is_dir():
            shutil.copytree(source.parent / "files", folder, dirs_exist_ok=True)
        shutil.copy(source, folder)
        for library in expected.libraries:
            shutil.copy(programs.parent / "lib" / f"{library}.so", folder)
        project = folder / "test.qxe"
        project.write_text(f'{expected.project_lines}#include "{source.name}"\n')
        if check_compile(programs, project, expected) and expected.log:
            check_run(programs, project.with_suffix(".qxb"), expected)


def find_programs(path):
    return [path] if path.is_file() else sorted(file for file in path.rglob("*.qx") if "files" not in file.parts[-2:-1])


def main(programs, *paths):
    sources = [source for path in paths for source in find_programs(Path(path))]
    failures = 0
    for source in sources:
        try:
            check(Path(programs).resolve(), source)
        except Failure as failure:
            failures += 1
            print(f"FAILED {source}\n{failure}\n")
    print(f"{len(sources) - failures} of {len(sources)} programs did as expected")
    return 1 if failures or not sources else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]) if len(sys.argv) > 2 else __doc__)
