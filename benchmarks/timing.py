"""What the benchmarks that time whole worlds have in common."""

import os
import subprocess
import sys
from pathlib import Path
from typing import NamedTuple


class Run(NamedTuple):
    seconds: float  # Of processor time.
    output: str


def run(command, folder):
    """Runs a program in the folder, which is also its home."""
    environment = {"HOME": str(folder), "PATH": os.environ["PATH"]}
    with subprocess.Popen(command, cwd=folder, env=environment, stdout=subprocess.PIPE, text=True) as program:
        output = program.stdout.read()
        _, status, usage = os.wait4(program.pid, 0)
    if status != 0:
        sys.exit(f"{command[0]} failed:\n{output}")
    return Run(usage.ru_utime + usage.ru_stime, output)


def compile_world(programs, folder, source):
    """Returns the command that runs it."""
    Path(folder, "world.qxe").write_text(source)
    run([programs / "karnap", "world.qxe"], folder)
    return [programs / "tolvane", "world.qxb", "-quiet", "-nologdates"]


def world_seconds(programs, folder, source, rounds=1):
    command = compile_world(programs, folder, source)
    return min(run(command, folder).seconds for _ in range(rounds))
