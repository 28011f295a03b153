#!/usr/bin/env python3
"""The server's lower parts include only themselves and the parts below them.

The libraries link in this order (appserver/CMakeLists.txt); a static library can still pick
up a higher one's symbol by accident, so the includes are checked here as well.
Usage: layers_test.py appserver/src  (exit 1 and the offending lines when one is found)
"""
import pathlib
import re
import sys

BASE = {"log.hpp", "text.hpp"}  # durnak_server_base
PROTOCOL = "durnak/"            # durnak_protocol and other shared libraries

# Folder -> the folders its files may include, lowest first.
ALLOWED = {
    "store": {"store"},
    "domain": {"store", "domain"},
    "store/migrations": {"store", "domain", "store/migrations"},
    "ops": {"store", "domain", "store/migrations", "ops"},
    "auth": {"store", "domain", "ops", "auth", "dispatch"},
    "dispatch": {"store", "domain", "ops", "auth", "dispatch"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path, root):
    parts = path.relative_to(root).parts[:-1]
    return "/".join(parts)


def offences(root):
    found = []
    for path in sorted(root.rglob("*.[ch]pp")):
        folder = folder_of(path, root)
        if folder not in ALLOWED:
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            included = match.group(1)
            if included.startswith(PROTOCOL) or included in BASE:
                continue
            target = included.rsplit("/", 1)[0] if "/" in included else ""
            if target not in ALLOWED[folder]:
                found.append(f"{path.relative_to(root)}:{number}: {folder}/ includes {included}")
    return found


def main():
    root = pathlib.Path(sys.argv[1])
    found = offences(root)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
