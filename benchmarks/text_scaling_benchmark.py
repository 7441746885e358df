#!/usr/bin/env python3
"""How the text built-ins grow with four times the input: text_scaling_benchmark.py PROGRAM_FOLDER [--sweep [NAME...]]

With --sweep each statement (or each one named) runs on 2,500, 10,000, 40,000 and 160,000 words, and each size is
compared with the one before it, which shows where in that span the time grows faster than the words."""

import sys
from pathlib import Path

from timing import SHORTEST_SECONDS, print_scaling, print_sweep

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

# The work at each size of a sweep: five times a scaling run's shortest, so that the set-up, which is subtracted, and the
# unsteadiness of the machine weigh less at the larger sizes.
SWEEP_SECONDS = 5 * SHORTEST_SECONDS


if __name__ == "__main__":
    programs = Path(sys.argv[1]).resolve()
    if sys.argv[2:3] == ["--sweep"]:
        names = sys.argv[3:] or list(STATEMENTS)
        print_sweep(programs, "text", WORLD, {name: STATEMENTS[name] for name in names}, SWEEP_SECONDS)
    else:
        print_scaling(programs, "text", WORLD, STATEMENTS)
