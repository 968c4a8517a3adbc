#!/usr/bin/env python3
"""Checks that the engine's rooms depend on each other one way only.

The engine's sources live in rooms, lowest first: foundation, physics, transport, scoring,
io, run. A file may include headers of its own room and of the rooms below it, never of a
room above it. Includes are written with the room ("physics/angular_densities.h"); a bare
quoted include must name a header shared with the front end (common/).

usage: check_layers.py ENGINE_FOLDER [COMMON_FOLDER]
Prints every include that runs upwards (file, line, the include) and exits 1 when there is one.
"""
import pathlib
import re
import sys

ROOMS = ["foundation", "physics", "transport", "scoring", "io", "run"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def main() -> int:
    engine = pathlib.Path(sys.argv[1])
    common = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else engine.parent / "common"
    shared = {p.name for p in common.glob("*.h")}
    problems = []
    checked = 0
    for room_index, room in enumerate(ROOMS):
        folder = engine / room
        if not folder.is_dir():
            problems.append(f"{folder}: the room is missing")
            continue
        for source in sorted(folder.rglob("*")):
            if source.suffix not in (".h", ".cpp"):
                continue
            checked += 1
            for number, line in enumerate(source.read_text(encoding="utf-8").splitlines(), start=1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = match.group(1)
                where = f"{source.relative_to(engine.parent)}:{number}: #include \"{target}\""
                first = target.split("/")[0]
                if "/" not in target:
                    if target not in shared:
                        problems.append(f"{where}: expected a room's header (room/name.h) or one of common/")
                    continue
                if first not in ROOMS:
                    problems.append(f"{where}: expected a header of one of the rooms {', '.join(ROOMS)}")
                    continue
                if ROOMS.index(first) > room_index:
                    problems.append(f"{where}: {room} must not include from {first}, a room above it")
    for problem in problems:
        print(problem)
    print(f"{checked} engine files checked, {len(problems)} includes run against the rooms' order")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
