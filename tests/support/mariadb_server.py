"""A database server of the test's own, as tests/support/mariadb_server.cpp makes one: made afresh in a temporary
folder, listening on a free loopback port, with one empty database that one user may use, and stopped again at the
end of the `with`."""

import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
from pathlib import Path

PROGRAMS = ["/usr/sbin/mariadbd", "/usr/bin/mariadbd"]
READY = "ready for connections"
START_SECONDS = 60
STOP_SECONDS = 30


class Unavailable(Exception):
    """Why the server could not start."""


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class MariaDbServer:
    def __init__(self, database, user, password):
        self.database, self.user, self.password = database, user, password
        self.process = None

    def __enter__(self):
        program = next((path for path in PROGRAMS if os.access(path, os.X_OK)), None)
        if not program:
            raise Unavailable("mariadbd is not installed (Debian: mariadb-server-core)")
        self.folder = tempfile.TemporaryDirectory(prefix="orvak-mariadb-")
        try:
            self.start(program, Path(self.folder.name))
        except BaseException:
            self.__exit__()
            raise
        return self

    def start(self, program, folder):
        as_root = ["--user=root"] if os.geteuid() == 0 else []
        installed = subprocess.run(["mariadb-install-db", "--no-defaults", f"--datadir={folder / 'data'}",
                                    "--auth-root-authentication-method=normal", "--skip-test-db",
                                    f"--tmpdir={folder}", *as_root], capture_output=True, text=True)
        if installed.returncode != 0:
            raise Unavailable("mariadb-install-db failed:\n" + installed.stdout + installed.stderr)
        (folder / "init.sql").write_text(
            f"CREATE DATABASE IF NOT EXISTS {self.database};\n"
            f"CREATE USER IF NOT EXISTS '{self.user}'@'127.0.0.1' IDENTIFIED BY '{self.password}';\n"
            f"GRANT ALL ON {self.database}.* TO '{self.user}'@'127.0.0.1';\n")
        self.port = free_port()
        log = folder / "server.log"
        self.process = subprocess.Popen(
            [program, "--no-defaults", f"--datadir={folder / 'data'}", f"--socket={folder / 'server.sock'}",
             f"--port={self.port}", "--bind-address=127.0.0.1", "--skip-name-resolve",
             f"--init-file={folder / 'init.sql'}", f"--pid-file={folder / 'server.pid'}", f"--log-error={log}",
             f"--tmpdir={folder}", "--innodb-buffer-pool-size=16M", "--innodb-flush-log-at-trx-commit=0", *as_root],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + START_SECONDS
        while not (log.exists() and READY in log.read_text(errors="replace")):
            if self.process.poll() is not None or time.monotonic() > deadline:
                tail = log.read_text(errors="replace")[-2000:] if log.exists() else ""
                raise Unavailable("mariadbd did not become ready:\n" + tail)
            time.sleep(0.02)

    def __exit__(self, *failure):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(STOP_SECONDS)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.folder.name, ignore_errors=True)
        self.folder.cleanup()
