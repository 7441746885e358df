"""What the benchmarks that time whole worlds have in common."""

import os
import subprocess
import sys
import tempfile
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


def print_scaling(programs, family, world, statements, size=10_000, repeats=300, rounds=5):
    """Times each statement in a world that is filled in with `size`, `repeats` and `statement`, and at four times the size."""
    with tempfile.TemporaryDirectory() as folder:
        def seconds(**settings):
            return world_seconds(programs, folder, world.format(**settings), rounds)

        set_up = {count: seconds(size=count, repeats=0, statement=". = 0") for count in (size, 4 * size)}
        for name, statement in statements.items():
            small, large = (seconds(size=count, repeats=repeats, statement=statement) - set_up[count] for count in set_up)
            print(f"{family} {name:14} {small * 1000:7.1f} ms, and {large / max(small, 1e-4):4.1f} times that", flush=True)
