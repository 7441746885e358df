#!/usr/bin/env python3
"""Each program of workloads/ against its twin in Lua 5.4: interpreter_benchmark.py PROGRAM_FOLDER [WORKLOAD]"""

import statistics
import sys
import tempfile
from pathlib import Path

from timing import compile_world, run

ROUNDS = 5
MAIN = """
/world
	loop_checks = 0

/world/New()
	world.log << "= [Workload()]"
	del world
"""


def ratio_to_lua(programs, folder, workload):
    world = compile_world(programs, folder, workload.read_text() + MAIN)
    twin = ["lua5.4", workload.with_suffix(".lua")]
    # They take turns, so that a busy moment of the machine falls on both.
    ours, lua = map(min, zip(*((run(world, folder), run(twin, folder)) for _ in range(ROUNDS))))
    if lua.output not in ours.output:
        sys.exit(f"{workload.stem} gives\n{ours.output}but its twin gives\n{lua.output}")
    ratio = ours.seconds / lua.seconds
    print(f"{workload.stem:14} {ours.seconds:6.3f} s, {ratio:4.2f} times Lua", flush=True)
    return ratio


def main(programs, name="*"):
    workloads = sorted(Path(__file__).resolve().with_name("workloads").glob(f"{name}.qx"))
    with tempfile.TemporaryDirectory() as folder:
        ratios = [ratio_to_lua(programs, folder, workload) for workload in workloads]
    print(f"geometric mean: {statistics.geometric_mean(ratios):.2f} times Lua")


if __name__ == "__main__":
    main(Path(sys.argv[1]).resolve(), *sys.argv[2:])
