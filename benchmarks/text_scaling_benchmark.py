#!/usr/bin/env python3
"""How the text built-ins grow with four times the input: text_scaling_benchmark.py PROGRAM_FOLDER"""

import sys
from pathlib import Path

from timing import print_scaling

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

if __name__ == "__main__":
    print_scaling(Path(sys.argv[1]).resolve(), "text", WORLD, STATEMENTS)
