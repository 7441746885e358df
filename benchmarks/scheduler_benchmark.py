#!/usr/bin/env python3
"""What the scheduler costs: scheduler_benchmark.py PROGRAM_FOLDER [--rounds N] [--clock-seconds S] [--no-clock]

Times many procs that give way to one another with `sleep(0)`, many that sleep for a tick, and the first again beside
an endless background loop. Then, beside one to four such loops at 10, 20 and 40 ticks a second, it counts the lines
that a proc which logs every tenth of a second writes in ten seconds: 100 when the world's clock keeps to real time."""

import argparse
import tempfile
import time
from pathlib import Path

from timing import compile_world, run

PROCS = 2_000
TURNS = 2_000
TICK_SLEEPS = 50
TICKS_A_SECOND = 100
CLOCK_RATES = (10, 20, 40)
CLOCK_LOOPS = (1, 2, 3, 4)

# The loop that never ends; a world with one ends only by `del world`.
ENDLESS = """
/proc/Spin()
	set background = 1
	var/turns = 0
	while(++turns)
		continue
"""

# `{sleep}` is what each worker does a turn; `{setup}` runs before the workers start.
WORKERS = """
var/global/running = 0

/proc/Worker(turns)
	set waitfor = 0
	running++
	for(var/i = 1 to turns)
		{sleep}
	running--

/world/New()
	{setup}
	for(var/i = 1 to {procs})
		Worker({turns})
	while(running)
		sleep(world.tick_lag)
	del world
"""

CASES = {
    "giving way": dict(sleep="sleep(0)", setup="world.fps = 10", turns=TURNS),
    "sleeping a tick": dict(sleep="sleep(world.tick_lag)", setup=f"world.fps = {TICKS_A_SECOND}", turns=TICK_SLEEPS),
    "beside a loop": dict(sleep="sleep(0)", setup="world.fps = 10\n\tspawn(0) Spin()", turns=TURNS),
}

CLOCK = """
/world/New()
	world.fps = {fps}
	for(var/i = 1 to {loops})
		spawn(0) Spin()
	var/start = world.timeofday
	while(world.timeofday - start < {deciseconds})
		sleep(1)
		world.log << "= line"
	del world
"""


def timed(command, folder):
    """The processor time and the time on the wall of one run."""
    start = time.monotonic()
    cost = run(command, folder)
    return cost.seconds, time.monotonic() - start


def time_cases(programs, folder, rounds):
    for name, case in CASES.items():
        world = compile_world(programs, folder, ENDLESS + WORKERS.format(procs=PROCS, **case))
        runs = [timed(world, folder) for _ in range(rounds)]
        processor = min(seconds for seconds, _ in runs)
        wall = min(wall for _, wall in runs)
        wakes = PROCS * case["turns"]
        print(f"{name:16} {PROCS} procs x {case['turns']:4}: {processor:6.3f} s of processor, "
              f"{processor / wakes * 1e9:5.0f} ns a wake, {wall:6.2f} s on the wall", flush=True)


def count_clock_lines(programs, folder, seconds):
    for fps in CLOCK_RATES:
        counts = []
        for loops in CLOCK_LOOPS:
            world = compile_world(programs, folder, ENDLESS + CLOCK.format(fps=fps, loops=loops,
                                                                            deciseconds=seconds * 10))
            counts.append(run(world, folder).output.count("= line"))
        lines = ", ".join(f"{count} beside {loops}" for count, loops in zip(counts, CLOCK_LOOPS))
        print(f"clock at {fps:2} ticks a second: {lines} of {seconds * 10} lines", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("programs", type=Path, help="the folder that holds karnap and tolvane")
    parser.add_argument("--rounds", type=int, default=3, help="the least of this many runs is shown")
    parser.add_argument("--clock-seconds", type=int, default=10)
    parser.add_argument("--no-clock", action="store_true", help="leave out the lines of the world's clock")
    options = parser.parse_args()
    programs = options.programs.resolve()
    with tempfile.TemporaryDirectory() as folder:
        time_cases(programs, folder, options.rounds)
        if not options.no_clock:
            count_clock_lines(programs, folder, options.clock_seconds)


if __name__ == "__main__":
    main()
