"""A world of the tests hosted by the real server on 127.0.0.1, on a port of the system's choosing."""

import subprocess
import time
from pathlib import Path


def host(programs, folder, world, seconds):
    """Compiles `world` in the folder and runs it. Gives the server's process and its port, once it has opened it
    within `seconds`; its log is the folder's server.log."""
    Path(folder, "game.qx").write_text(world)
    Path(folder, "game.qxe").write_text('#include "game.qx"\n')
    subprocess.run([Path(programs, "karnap"), "game.qxe"], cwd=folder, check=True, stdout=subprocess.DEVNULL)
    log = open(Path(folder, "server.log"), "w")
    server = subprocess.Popen([Path(programs, "tolvane"), "game.qxb", "0", "-ip", "127.0.0.1", "-safe"], cwd=folder,
                              stdout=log, stderr=subprocess.STDOUT)
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        text = Path(folder, "server.log").read_text()
        if "World opened on network port" in text:
            return server, int(text.split("World opened on network port ")[1].split()[0])
        time.sleep(0.1)
    server.kill()
    raise AssertionError(Path(folder, "server.log").read_text())
