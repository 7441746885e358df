#!/usr/bin/env python3
"""How the text built-ins grow with four times the input: text_scaling_benchmark.py PROGRAM_FOLDER [--sweep [NAME...]]

With --sweep each statement (or each one named) runs on 2,500, 10,000, 40,000 and 160,000 words, and each size is
compared with the one before it, which shows where in that span the time grows faster than the words."""

import sys
import tempfile
from pathlib import Path

from timing import SHORTEST_SECONDS, print_scaling, world_seconds

# Each runs many times on `words`, a list, on `text`, which is those joined, and on `wide`, which goes beyond ASCII.
STATEMENTS = {
    "jointext": '. = jointext(words, " ")',
    "splittext": '. = splittext(text, " ")',
    "copytext_char": ". = copytext_char(wide, 2, -2)",
    "splicetext": '. = splicetext(text, 5, 9, "new")',
    "findtext": '. = findtext(text, "words")',
    "findtext_char": '. = findtext_char(wide, "wörds")',
    "findlasttext": '. = findlasttext(text, "words")',
    "replacetext": '. = replacetext(text, "word", "name")',
    "nonspantext": '. = nonspantext(text, "!?")',
    "uppertext": ". = uppertext(wide)",
    "url_encode": ". = url_decode(url_encode(wide))",
    "html_encode": ". = html_decode(html_encode(wide))",
    "json": ". = json_decode(json_encode(words))",
    "regex Replace": r'. = replacetext(text, regex(@"d(\d+)", "g"), "$1")',
    "regex split": r'. = splittext(wide, regex(@"\s"))',
    "md5": ". = md5(text)",
}

WORLD = """
/world/New()
	var/list/words = list()
	for(var/i = 1 to {size}) words += "word[100000 + i]"
	var/text = jointext(words, " ")
	var/wide = replacetextEx(text, "o", "ö")
	. = length(wide)
	for(var/round = 1 to {repeats})
		sleep(0)
		{statement}
	del world
"""

SWEEP_SIZES = (2_500, 10_000, 40_000, 160_000)

# The work at each size of a sweep: five times a scaling run's shortest, so that the set-up, which is subtracted, and the
# unsteadiness of the machine weigh less at the larger sizes.
SWEEP_SECONDS = 5 * SHORTEST_SECONDS


def print_sweep(programs, names, rounds=3):
    """Times each statement per round at each of the sizes, with as many rounds at each size as make the same work."""
    with tempfile.TemporaryDirectory() as folder:
        def seconds(**settings):
            return world_seconds(programs, folder, WORLD.format(**settings), rounds)

        set_up = {size: seconds(size=size, repeats=0, statement=". = 0") for size in SWEEP_SIZES}

        for name in names:
            statement = STATEMENTS[name]
            base_size = SWEEP_SIZES[1]
            times = 300
            small = seconds(size=base_size, repeats=times, statement=statement) - set_up[base_size]
            times = int(times * min(max(SWEEP_SECONDS / max(small, 1e-4), 1), 100))
            line = f"text {name:14}"
            before = None
            for size in SWEEP_SIZES:
                repeats = max(1, times * base_size // size)
                per_round = (seconds(size=size, repeats=repeats, statement=statement) - set_up[size]) / repeats
                line += f" {size:7}: {per_round * 1e6:8.1f} us"
                line += f" ({per_round / max(before, 1e-9):4.1f}x)" if before else "        "
                before = per_round
            print(line, flush=True)


if __name__ == "__main__":
    programs = Path(sys.argv[1]).resolve()
    if sys.argv[2:3] == ["--sweep"]:
        print_sweep(programs, sys.argv[3:] or list(STATEMENTS))
    else:
        print_scaling(programs, "text", WORLD, STATEMENTS)
