#!/usr/bin/env python3
"""How saving and loading grow with four times the objects: savefile_benchmark.py PROGRAM_FOLDER"""

import subprocess
import sys
import tempfile
import time
from pathlib import Path

SIZES = (25_000, 100_000)
ROUNDS = 3

WORLD = """
/world/loop_checks = 0

/datum/item
	var/label
	var/worth
	var/datum/item/owner

/world/New()
	var/list/items = list()
	for(var/i = 1 to {size})
		var/datum/item/item = new
		item.label = "item [i]"
		item.worth = i
		if(i > 1) item.owner = items[1]
		items += item
	var/savefile/F = new("items.sav")
	{save}
	del F
	F = new("items.sav")
	var/list/loaded = list()
	{load}
	world.log << loaded.len
	del world
"""

LAYOUTS = {
    "one list": ('F["items"] << items', 'F["items"] >> loaded'),
    "an entry each": ('for(var/datum/item/item in items) F[item.label] << item', "for(var/name in F.dir) loaded += F[name]"),
    "one after another": ("for(var/item in items) F << item", "while(!F.eof) loaded += F:Read()"),
}


def seconds(programs, folder, size, save, load):
    Path(folder, "saves.qxe").write_text(WORLD.format(size=size, save=save, load=load))
    subprocess.run([programs / "karnap", "saves.qxe"], cwd=folder, check=True, stdout=subprocess.DEVNULL)

    def run_once():
        Path(folder, "items.sav").unlink(missing_ok=True)
        start = time.perf_counter()
        server = subprocess.run([programs / "tolvane", "saves.qxb", "-safe", "-quiet", "-nologdates"], cwd=folder,
                                env={"HOME": folder}, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if server.stdout.split() != [str(size)]:
            sys.exit(server.stdout)
        return time.perf_counter() - start

    return min(run_once() for _ in range(ROUNDS))


def main(programs):
    with tempfile.TemporaryDirectory() as folder:
        for name, statements in LAYOUTS.items():
            small, large = (seconds(programs, folder, size, *statements) for size in SIZES)
            print(f"savefile {name:18} {small:5.2f} s, and {large / small:3.1f} times that", flush=True)


if __name__ == "__main__":
    main(Path(sys.argv[1]).resolve())
