#!/usr/bin/env python3
"""Checks that includes point one way: each folder uses only itself and the folders before it, and inside a top folder
that has an inner order, each of its folders uses only itself and those before it there."""

import re
import sys
from pathlib import Path

SHARED = ["platform", "utils", "world_format", "icons", "lexer", "script", "skin", "net", "api"]
ROLES = ["builder", "server", "client", "pager"]
INNER = {
    "utils": ["containers", "strings", "diagnostics", "scheduling", "files", "bytes", "numbers", "addresses", "settings",
              "archives", "game_text", "geometry", "markup", "regex", "resources", "sql"],
    "server": ["model", "procs", "storage", "players", "builtins", "interpreter", "links", "host"],
    "builder": ["syntax", "diagnostics", "database", "names", "parser", "codegen", "builtin_calls", "definitions",
                "maps", "output", "driver", "editor"],
    "icons": ["color", "model", "effects", "operations", "formats"],
    "net": ["keys", "protocol", "links", "http", "pager_proxy", "hub", "install"],
    "world_format": ["values", "code", "records"],
    "script": ["script_files", "kernel"],
    "skin": ["values", "elements", "documents"],
    "pager": ["hub_cache", "engine"],
}

# Folders whose rooms hold an order of their own. The root of such a folder may use every room; a room may use the rooms
# before it and the parts at the root, but never the root's top header, where it has one, which stands on all of them.
NESTED = {
    ("platform",): (["memory", "io", "processes", "files"], None),
    ("net", "hub"): (["messages", "live", "pagers"], "hub_link.h"),
    ("builder", "codegen"): (["expressions", "statements"], None),
    ("server", "model"): (
        ["memory", "world", "values", "hosting", "tables", "objects", "appearances", "effects", "map", "atoms",
         "every_kind"],
        None,
    ),
    ("server", "builtins"): (["texts", "files", "lists", "variables", "movement", "methods", "icons", "regex"], None),
    ("server", "players"): (
        ["clients", "access", "output", "sight", "commands", "browser", "view", "map", "logins"],
        "players.h",
    ),
    ("client",): (
        ["world", "display", "resources", "commands", "console", "messages", "connection", "hub", "hosting"],
        None,
    ),
    ("client", "display"): (["particles", "expansion", "list", "render"], None),
}

# Folders whose root lies below all their rooms: it holds what the rooms stand on, and uses none of them.
ROOT_BELOW = {("server", "model")}

INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+/[^"]+)"')


def comes_no_later(order, used, user):
    return used in order and user in order and order.index(used) <= order.index(user)


def room_of(path, folder):
    """The room of `folder` that `path` lies in, or None when it lies at the folder's root."""
    return path[len(folder)] if len(path) > len(folder) + 1 else None


def may_include_nested(user, used, folder):
    rooms, top = NESTED[folder]
    user_room, used_room = room_of(user, folder), room_of(used, folder)
    if user_room is None:
        return used_room is None or (used_room in rooms and folder not in ROOT_BELOW)
    if used_room is None:
        return used[-1] != top
    return comes_no_later(rooms, used_room, user_room)


def may_include(user, used):
    """Both are paths below src/, split into their parts."""
    # The deepest folder that holds both decides.
    for folder in sorted(NESTED, key=len, reverse=True):
        if user[: len(folder)] == folder and used[: len(folder)] == folder:
            return may_include_nested(user, used, folder)
    if user[0] == used[0] and user[0] in INNER:
        return comes_no_later(INNER[user[0]], used[1], user[1])
    if user[0] in ROLES:
        hosts_a_world = user[:2] == ("client", "hosting") and used[0] == "server"
        return used[0] in SHARED or used[0] == user[0] or hosts_a_world
    return comes_no_later(SHARED, used[0], user[0])


def find_faults(root):
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            include = INCLUDE.match(line)
            if include and not may_include(path.relative_to(root).parts, Path(include[1]).parts):
                yield f"{path}:{number}: {include[1]} is not above this folder"


if __name__ == "__main__":
    faults = list(find_faults(Path(__file__).resolve().parent.parent / "src"))
    sys.exit("\n".join(faults) or None)
