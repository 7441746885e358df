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


# A statement whose rounds take less than this is run more often, so that the time of setting up the world, which is
# subtracted, and the unsteadiness of the machine do not outweigh it.
SHORTEST_SECONDS = 0.2


def print_scaling(programs, family, world, statements, size=10_000, repeats=300, rounds=5):
    """Times each statement in a world that is filled in with `size`, `repeats` and `statement`, and at four times the size."""
    with tempfile.TemporaryDirectory() as folder:
        def seconds(**settings):
            return world_seconds(programs, folder, world.format(**settings), rounds)

        set_up = {count: seconds(size=count, repeats=0, statement=". = 0") for count in (size, 4 * size)}

        def net_seconds(count, times, statement):
            return seconds(size=count, repeats=times, statement=statement) - set_up[count]

        for name, statement in statements.items():
            times = repeats
            small = net_seconds(size, times, statement)
            if small < SHORTEST_SECONDS:
                times = int(times * min(SHORTEST_SECONDS / max(small, 1e-4), 100))
                small = net_seconds(size, times, statement)
            large = net_seconds(4 * size, times, statement)
            print(f"{family} {name:14} {small * 1000:7.1f} ms in {times:6} rounds, and {large / max(small, 1e-4):4.1f} times that",
                  flush=True)


SWEEP_SIZES = (2_500, 10_000, 40_000, 160_000)


def print_sweep(programs, family, world, statements, work_seconds=SHORTEST_SECONDS, rounds=3):
    """Times each statement per round at each of the sizes, with as many rounds at each size as make the same work:
    about `work_seconds` of it at each size."""
    with tempfile.TemporaryDirectory() as folder:
        def seconds(**settings):
            return world_seconds(programs, folder, world.format(**settings), rounds)

        set_up = {size: seconds(size=size, repeats=0, statement=". = 0") for size in SWEEP_SIZES}

        for name, statement in statements.items():
            base_size = SWEEP_SIZES[1]
            times = 300
            small = seconds(size=base_size, repeats=times, statement=statement) - set_up[base_size]
            times = int(times * min(max(work_seconds / max(small, 1e-4), 1), 100))
            line = f"{family} {name:14}"
            before = None
            for size in SWEEP_SIZES:
                repeats = max(1, times * base_size // size)
                per_round = (seconds(size=size, repeats=repeats, statement=statement) - set_up[size]) / repeats
                line += f" {size:7}: {per_round * 1e6:8.1f} us"
                line += f" ({per_round / max(before, 1e-9):4.1f}x)" if before else "        "
                before = per_round
            print(line, flush=True)
