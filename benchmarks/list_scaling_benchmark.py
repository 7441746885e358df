#!/usr/bin/env python3
"""How the list built-ins grow with four times the input: list_scaling_benchmark.py PROGRAM_FOLDER"""

import sys
from pathlib import Path

from timing import print_scaling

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

if __name__ == "__main__":
    print_scaling(Path(sys.argv[1]).resolve(), "list", WORLD, STATEMENTS)
