#!/usr/bin/env python3
"""Checks that every folder's code includes only the folders below it
(docs/architecture.md, "The rooms"): prints each include that runs back up
and exits 1 if there is one.  A unit's test (name_test.cpp) may also use
the folders above its own, to drive it."""
import pathlib
import re
import sys

# What each folder's production code may include, besides itself.
MAY_INCLUDE = {
    "text": set(),
    "check": set(),
    "args": {"text"},
    "files/bytes": {"text", "check"},
    "files": {"files/bytes", "text"},
    "host": {"files", "files/bytes", "text"},
    "engine/core": {"text"},
    "engine/marks": {"engine/core", "check", "text"},
    "engine/data": {"engine/core", "text"},
    "engine/convert": {"engine/data", "engine/marks", "engine/core", "files", "files/bytes", "text"},
    "engine/road": {"engine/convert", "engine/data", "engine/marks", "engine/core", "host", "files",
                    "files/bytes", "check", "text"},
    "engine/cli": {"engine/road", "engine/convert", "engine/data", "engine/marks", "engine/core", "host",
                   "files", "files/bytes", "check", "args", "text"},
    "engine/cups": {"engine/cli", "engine/road", "engine/convert", "engine/data", "engine/marks", "engine/core",
                    "host", "files", "files/bytes", "check", "args", "text"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)/[^/"]+\.h"', re.M)


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    wrong = []
    for folder, allowed in MAY_INCLUDE.items():
        for path in sorted((root / folder).glob("*.[ch]*")):
            if path.name.endswith("_test.cpp"):
                continue
            for included in INCLUDE.findall(path.read_text(errors="replace")):
                if included != folder and included not in allowed:
                    wrong.append(f"{path.relative_to(root)} includes {included}/")
    for line in wrong:
        print(line)
    if wrong:
        print(f"include-levels: {len(wrong)} include(s) against the folders' levels", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
