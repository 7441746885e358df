#!/usr/bin/env python3
"""How the list built-ins grow with four times the input: list_scaling_benchmark.py PROGRAM_FOLDER [--sweep] [--numbers]

With --sweep each statement runs on 2,500, 10,000, 40,000 and 160,000 items, and each size is compared with the one
before it, which shows where in that span the time grows faster than the items. With --numbers only the statements on
lists of numbers run."""

import sys
from pathlib import Path

from timing import print_scaling, print_sweep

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

# A world that fills two lists and runs a statement on them so many times. The fields in double braces are left for
# the timing to fill in.
FILLED_WORLD = """
/world/New()
	var/list/{first} = list()
	var/list/others = list()
	for(var/i = 1 to {{size}})
		{first} += {first_item}
		others += {other_item}
	for(var/round = 1 to {{repeats}})
		sleep(0)
		{{statement}}
	del world
"""

WORLD = FILLED_WORLD.format(first="items", first_item='"item[i]"', other_item='"item[i * 2]"')

# The operations that match the items of one list against another, on `numbers` and `others`: two runs of numbers that
# have half of their items in common, and whose bits lie too far apart to be counted in a byte for each. A number in
# brackets is a place in the list and not a key, so they have no associating.
NUMBER_STATEMENTS = {
    "-": ". = numbers - others",
    "&": ". = numbers & others",
    "|": ". = numbers | others",
    "^": ". = numbers ^ others",
    "RemoveAll": "numbers.Copy():RemoveAll(others)",
}

NUMBER_WORLD = FILLED_WORLD.format(first="numbers", first_item="i * 1.5", other_item="i * 3")

FAMILIES = (("list", WORLD, STATEMENTS), ("numbers", NUMBER_WORLD, NUMBER_STATEMENTS))

if __name__ == "__main__":
    programs = Path(sys.argv[1]).resolve()
    families = FAMILIES[1:] if "--numbers" in sys.argv[2:] else FAMILIES
    for family in families:
        if "--sweep" in sys.argv[2:]:
            print_sweep(programs, *family)
        else:
            print_scaling(programs, *family)
