#!/usr/bin/env python3
"""Deleting objects whose own procs sleep: sleeper_deletion_benchmark.py PROGRAM_FOLDER [--mobs N] [--most S]

A world makes N mobs (8,000), each of which spawns a proc that sleeps in a loop, lets them all fall asleep and deletes
them one after another. The time that the deletions take is the processor time of that world less that of the same
world without them, the least of a few runs. It fails when the deletions take S seconds (0.2) or more: each deletion
should cost what the mob's own procs hold, not what all the sleepers of the world hold."""

import argparse
import sys
import tempfile
from pathlib import Path

from timing import compile_world, run

WORLD = """
/mob/sleeper/New()
	spawn()
		while(TRUE)
			sleep(10)

/world/New()
	for(var/i = 1 to {mobs})
		new /mob/sleeper
	sleep(1)
	if({deletes})
		for(var/mob/sleeper/mob in world)
			del mob
	del world
"""


def seconds(programs, folder, mobs, deletes, rounds):
    command = compile_world(programs, folder, WORLD.format(mobs=mobs, deletes=int(deletes)))
    runs = [run(command, folder) for _ in range(rounds)]
    return min(cost.seconds for cost in runs)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("programs", type=Path, help="the folder that holds karnap and tolvane")
    parser.add_argument("--mobs", type=int, default=8_000)
    parser.add_argument("--most", type=float, default=0.2, help="the most that the deletions may take, in seconds")
    parser.add_argument("--rounds", type=int, default=3)
    options = parser.parse_args()
    programs = options.programs.resolve()
    with tempfile.TemporaryDirectory() as folder:
        kept = seconds(programs, folder, options.mobs, False, options.rounds)
        deleted = seconds(programs, folder, options.mobs, True, options.rounds)
    cost = max(deleted - kept, 0.0)
    verdict = "passed" if cost < options.most else "FAILED"
    print(f"{options.mobs} mobs with sleeping procs deleted in a row: {cost:.3f} s "
          f"({deleted:.3f} s less {kept:.3f} s), {verdict}, bound {options.most} s")
    return 0 if cost < options.most else 1


if __name__ == "__main__":
    sys.exit(main())
