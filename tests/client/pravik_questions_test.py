#!/usr/bin/env python3
"""A world's questions and texts as a player meets them in pravik, on a terminal, against tolvane and hosted by pravik
itself: pravik_questions_test.py PROGRAM_FOLDER"""

import os
import select
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
from pravik_test import HostedWorld, Pravik, hosted_world, player_home  # noqa: E402

# What a hostile world puts into every text that it can give: a window title, a cleared screen, a colour of its own,
# the clipboard written, and the same again as references and as a control of the second set; and the characters that
# turn the text after them around, break its line or hide in it, as they are and as references.
HOSTILE_WORLD = """/proc/hostile()
	var/esc = ascii2text(27)
	var/bel = ascii2text(7)
	var/unseen = "[ascii2text(8238)][ascii2text(8203)][ascii2text(65279)][ascii2text(8232)][ascii2text(8295)]"
	return "[esc]]0;Owned[bel][esc]\\[2J[esc]\\[0;31m[esc]]52;c;c2VjcmV0[bel]&#27;\\[2J&#x1b;]0;Owned&#7;&#155;2J[ascii2text(155)]2J[unseen]&#x202E;&#8203;&#xFEFF;&#8232;&#x2067;"

/mob/Login()
	..()
	src << "In."

/mob/Stat()
	statpanel("Panel[hostile()]")
	stat("Stat[hostile()]", "Value[hostile()]")

/mob/verb/ask()
	var/answer = alert(src, "Text[hostile()]", "Title[hostile()]", "Choice[hostile()]", "Other")
	src << "Answered [answer == "Other" ? "other" : "the first"]."

/mob/verb/words()
	var/answer = input(src, "Text[hostile()]", "Title[hostile()]", "Default[hostile()]") as text
	src << "Typed [length(answer)]."

/mob/verb/choose()
	var/answer = input(src, "Pick", "Title") as anything in list("Listed[hostile()]", "plain")
	src << "Picked [answer == "plain" ? "plain" : "listed"]."

/mob/verb/follow()
	src << link("http://example.invalid/[hostile()]")
	src << "Linked."

/mob/verb/grow()
	verbs += /mob/proc/extra
	src << "Grown."

/mob/proc/extra()
	set name = "Extra@VERB@"

/mob/verb/send()
	var/name = "Run[ascii2text(27)]]0;Owned[ascii2text(7)][ascii2text(8238)]txt.sh"
	file(name) << "payload"
	src << run(file(name))
	src << "Sent."
"""

QUESTIONS_WORLD = """/world/maxx = 3
/world/maxy = 3
/turf
/obj/lamp
\tname = "Bo&#39;s &#34;lamp&#34; &amp; co"

/mob/Login()
\t..()
\tloc = locate(2, 2, 1)
\tnew /obj/lamp(loc)
\tsrc << "In."

/mob/verb/inspect(obj/thing in view())
\tsrc << "Inspected [html_encode(thing.name)]."

/mob/verb/colour()
\tsrc << "Colour [input(src, "Which colour?", "Colour") in list("red", "blue", "dark green")]."

/mob/verb/number()
\tsrc << "Number [input(src, "Which number?", "Number") as num in list(1, 2, 10)]."

/mob/verb/quote()
\tvar/answer = alert(src, "Say &#34;hi&#34; &amp; &#x41;?", "T&#65;", "&#34;Yes&#34;", "No &amp; never")
\tsrc << "Alert gave [html_encode(answer)]."

/mob/verb/door()
\tsrc << "Door [alert(src, "Pick a door", "T3", "Red door", "Blue door", "Green door")]."

/mob/verb/fish()
\tsrc << "Fish [html_encode(alert(src, "Salt & vinegar?", "Fish & Chips", "Yes & more", "No"))]."

/mob/verb/paint(colour in list("red", "blue"))
	src << "Painted [colour]."

/mob/verb/which()
	src << "Took [input(src, "Which one?") as anything in list("one", "two")]."

/mob/verb/many()
\tvar/list/names = list()
\tfor(var/i = 1 to 100000)
\t\tnames += "name[i]"
\tsrc << "Many [input(src, "Which name?", "Names") as anything in names]."
"""

# A text of the world's choosing that reads as another if it is taken for markup: a tag, and references to "<", ">" and
# "/".
MARKED = "<b>x</b>&lt;y&gt;&#47;"

# A world that puts MARKED into each line of the client's own that names what the world chose: an address that it
# links to, once or in a run that the client stops, an option that its script's alias sets, and a screen position.
MARKED_WORLD = """#include "names.qxs"

/mob/Login()
\t..()
\tsrc << "In."

/mob/verb/own()
\tsrc << link("pravik://MARKED")
\tsrc << "Done."

/mob/verb/links()
\tfor(var/i = 1 to 6)
\t\tsrc << link("pravik://MARKED")
\tsrc << "Done."

/mob/verb/place()
\tvar/obj/shown = new
\tshown.screen_loc = "MARKED"
\tclient.screen += shown
\t// The client reads the position as it next draws the screen.
\tsleep(20)
\tsrc << "Done."

/mob/verb/done()
\tsrc << "Done."
"""

MARKED_SCRIPT = """alias
\toption()
\t\treturn ".configure MARKED on\\ndone"
\tsetting()
\t\treturn ".configure sound MARKED\\ndone"
"""

# Each route of a world's text into a line of the client's: what is typed, and the line that shows the text as the
# world sent it.
MARKED_ROUTES = (
    ("own", "Unrecognized pravik URL: pravik://MARKED\n"),
    ("links", "Link not followed: pravik://MARKED (the worlds have sent you on 5 times"),
    ("option", "A world may not change an option of the player's: .configure MARKED on\n"),
    ("setting", "A world may not change an option of the player's: .configure sound MARKED\n"),
    ("place", 'ORVAK Warning: invalid screen_loc "MARKED"\n'),
)


def names_as_written(programs, home):
    """A name or an address that the world chose stands in the client's lines as the world wrote it, by every route,
    on a pipe and on a terminal: none of it is read as markup."""
    world_text = MARKED_WORLD.replace("MARKED", MARKED)
    with tempfile.TemporaryDirectory() as folder:
        Path(folder, "names.qxs").write_text(MARKED_SCRIPT.replace("MARKED", MARKED))
        world = HostedWorld(programs, folder, world_text, debug=True)
        world.stop()
        for terminal in (False, True):
            # The world that pravik runs itself is one whose host may debug it, and so is told of a wrong screen_loc.
            player = Pravik(programs, home, "--world", str(Path(folder, "game.qxb")), terminal=terminal)
            player.read("In.")
            for typed, shown in MARKED_ROUTES:
                player.type(typed)
                # A terminal ends its lines with a carriage return too.
                seen = player.read("Done.").replace("\r\n", "\n")
                assert shown.replace("MARKED", MARKED) in seen, (typed, seen)
            # A link that the player is asked about names the address as the world wrote it.
            player.type(".configure query-links on")
            player.type("own")
            player.read(f"Accept URL (pravik://{MARKED})?")
            player.type("No")
            player.read("Done.")
            # The setting is stored, and the next pravik would ask again.
            player.type(".configure query-links off")
            player.quit()


def controls_of_the_world(seen):
    """The escape and control bytes of a world that reached the terminal: pravik's own styles are \\x1b[ and a digit
    and m, and its line is cleared with \\r\\x1b[K; nothing else of ESC, BEL or the second set may come, nor the
    characters that a terminal obeys unseen."""
    rest = seen
    for own in ("\x1b[1m", "\x1b[22m", "\x1b[4m", "\x1b[24m", "\x1b[39m", "\x1b[K"):
        rest = rest.replace(own, "")
    return [c for c in ("\x1b", "\x07", "\u009b", "\x9b", "\u202e", "\u200b", "\ufeff", "\u2028", "\u2067") if c in rest]


def read_all(player, wanted):
    """What the terminal showed up to and with `wanted`, byte for byte as the player's terminal took it."""
    return player.read(wanted) + wanted


def hostile_texts(programs, home):
    """No text of the world reaches the terminal with a control of its own in it, by any route."""
    with hosted_world(programs, HOSTILE_WORLD.replace("@VERB@", "\x1b]0;Owned\x07\u202e")) as world:
        player = Pravik(programs, home, world.address, terminal=True)
        seen = read_all(player, "In.")
        seen += read_all(player, "Value")
        for verb, asked, answer, said in (("ask", "]>", "", "Answered the first."),
                                          ("ask", "]>", "Other", "Answered other."),
                                          ("words", "]>", "", "Typed "), ("choose", "Choices:", "plain", "Picked plain."),
                                          ("follow", None, None, "Linked."), ("grow", None, None, "Grown."),
                                          ("send", None, None, "Sent.")):
            player.type(verb)
            if asked is not None:
                seen += read_all(player, asked)
                player.type(answer)
            seen += read_all(player, said)
        seen += read_all(player, "Extra")
        seen += read_all(player, "words\r\n")
        for shown in ("Title", "Text", "Default", "Choice", "Listed", "Panel", "Stat", "example.invalid",
                      "Run", "Extra"):
            assert shown in seen, (shown, seen)
        assert controls_of_the_world(seen) == [], (controls_of_the_world(seen), seen)
        player.quit()


def questions_as_read(programs, home):
    """A question's texts read as the world's text does, and its answers are the choices as the player reads them."""
    with hosted_world(programs, QUESTIONS_WORLD) as world:
        player = Pravik(programs, home, world.address)
        player.read("In.")
        player.type("quote")
        player.read('Choices: "Yes", No & never\n')
        player.read('TA: Say "hi" & A? ["Yes"]>')
        player.type("No & never")
        player.read("Alert gave No &amp; never.")
        player.type("quote")
        player.read('["Yes"]>')
        player.type("")
        player.read("Alert gave &#34;Yes&#34;.")

        # A name written with references is read, listed and completed as the player reads it, and typed so.
        player.type("inspect B\t")
        player.read('Completed: inspect Bo\'s-"lamp"-&-co \n')
        player.type('inspect Bo\'s-"lamp"-&-co')
        player.read("Inspected Bo&#39;s &#34;lamp&#34; &amp; co.")

        # A question over a list of texts or numbers shows its choices, takes one of several words as it is typed,
        # and says why an answer that is none of them is refused.
        player.type("colour")
        player.read("Colour: Which colour?>\nChoices: blue, dark green, red\n")
        player.type("dark green")
        player.read("Colour dark green.")
        player.type("number")
        player.read("Choices: 1, 10, 2\n")
        player.type("3")
        player.read("Invalid entry: 3\nChoices: 1, 10, 2\n")
        player.type("2")
        player.read("Number 2.")

        # An answer that fits several choices is no answer: the player is told which it fits.
        player.type("door")
        player.read("Pick a door [Red door]>")
        player.type("door")
        player.read("door fits more than one choice: Red door, Blue door, Green door")
        player.type("gre")
        player.read("Door Green door.")

        # A question of very many choices lists them and takes its answer at once, though the world's list is
        # more than a message holds.
        player.type("many")
        player.read("Which name?")
        asked = time.monotonic()
        player.read("Choices: name1, ")
        player.read("\n")
        player.type("name50000")
        player.read("Many name50000.")
        # The world's list is cut short where its message ends; the world judges an answer beyond it.
        player.type("many")
        player.read("Choices: name1, ")
        player.read("\n")
        player.type("name99999")
        player.read("Many name99999.")
        took = time.monotonic() - asked
        print(f"\nListed and answered in {took:.2f} s", flush=True)
        # A sanitized build runs several times slower.
        assert took < (20 if os.environ.get("ORVAK_SANITIZED") else 5), took
        player.quit()
        world.stop()

        # A world hosted here shows "&" doubled in its dialogs; the terminal reads it once, and answers with the
        # world's own button.
        hosted = Pravik(programs, home, "--world", str(Path(world.folder, "game.qxb")))
        hosted.read("In.")
        hosted.type("fish")
        hosted.read("Choices: Yes & more, No\n")
        hosted.read("Fish & Chips: Salt & vinegar? [Yes & more]>")
        hosted.type("yes & more")
        hosted.read("Fish Yes & more.")
        hosted.quit()


def rest_of(player):
    """What a pravik on a terminal shows from here until it ends."""
    seen = player.unread
    while select.select([player.screen], [], [], 1)[0]:
        try:
            piece = os.read(player.screen, 4096).decode(errors="replace")
        except OSError:  # the terminal closed with pravik
            break
        if not piece:
            break
        seen += piece
    player.process.wait(timeout=30)
    return seen


def small_things(programs, home):
    """A list's argument left out is named in the usage, and a line completed to nothing, a question that the closed
    link ended and a session that ended leave the prompt as it should stand."""
    with hosted_world(programs, QUESTIONS_WORLD) as world:
        player = Pravik(programs, home, world.address)
        player.read("In.")
        player.type("paint")
        player.read("usage: paint parameter\n")
        player.quit()

        typed = Pravik(programs, home, world.address, typed=True)
        typed.read("Verbs: ")
        prompt = typed.read("> ").rsplit("\n", 1)[-1].lstrip("\r\x1b[K") + "> "
        typed.type("zzz\t")
        typed.read("zzz")
        typed.read(prompt)
        # Once the player quits, the prompt of the session is not drawn again.
        typed.type(".quit")
        typed.read("Connection closed.")
        assert prompt not in rest_of(typed)

        typed = Pravik(programs, home, world.address, typed=True)
        typed.read("Verbs: ")
        typed.type("which")
        # The world's list and the question's prompt come in either order.
        if "Which one?> " not in typed.read("Choices: one, two"):
            typed.read("Which one?> ")
        world.stop()
        # The world is gone, and the question with it: neither its prompt nor the session's is drawn again.
        typed.read("Connection closed.")
        seen = rest_of(typed)
        assert "Which one?" not in seen and prompt not in seen, seen


def main(programs):
    with tempfile.TemporaryDirectory() as folder:
        home = player_home(folder)
        home = {name: value for name, value in home.items() if name != "DISPLAY"}
        hostile_texts(programs, home)
        names_as_written(programs, home)
        questions_as_read(programs, home)
        small_things(programs, home)


if __name__ == "__main__":
    main(sys.argv[1])
