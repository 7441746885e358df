#!/usr/bin/env python3
"""What it costs to start and end the smallest world: startup_benchmark.py PROGRAM_FOLDER"""

import os
import subprocess
import sys
import tempfile
from pathlib import Path

ROUNDS = 20
WORLD = """
/world/New()
	world.log << "Hello"
	del world
"""


def run_once(command, folder):
    """Returns milliseconds of processor time, and the peak memory in megabytes, which is never below this script's."""
    server = subprocess.Popen(command, cwd=folder, env={"HOME": folder}, stdout=subprocess.DEVNULL)
    usage = os.wait4(server.pid, 0)[2]
    return (usage.ru_utime + usage.ru_stime) * 1000, usage.ru_maxrss / 1024


def main(programs):
    with tempfile.TemporaryDirectory() as folder:
        Path(folder, "hello.qxe").write_text(WORLD)
        subprocess.run([programs / "karnap", "hello.qxe"], cwd=folder, check=True, stdout=subprocess.DEVNULL)
        runs = [run_once([programs / "tolvane", "hello.qxb", "-trusted"], folder) for _ in range(ROUNDS)]
    print("a world that prints and ends: %.1f ms of processor time, at most %.1f MB" % min(runs))


if __name__ == "__main__":
    main(Path(sys.argv[1]).resolve())
