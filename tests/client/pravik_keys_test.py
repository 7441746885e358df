#!/usr/bin/env python3
"""A key of this computer, made at pravik's key prompt without a hub, by which a world gives its player a verb of its
own: pravik_keys_test.py PROGRAM_FOLDER"""

import sys
import tempfile

from pravik_test import Pravik, host, player_home

WORLD = """/mob/Login()
\t..()
\tif(key == "Mayor" && client.address == "127.0.0.1") verbs += /mob/proc/setprice
\tsrc << "Welcome, [key]."

/mob/proc/setprice(item as text, price as num)
\tworld << "[item] now costs [price]."
"""


def main(programs):
    with tempfile.TemporaryDirectory() as folder:
        home = player_home(folder)
        server, port = host(programs, folder, world=WORLD)
        address = f"orvak://127.0.0.1:{port}"
        try:
            mayor = Pravik(programs, home)
            mayor.read("Key>")
            # Each step is answered, the refusals too.
            for line, answer in [("create-key", "Name the new key: create-key Mayor"),
                                 ("create-key Guest-7", "and is no guest's."),
                                 ("create-key <Mayor>", "and is no guest's."),
                                 ("create-key " + "M" * 31, "and is no guest's.")]:
                mayor.type(line)
                mayor.read(answer)
            mayor.type("create-key Mayor")
            mayor.read("Key Mayor made on this computer. Choose its password; type it twice.")
            mayor.read("New password>")
            mayor.type("hunter2")
            mayor.read("retype new password to verify")
            mayor.type("hunter2")
            mayor.read("URL>")
            mayor.type(address)
            mayor.read("Welcome, Mayor.")
            mayor.type('setprice "apple" 5')
            mayor.read("apple now costs 5.")
            mayor.quit()

            # The key stays on this computer, with its password; a second one of its name is refused.
            again = Pravik(programs, home)
            again.read("Key [Mayor]>")
            again.type("create-key mayor")
            again.read("There is a key mayor on this computer already.")
            again.type("Mayor")
            again.read("Password>")
            again.type("wrong")
            again.read("Incorrect password.")
            again.type("hunter2")
            again.read("URL")
            again.type(address)
            again.read("Welcome, Mayor.")
            again.quit()

            # A guest has no such verb.
            guest = Pravik(programs, home, address)
            guest.read("Welcome, Guest-")
            guest.type('setprice "apple" 1')
            guest.read("Unrecognized or inaccessible verb: setprice")
            guest.quit()
        finally:
            server.terminate()
            server.wait()


if __name__ == "__main__":
    main(sys.argv[1])
