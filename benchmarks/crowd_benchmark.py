#!/usr/bin/env python3
"""What a crowd that looks around and steps costs each tick: crowd_benchmark.py PROGRAM_FOLDER"""

import sys
import tempfile
from pathlib import Path

from timing import world_seconds

MOBS = 2000
TICKS = 100

WORLD = """
/world
	maxx = 255
	maxy = 255
	loop_checks = 0

/turf/wall
	density = 1
	opacity = 1

/world/New()
	for(var/turf/tile in world)
		if((tile.x % 12 == 0 && tile.y % 6) || (tile.y % 12 == 0 && tile.x % 6)) new /turf/wall(tile)
	var/list/crowd = list()
	while(crowd.len < {mobs})
		var/turf/tile = locate(rand(1, 255), rand(1, 255), 1)
		if(!tile.density) crowd += new /mob(tile)
	var/area/outside = locate(/area)
	outside.luminosity = {luminosity}
	for(var/tick = 1 to {ticks})
		for(var/mob/walker in crowd)
			var/list/seen = oview(7, walker)
			if(seen.len) step_rand(walker)
	del world
"""


def seconds(programs, folder, **settings):
    return world_seconds(programs, folder, WORLD.format(mobs=MOBS, **settings))


def main(programs):
    with tempfile.TemporaryDirectory() as folder:
        for name, luminosity in (("lit", 1), ("dark", 0)):
            idle, busy = (seconds(programs, folder, ticks=ticks, luminosity=luminosity) for ticks in (0, TICKS))
            print(f"{MOBS} mobs on a {name} map: {(busy - idle) / TICKS * 1000:.1f} ms a tick")


if __name__ == "__main__":
    main(Path(sys.argv[1]).resolve())
