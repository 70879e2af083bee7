#!/usr/bin/env python3
"""Every folder depends only on the folders below it.

FLOORS lists the top-level folders bottom first; folders on one floor are
siblings. A file may include from its own folder and from the folders of
lower floors; an include that runs up, or sideways to a sibling, fails.

A folder's parts count as the folder (apo/tools is apo, kernel/testing is
kernel), with one more rule: the test and tool parts (TEST_PARTS,
TOOL_PARTS) serve only tests and tools. A library file includes none of
them, of its own folder or another; a test or tool may use the testing
helpers of its own folder and of any lower one. The folders of the top
floors that hold only tools, benchmarks, fuzz targets or checks
(TOOL_FOLDERS) are tool parts as a whole.

Includes are by bare names (each folder's CMake target exports its
directory), so an include names the one file of that name in the tree; a
name found nowhere is a system, generated or third-party header and is not
checked, a name found twice is an error. Paths with a folder in them
resolve from the including file's directory first, as the preprocessor
does.

Usage: check_layering.py [SOURCE_ROOT]; exit 1 with one line per fault.
"""

import os
import re
import sys

# Bottom first; a tuple is one floor of siblings.
FLOORS = [
    ("platform",),
    ("skin",),
    ("control",),
    ("audio",),
    ("apo", "kernel"),
    ("tuning",),
    ("state",),
    ("panels",),
    ("shell",),
    ("battery", "launcher"),
    ("programs",),
    ("tools", "bench", "fuzz"),
    ("tests",),
]

TEST_PARTS = {"tests", "testing", "testsupport", "testsetup"}
TOOL_PARTS = {"tools", "demo"}
TOOL_FOLDERS = {"tools", "bench", "fuzz", "tests"}

SOURCE_SUFFIXES = (".h", ".hpp", ".inl", ".c", ".cc", ".cpp", ".rc", ".in")
# Not sources: the build trees (generated files, unpacked dependencies).
SKIPPED_TOP = {"build"}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def floor_of():
    floors = {}
    for level, names in enumerate(FLOORS):
        for name in names:
            floors[name] = level
    return floors


def source_files(root):
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        if rel == ".":
            dirs[:] = sorted(d for d in dirs if d not in SKIPPED_TOP and not d.startswith("."))
        else:
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.normpath(os.path.join(rel, name)).replace(os.sep, "/")


def top_folder(path):
    return path.split("/", 1)[0] if "/" in path else ""


def is_test_or_tool(path):
    parts = path.split("/")
    return parts[0] in TOOL_FOLDERS or any(p in TEST_PARTS or p in TOOL_PARTS for p in parts[1:-1])


def check(root):
    floors = floor_of()
    files = list(source_files(root))
    known = set(files)
    by_name = {}
    for path in files:
        by_name.setdefault(path.rsplit("/", 1)[-1], []).append(path)

    faults = []
    for path in files:
        folder = top_folder(path)
        if folder not in floors:
            # A file outside every folder of the table is a fault only when
            # it includes something of the tree: a new folder needs a floor.
            folder = None
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
            lines = source.readlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            name = match.group(1)
            beside = os.path.normpath(os.path.join(os.path.dirname(path), name)).replace(os.sep, "/")
            if "/" in name and beside in known:
                target = beside
            else:
                found = by_name.get(name.rsplit("/", 1)[-1], [])
                if not found:
                    continue
                if len(found) > 1:
                    faults.append('%s:%d: #include "%s" names %d files: %s' % (
                        path, number, name, len(found), ", ".join(found)))
                    continue
                target = found[0]
            where = "%s:%d: #include \"%s\" (%s)" % (path, number, name, target)
            if folder is None:
                faults.append("%s: folder %s/ has no floor in FLOORS" % (where, top_folder(path) or "."))
                continue
            to = top_folder(target)
            if to not in floors:
                faults.append("%s: folder %s/ has no floor in FLOORS" % (where, to or "."))
                continue
            if to != folder and floors[to] > floors[folder]:
                faults.append("%s: %s/ includes from %s/, a folder above it" % (where, folder, to))
            elif to != folder and floors[to] == floors[folder]:
                faults.append("%s: %s/ includes from %s/, a sibling on its floor" % (where, folder, to))
            elif is_test_or_tool(target) and not is_test_or_tool(path):
                faults.append("%s: %s/ library code includes a test or tool part of %s/" % (where, folder, to))
    return faults


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print("layering: %d include(s) break the folder order" % len(faults))
        return 1
    order = " < ".join(" ".join(names) if len(names) == 1 else "(%s)" % " ".join(names) for names in FLOORS)
    print("layering: every include keeps the order %s" % order)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
