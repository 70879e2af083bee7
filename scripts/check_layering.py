#!/usr/bin/env python3
"""Every folder depends only on the folders below it, in its sources and in its build.

FLOORS lists the top-level folders bottom first; folders on one floor are
siblings. A folder may use its own files and those of lower floors; a use
that runs up, or sideways to a sibling, fails.

A folder's parts count as the folder (apo/tools is apo, kernel/testing is
kernel), with one more rule: the test and tool parts (TEST_PARTS,
TOOL_PARTS) serve only tests and tools. Library code uses none of them, of
its own folder or another; a test or tool may use the testing helpers of its
own folder and of any lower one. The folders of the top floors that hold
only tools, benchmarks, fuzz targets or checks (TOOL_FOLDERS) are tool parts
as a whole.

Includes, quoted or in angle brackets, are by bare names (each folder's
CMake target exports its directory), so an include names the one file of
that name in the tree (with a folder in it, of that ending); a name found
nowhere is a system, generated or third-party header and is not checked, a
name found twice is an error. A quoted path with a folder in it resolves
from the including file's directory first, as the preprocessor does.

The CMake files (CMakeLists.txt, *.cmake) keep the same order: a target's
include folders, listed sources and linked targets lie in its folder or
below, and a target that is no test or tool uses no test or tool part; a
target is declared in the folder of its files; no build file names another
folder's tests/ (what folders share lives in testing/). The targets of the
top CMakeLists.txt and cmake/ belong to the folder of their files. Only the
source folder variables (${CMAKE_SOURCE_DIR} and the like), the file's own
plain set()s and relative paths are resolved: link names declared nowhere in
the tree, generator expressions and other variables are not checked.

Usage: check_layering.py [SOURCE_ROOT]; exit 1 with one line per fault.
scripts/check_layering_selftest.py plants each kind of fault in small trees.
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

TEST_PARTS = {"tests", "testing", "testsetup"}
TOOL_PARTS = {"tools", "demo"}
TOOL_FOLDERS = {"tools", "bench", "fuzz", "tests"}
# The part of a folder that is its own test programs', never another's.
PRIVATE_TESTS = "tests"

SOURCE_SUFFIXES = (".h", ".hpp", ".inl", ".c", ".cc", ".cpp", ".rc", ".in")
# Not sources: the build trees (generated files, unpacked dependencies).
SKIPPED_TOP = {"build"}

INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')


def floor_of():
    floors = {}
    for level, names in enumerate(FLOORS):
        for name in names:
            floors[name] = level
    return floors


def tree_files(root, wanted):
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and not (rel == "." and d in SKIPPED_TOP))
        for name in sorted(files):
            if wanted(name):
                yield os.path.normpath(os.path.join(rel, name)).replace(os.sep, "/")


def top_folder(path):
    return path.split("/", 1)[0] if "/" in path else ""


def is_test_or_tool(path):
    parts = path.split("/")
    return parts[0] in TOOL_FOLDERS or any(p in TEST_PARTS or p in TOOL_PARTS for p in parts[1:-1])


def direction_fault(floors, folder, to, verb="uses"):
    """Why FOLDER may not use the folder TO, or None."""
    if to not in floors:
        return "folder %s/ has no floor in FLOORS" % (to or ".")
    if to != folder and floors[to] > floors[folder]:
        return "%s/ %s %s/, a folder above it" % (folder, verb, to)
    if to != folder and floors[to] == floors[folder]:
        return "%s/ %s %s/, a sibling on its floor" % (folder, verb, to)
    return None


# ---- Includes


def check_includes(root, floors):
    files = list(tree_files(root, lambda name: name.endswith(SOURCE_SUFFIXES)))
    known = set(files)
    by_name = {}
    for path in files:
        by_name.setdefault(path.rsplit("/", 1)[-1], []).append(path)

    faults = []
    for path in files:
        folder = top_folder(path)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
            lines = source.readlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quoted, name = match.group(1) is not None, match.group(1) or match.group(2)
            shown = '"%s"' % name if quoted else "<%s>" % name
            beside = os.path.normpath(os.path.join(os.path.dirname(path), name)).replace(os.sep, "/")
            if quoted and "/" in name and beside in known:
                target = beside
            else:
                found = by_name.get(name.rsplit("/", 1)[-1], [])
                if "/" in name:
                    # <wrl/client.h> is no client.h of the tree.
                    found = [f for f in found if f.endswith("/" + name)]
                if not found:
                    continue
                if len(found) > 1:
                    faults.append("%s:%d: #include %s names %d files: %s" % (
                        path, number, shown, len(found), ", ".join(found)))
                    continue
                target = found[0]
            where = "%s:%d: #include %s (%s)" % (path, number, shown, target)
            if folder not in floors:
                # A file outside every folder of the table is a fault only when
                # it includes something of the tree: a new folder needs a floor.
                faults.append("%s: folder %s/ has no floor in FLOORS" % (where, folder or "."))
                continue
            why = direction_fault(floors, folder, top_folder(target), "includes from")
            if why:
                faults.append("%s: %s" % (where, why))
            elif is_test_or_tool(target) and not is_test_or_tool(path):
                faults.append("%s: %s/ library code includes a test or tool part of %s/" % (
                    where, folder, top_folder(target)))
    return faults


# ---- CMake files


def cmake_commands(text):
    """Yields (name, [(argument, line)...], line) for each command call."""
    i, n, line = 0, len(text), 1
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif c.isspace():
            i += 1
        elif c == "#":
            while i < n and text[i] != "\n":
                i += 1
        else:
            match = re.compile(r"([A-Za-z_]\w*)\s*\(").match(text, i)
            if not match:
                while i < n and text[i] != "\n":
                    i += 1
                continue
            name, start = match.group(1), line
            i = match.end()
            args, token, depth = [], None, 1
            while i < n and depth:
                c = text[i]
                if c == '"':
                    j = i + 1
                    while j < n and text[j] != '"':
                        j += 2 if text[j] == "\\" else 1
                    token = (token or "") + text[i + 1:j]
                    line += text.count("\n", i, j)
                    i = j + 1
                    continue
                if c.isspace() or c in "()" or (c == "#" and token is None):
                    if token is not None:
                        args.append((token, line))
                        token = None
                    if c == "#":
                        while i < n and text[i] != "\n":
                            i += 1
                        continue
                    depth += {"(": 1, ")": -1}.get(c, 0)
                    line += c == "\n"
                else:
                    token = (token or "") + c
                i += 1
            yield name.lower(), args, start


class CMakeFile:
    """Resolves the paths one CMake file names."""

    KNOWN = re.compile(r"\$\{(CMAKE_SOURCE_DIR|PROJECT_SOURCE_DIR|CMAKE_CURRENT_SOURCE_DIR|"
                       r"CMAKE_CURRENT_LIST_DIR|CMAKE_CURRENT_FUNCTION_LIST_DIR)\}")

    def __init__(self, root, path):
        self.root, self.path = os.path.abspath(root), path
        here = os.path.dirname(path)
        # An included *.cmake runs in the directory of the CMakeLists.txt that includes it.
        source = here
        while source and not os.path.exists(os.path.join(root, source, "CMakeLists.txt")):
            source = os.path.dirname(source)
        self.dirs = {"CMAKE_SOURCE_DIR": "", "PROJECT_SOURCE_DIR": "", "CMAKE_CURRENT_SOURCE_DIR": source,
                     "CMAKE_CURRENT_LIST_DIR": here, "CMAKE_CURRENT_FUNCTION_LIST_DIR": here}
        self.source_dir = source
        self.folder = top_folder(path)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            self.commands = list(cmake_commands(f.read()))
        # Plain set()s whose value never changes within the file.
        values, changed = {}, set()
        for name, args, _ in self.commands:
            words = [a for a, _ in args]
            if name == "set" and len(words) > 1 and not {"CACHE", "PARENT_SCOPE"} & set(words):
                if values.setdefault(words[0], ";".join(words[1:])) != ";".join(words[1:]):
                    changed.add(words[0])
            elif name == "list" and len(words) > 1:
                changed.add(words[1])
        self.values = {k: v for k, v in values.items() if k not in changed}

    def expand(self, text):
        for _ in range(8):
            text = self.KNOWN.sub(lambda m: os.path.join(self.root, self.dirs[m.group(1)]), text)
            text = re.sub(r"\$\{(\w+)\}", lambda m: self.values.get(m.group(1), m.group(0)), text)
        return text

    def paths(self, argument):
        """The files and folders (with a closing /) of the tree an argument names."""
        found = []
        for item in self.expand(argument).split(";"):
            item = re.sub(r"^(-D\w+=|-I)", "", item)
            if not item or "$" in item:
                continue
            rel = os.path.relpath(os.path.join(self.root, self.source_dir, item), self.root).replace(os.sep, "/")
            if rel == ".." or rel.startswith("../") or top_folder(rel + "/") in SKIPPED_TOP:
                continue
            full = os.path.join(self.root, rel)
            if os.path.isdir(full):
                found.append(rel + "/")
            elif os.path.exists(full):
                found.append(rel)
        return found


class Target:
    def __init__(self, name):
        self.name, self.declared, self.line = name, None, 0
        self.sources, self.includes, self.links = [], [], []

    def files(self):
        return [p for p, _, _ in self.sources] or [p for p, _, _ in self.includes]

    def folder(self):
        if self.declared and self.declared.folder in FLOOR_NAMES:
            return self.declared.folder
        files = self.files()
        return top_folder(files[0]) if files else None

    def is_test_or_tool(self):
        files = self.files()
        if files:
            return all(is_test_or_tool(p) for p in files)
        return bool(self.declared) and is_test_or_tool(self.declared.path)


FLOOR_NAMES = set(floor_of())
# A CMake keyword (PUBLIC, SOURCES, WIN32...) rather than a file or a target.
KEYWORD = re.compile(r"^[A-Z][A-Z0-9_]*$")
USES = {"target_include_directories": "includes", "target_sources": "sources", "target_link_libraries": "links"}


def read_cmake(root):
    """The tree's targets, the include folders of whole directories, and
    every other path the CMake files name."""
    targets, directory_includes, named = {}, [], []
    for path in tree_files(root, lambda name: name == "CMakeLists.txt" or name.endswith(".cmake")):
        cm = CMakeFile(root, path)
        for command, args, line in cm.commands:
            # add_library/add_executable, and the house's wrappers of them:
            # nuv_add_gtest(NAME SOURCES ... LIBS ...).
            wrapper = command.startswith("nuv_add_") and any(word == "SOURCES" for word, _ in args)
            owner = args[0][0] if args and "$" not in args[0][0] else None
            if command == "include_directories":
                directory_includes += [(p, cm, at) for word, at in args for p in cm.paths(word)]
            elif owner and (wrapper or command in ("add_library", "add_executable")):
                t = targets.setdefault(owner, Target(owner))
                if not t.declared:
                    t.declared, t.line = cm, line
                keyword = None if wrapper else "SOURCES"
                for word, at in args[1:]:
                    if KEYWORD.match(word):
                        keyword = word if wrapper else keyword
                    elif keyword == "SOURCES":
                        t.sources += [(p, cm, at) for p in cm.paths(word)]
                    elif keyword == "LIBS":
                        t.links.append((word, cm, at))
            elif owner and command in USES:
                t = targets.setdefault(owner, Target(owner))
                for word, at in args[1:]:
                    if KEYWORD.match(word) or word in ("debug", "optimized", "general"):
                        continue
                    if USES[command] == "links":
                        t.links.append((word, cm, at))
                    else:
                        getattr(t, USES[command]).extend((p, cm, at) for p in cm.paths(word))
            else:
                named += [(p, cm, at) for word, at in args for p in cm.paths(word)]
    return targets, directory_includes, named


def check_cmake(root, floors):
    targets, directory_includes, named = read_cmake(root)
    faults = {}

    def fault(cm, line, path, what, why):
        # One fault a place: a path that both runs up and into tests/ is told once.
        faults.setdefault((cm.path, line, path), "%s:%d: %s: %s" % (cm.path, line, what, why))

    for t in targets.values():
        folder = t.folder()
        if folder is None or folder not in floors:
            continue
        product = not t.is_test_or_tool()
        for kind, entries in (("include folder", t.includes), ("source", t.sources)):
            for path, cm, line in entries:
                why = direction_fault(floors, folder, top_folder(path))
                if not why and product and is_test_or_tool(path):
                    why = "%s, no test or tool, uses a test or tool part of %s/" % (t.name, top_folder(path))
                if why:
                    fault(cm, line, path, "%s %s of %s" % (kind, path, t.name), why)
        for name, cm, line in t.links:
            linked = targets.get(name)
            to = linked.folder() if linked else None
            if to is None:
                continue
            why = direction_fault(floors, folder, to)
            if not why and product and linked.is_test_or_tool():
                why = "%s, no test or tool, links the test or tool target %s" % (t.name, name)
            if why:
                fault(cm, line, name, "%s links %s (%s/)" % (t.name, name, to), why)
        declared = t.declared
        if declared and declared.folder in floors and t.files():
            if all(top_folder(p) != declared.folder for p in t.files()):
                fault(declared, t.line, t.name, "target %s" % t.name, "declared in %s/, its files are %s/'s" % (
                    declared.folder, top_folder(t.files()[0])))

    # include_directories(): every target of the CMake file's directory.
    for path, cm, line in directory_includes:
        if cm.folder in floors:
            why = direction_fault(floors, cm.folder, top_folder(path))
            if not why and is_test_or_tool(path) and not is_test_or_tool(cm.path):
                why = "%s/ library targets use a test or tool part of %s/" % (cm.folder, top_folder(path))
            if why:
                fault(cm, line, path, "include folder %s" % path, why)

    # Any path a build file names, targets or not: another folder's tests/.
    everything = named + directory_includes + [e for t in targets.values() for e in t.includes + t.sources]
    for path, cm, line in everything:
        parts = path.split("/")
        if cm.folder in floors and parts[0] != cm.folder and PRIVATE_TESTS in parts[1:]:
            fault(cm, line, path, "names %s" % path, "%s/ reaches into %s/%s/, which only %s/'s own tests use" % (
                cm.folder, parts[0], PRIVATE_TESTS, parts[0]))
    return [faults[key] for key in sorted(faults)]


def check(root):
    floors = floor_of()
    return check_includes(root, floors) + check_cmake(root, floors)


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print("layering: %d use(s) break the folder order" % len(faults))
        return 1
    order = " < ".join(" ".join(names) if len(names) == 1 else "(%s)" % " ".join(names) for names in FLOORS)
    print("layering: every include and build file keeps the order %s" % order)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
