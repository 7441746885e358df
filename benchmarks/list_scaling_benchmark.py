#!/usr/bin/env python3
"""How the list built-ins grow with four times the input: list_scaling_benchmark.py PROGRAM_FOLDER"""

import sys
import tempfile
from pathlib import Path

from timing import world_seconds

SIZE = 10_000
ROUNDS = 5

# Each runs many times on `items` and `others`, two lists of texts that have half of their items in common.
STATEMENTS = {
    "Copy": "items.Copy()",
    "+": ". = items + others",
    "-": ". = items - others",
    "&": ". = items & others",
    "|": ". = items | others",
    "^": ". = items ^ others",
    "~=": ". = items ~= items.Copy()",
    "RemoveAll": "items.Copy():RemoveAll(others)",
    "Splice": "items.Copy():Splice(2, 9, others)",
    "Find": "items.Find(null)",
    "max": ". = max(items)",
    "associating": "var/list/copy = items.Copy(); for(var/item in copy) copy[item] = 1",
    "list2params": ". = list2params(items)",
}

WORLD = """
/world/New()
	var/list/items = list()
	var/list/others = list()
	for(var/i = 1 to {size})
		items += "item[i]"
		others += "item[i * 2]"
	for(var/round = 1 to {repeats})
		sleep(0)
		{statement}
	del world
"""


def seconds(programs, folder, **settings):
    return world_seconds(programs, folder, WORLD.format(**settings), ROUNDS)


def main(programs):
    with tempfile.TemporaryDirectory() as folder:
        sizes = (SIZE, 4 * SIZE)
        set_up = {size: seconds(programs, folder, size=size, repeats=0, statement=". = 0") for size in sizes}
        for name, statement in STATEMENTS.items():
            small, large = (seconds(programs, folder, size=size, repeats=300, statement=statement) - set_up[size]
                            for size in sizes)
            print(f"list {name:12} {small * 1000:7.1f} ms, and {large / max(small, 1e-4):4.1f} times that", flush=True)


if __name__ == "__main__":
    main(Path(sys.argv[1]).resolve())
