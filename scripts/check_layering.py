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
as a whole. skin/samples, the generator of the sample skins, is a tool part:
no product code compiles it; what it writes (build/skins) is read as data by
tests, tools, fuzz corpora, benchmarks and the bundled default skin, which
reach it through build-order edges (below) that keep the floors' order.

Includes (#include, #include_next, #import), quoted or in angle brackets,
are by bare names (each folder's CMake target exports its directory), so an
include names the one file of that name in the tree (with a folder in it,
of that ending: <panels/X.h> is panels/X.h); a name found nowhere is a
system, generated or third-party header and is not checked, a name found
twice is an error. A quoted path with a folder in it resolves from the
including file's directory first, as the preprocessor does. The sources are
the files of SOURCE_SUFFIXES, in any case.

The CMake files (CMakeLists.txt, *.cmake) keep the same order: a target's
include folders (target_include_directories, -I and the like in
target_compile_options, the include and compile-option properties of
set_property and set_target_properties), listed sources and linked targets
lie in its folder or below, and a target that is no test or tool uses no
test or tool part; the same holds for a directory's include_directories,
add_compile_options and link_libraries, which reach every target of it. A
build-order edge (add_dependencies, a custom command's or target's DEPENDS
and MAIN_DEPENDENCY, a source's OBJECT_DEPENDS) keeps the floors' order too:
it brings a file made or a program run rather than code built in, so the
test-or-tool rule does not apply to it. A target is declared in the folder
of its files; no build file names another folder's tests/ (what folders
share lives in testing/). The targets of the top CMakeLists.txt and cmake/
belong to the folder of their files. Only the source folder variables
(${CMAKE_SOURCE_DIR} and the like), the file's own plain set()s and the
items of a foreach() over such values are resolved, and relative paths: a
link or dependency name declared nowhere in the tree, generator expressions
and other variables are not checked (NOT_READ; the closing lines say what
was read and what was not).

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
TOOL_PARTS = {"tools", "demo", "samples"}
TOOL_FOLDERS = {"tools", "bench", "fuzz", "tests"}
# The part of a folder that is its own test programs', never another's.
PRIVATE_TESTS = "tests"

SOURCE_SUFFIXES = (".h", ".hh", ".hpp", ".hxx", ".h++", ".inl", ".ipp", ".tcc",
                   ".c", ".cc", ".cpp", ".cxx", ".c++", ".rc", ".in")
# Not sources: the build trees (generated files, unpacked dependencies).
SKIPPED_TOP = {"build"}

INCLUDE = re.compile(r'^\s*#\s*(?:include|include_next|import)\s*(?:"([^"]+)"|<([^>]+)>)')


def is_source(name):
    return name.lower().endswith(SOURCE_SUFFIXES)


def suffix_of(path):
    name = path.rsplit("/", 1)[-1].lower()
    return next(suffix for suffix in sorted(SOURCE_SUFFIXES, key=len, reverse=True) if name.endswith(suffix))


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
    files = list(tree_files(root, is_source))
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
                    # <wrl/client.h> is no client.h of the tree; <panels/X.h>
                    # and "../panels/X.h" through an include folder are panels/'s.
                    tail = re.sub(r"^(\.\./)+", "", os.path.normpath(name).replace(os.sep, "/"))
                    found = [f for f in found if ("/" + f).endswith("/" + tail)]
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
    return faults, files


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
        self.commands = self.unroll(self.commands)

    def unroll(self, commands):
        """A foreach() over a list it can resolve runs its body once an item."""
        out, i = [], 0
        while i < len(commands):
            name, args, line = commands[i]
            if name != "foreach":
                out.append(commands[i])
                i += 1
                continue
            depth, j = 1, i + 1
            while j < len(commands) and depth:
                depth += {"foreach": 1, "endforeach": -1}.get(commands[j][0], 0)
                j += 1
            body = commands[i + 1:j - 1 if depth == 0 else j]
            items = self.loop_items([a for a, _ in args])
            if items is None:
                out += self.unroll(body)
            else:
                var = "${%s}" % args[0][0]
                for item in items:
                    out += self.unroll([(n, [(a.replace(var, item), at) for a, at in b], ln) for n, b, ln in body])
            i = j
        return out

    def loop_items(self, words):
        if len(words) < 2 or words[1] == "RANGE" or words[1:3] == ["IN", "ZIP_LISTS"]:
            return None
        items, lists = [], False
        for word in words[1:]:
            if word in ("IN", "ITEMS", "LISTS"):
                lists = lists or word == "LISTS"
                continue
            items += self.expand("${%s}" % word if lists else word).split(";")
        items = [item for item in items if item]
        return None if any("$" in item for item in items) else items

    def items(self, args):
        """(item, line) for each list item of the arguments, expanded."""
        return [(item, at) for word, at in args for item in self.expand(word).split(";") if item]

    def flag_includes(self, args):
        """The folders -I, -isystem, -iquote or -idirafter name in compile options."""
        found, pending = [], False
        for item, at in self.items(args):
            if pending:
                found += [(p, at) for p in self.paths(item)]
                pending = False
                continue
            match = INCLUDE_FLAG.match(item)
            if match and match.group(2):
                found += [(p, at) for p in self.paths(match.group(2))]
            elif match:
                pending = True
        return found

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
        self.sources, self.includes, self.links, self.depends = [], [], [], []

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
INCLUDE_FLAG = re.compile(r"^(-I|-isystem|-iquote|-idirafter|/I)(.*)$")
USES = {"target_include_directories": "includes", "target_sources": "sources",
        "target_precompile_headers": "sources", "target_link_libraries": "links",
        "target_compile_options": "flags", "add_dependencies": "depends"}
# The properties that carry a use, by what they carry.
PROPERTIES = {
    "INCLUDE_DIRECTORIES": "includes", "INTERFACE_INCLUDE_DIRECTORIES": "includes",
    "INTERFACE_SYSTEM_INCLUDE_DIRECTORIES": "includes",
    "COMPILE_OPTIONS": "flags", "INTERFACE_COMPILE_OPTIONS": "flags", "COMPILE_FLAGS": "flags",
    "SOURCES": "sources", "INTERFACE_SOURCES": "sources",
    "LINK_LIBRARIES": "links", "INTERFACE_LINK_LIBRARIES": "links",
    "MANUALLY_ADDED_DEPENDENCIES": "depends", "OBJECT_DEPENDS": "depends",
}
# The arguments of add_custom_command and add_custom_target that end a DEPENDS list.
CUSTOM_KEYWORDS = {"OUTPUT", "COMMAND", "ARGS", "MAIN_DEPENDENCY", "DEPENDS", "BYPRODUCTS", "IMPLICIT_DEPENDS",
                   "WORKING_DIRECTORY", "COMMENT", "DEPFILE", "JOB_POOL", "JOB_SERVER_AWARE", "VERBATIM", "APPEND",
                   "USES_TERMINAL", "COMMAND_EXPAND_LISTS", "DEPENDS_EXPLICIT_ONLY", "CODEGEN", "SOURCES", "TARGET",
                   "PRE_BUILD", "PRE_LINK", "POST_BUILD", "ALL"}
# What the closing line names as read.
FORMS = ("add_library", "add_executable", "nuv_add_*(SOURCES LIBS)", "target_sources", "target_precompile_headers",
         "target_include_directories", "include_directories", "target_compile_options and add_compile_options (-I)",
         "target_link_libraries", "link_libraries", "add_dependencies",
         "add_custom_command and add_custom_target (DEPENDS, MAIN_DEPENDENCY)",
         "set_property, set_target_properties, set_directory_properties and set_source_files_properties "
         "(include folders, compile options, sources, links, dependencies)")
NOT_READ = ("generator expressions; variables other than the source folders', a file's own plain set()s and "
            "the items of a foreach() it resolves (the cache, function arguments, other files' variables); "
            "calls whose target is such a variable; names declared nowhere in the tree; #include of a macro; "
            "the paths that scripts, resource statements and add_test commands open (but for another folder's tests/)")


class Build:
    """What the CMake files of the tree say, use by use: (item, file, line)."""

    def __init__(self):
        self.targets = {}
        self.directory_includes, self.directory_links, self.edges, self.named = [], [], [], []
        self.files = 0

    def target(self, name):
        return self.targets.setdefault(name, Target(name))

    def add(self, owner, kind, cm, args):
        """One use of a kind (includes, flags, sources, links, depends) by the
        target OWNER, or by the CMake file's directory when OWNER is None."""
        args = [(w, at) for w, at in args if not KEYWORD.match(w) and w not in ("debug", "optimized", "general")]
        if kind == "flags":
            entries, kind = cm.flag_includes(args), "includes"
        elif kind in ("includes", "sources"):
            entries = [(p, at) for w, at in args for p in cm.paths(w)]
        else:
            entries = [(item, at) for item, at in cm.items(args) if "$" not in item]
        if owner is None:
            lists = {"includes": self.directory_includes, "links": self.directory_links}
            if kind in lists:
                lists[kind].extend((p, cm, at) for p, at in entries)
            elif kind == "depends":
                self.edges.extend((p, cm, at) for p, at in entries)
        else:
            getattr(self.target(owner), kind).extend((p, cm, at) for p, at in entries)

    def property(self, owners, cm, name, values):
        """A property set on targets (OWNERS), or on a directory or its sources (None)."""
        if name in PROPERTIES:
            for owner in owners:
                self.add(owner, PROPERTIES[name], cm, values)

    def read(self, cm):
        self.files += 1
        for command, args, line in cm.commands:
            self.named += [(p, cm, at) for word, at in args for p in cm.paths(word)]
            words = [w for w, _ in args]
            # add_library/add_executable, and the house's wrappers of them:
            # nuv_add_gtest(NAME SOURCES ... LIBS ...).
            wrapper = command.startswith("nuv_add_") and "SOURCES" in words
            owner = args[0][0] if args and "$" not in args[0][0] else None
            if command == "include_directories":
                self.add(None, "includes", cm, args)
            elif command == "add_compile_options":
                self.add(None, "flags", cm, args)
            elif command == "link_libraries":
                self.add(None, "links", cm, args)
            elif owner and (wrapper or command in ("add_library", "add_executable", "add_custom_target")):
                t = self.target(owner)
                if not t.declared:
                    t.declared, t.line = cm, line
                if command == "add_custom_target":
                    self.custom(owner, cm, args[1:])
                    continue
                keyword, sources, libs = None if wrapper else "SOURCES", [], []
                for word, at in args[1:]:
                    if KEYWORD.match(word):
                        keyword = word if wrapper else keyword
                    elif keyword == "SOURCES":
                        sources.append((word, at))
                    elif keyword == "LIBS":
                        libs.append((word, at))
                self.add(owner, "sources", cm, sources)
                self.add(owner, "links", cm, libs)
            elif owner and command in USES:
                self.add(owner, USES[command], cm, args[1:])
            elif command == "add_custom_command":
                self.custom(None, cm, args)
            elif command == "set_property" and words:
                scope, i = words[0], 1
                while i < len(words) and words[i] not in ("APPEND", "APPEND_STRING", "PROPERTY"):
                    i += 1
                owners = [w for w in words[1:i] if "$" not in w] if scope == "TARGET" else [None]
                rest = [(w, at) for w, at in args[i:] if w not in ("APPEND", "APPEND_STRING", "PROPERTY")]
                if scope in ("TARGET", "DIRECTORY", "SOURCE") and rest:
                    self.property(owners, cm, rest[0][0], rest[1:])
            elif command in ("set_target_properties", "set_source_files_properties", "set_directory_properties"):
                at = words.index("PROPERTIES") if "PROPERTIES" in words else len(words)
                owners = [w for w in words[:at] if "$" not in w] if command == "set_target_properties" else [None]
                pairs = args[at + 1:]
                for k in range(0, len(pairs) - 1, 2):
                    self.property(owners, cm, pairs[k][0], [pairs[k + 1]])

    def custom(self, owner, cm, args):
        """The DEPENDS and MAIN_DEPENDENCY of a custom command or target: files
        and targets it is built after."""
        keyword, depends = None, []
        for word, at in args:
            if word in CUSTOM_KEYWORDS:
                keyword = word
            elif keyword in ("DEPENDS", "MAIN_DEPENDENCY"):
                depends.append((word, at))
        self.add(owner, "depends", cm, depends)


def read_cmake(root):
    build = Build()
    for path in tree_files(root, lambda name: name == "CMakeLists.txt" or name.endswith(".cmake")):
        build.read(CMakeFile(root, path))
    return build


def check_cmake(root, floors):
    build = read_cmake(root)
    targets = build.targets
    faults = {}

    def fault(cm, line, path, what, why):
        # One fault a place: a path that both runs up and into tests/ is told once.
        faults.setdefault((cm.path, line, path), "%s:%d: %s: %s" % (cm.path, line, what, why))

    def dependency(folder, item, cm, line, by):
        """A build-order edge from FOLDER to a file or a target of the tree.
        What it brings is a file made or a program run, not code built in:
        only the floors' order holds, not the test-or-tool rule. A name
        is a target's before it is a file's, as CMake reads DEPENDS."""
        linked = targets.get(item)
        to = linked.folder() if linked else None
        if to is not None:
            why = direction_fault(floors, folder, to, "depends on")
            if why:
                fault(cm, line, item, "%s depends on %s (%s/)" % (by, item, to), why)
            return
        found = cm.paths(item)
        if found:
            why = direction_fault(floors, folder, top_folder(found[0]), "depends on")
            if why:
                fault(cm, line, found[0], "%s depends on %s" % (by, found[0]), why)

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
        for item, cm, line in t.depends:
            dependency(folder, item, cm, line, t.name)
        declared = t.declared
        if declared and declared.folder in floors and t.files():
            if all(top_folder(p) != declared.folder for p in t.files()):
                fault(declared, t.line, t.name, "target %s" % t.name, "declared in %s/, its files are %s/'s" % (
                    declared.folder, top_folder(t.files()[0])))

    # include_directories() and the like: every target of the CMake file's directory.
    for path, cm, line in build.directory_includes:
        if cm.folder in floors:
            why = direction_fault(floors, cm.folder, top_folder(path))
            if not why and is_test_or_tool(path) and not is_test_or_tool(cm.path):
                why = "%s/ library targets use a test or tool part of %s/" % (cm.folder, top_folder(path))
            if why:
                fault(cm, line, path, "include folder %s" % path, why)
    # link_libraries(): every target of the directory links them.
    for name, cm, line in build.directory_links:
        linked = targets.get(name)
        to = linked.folder() if linked else None
        if cm.folder in floors and to is not None:
            why = direction_fault(floors, cm.folder, to)
            if not why and linked.is_test_or_tool() and not is_test_or_tool(cm.path):
                why = "%s/ library targets link the test or tool target %s" % (cm.folder, name)
            if why:
                fault(cm, line, name, "%s/ links %s (%s/)" % (cm.folder, name, to), why)
    # A custom command's DEPENDS, a source's OBJECT_DEPENDS.
    for item, cm, line in build.edges:
        if cm.folder in floors:
            dependency(cm.folder, item, cm, line, "a build step of %s/" % cm.folder)

    # Any path a build file names, targets or not: another folder's tests/.
    for path, cm, line in build.named:
        parts = path.split("/")
        if cm.folder in floors and parts[0] != cm.folder and PRIVATE_TESTS in parts[1:]:
            fault(cm, line, path, "names %s" % path, "%s/ reaches into %s/%s/, which only %s/'s own tests use" % (
                cm.folder, parts[0], PRIVATE_TESTS, parts[0]))
    return [faults[key] for key in sorted(faults)], build


def read_and_check(root):
    """The faults, and what was read: the source files and the build."""
    floors = floor_of()
    include_faults, sources = check_includes(root, floors)
    cmake_faults, build = check_cmake(root, floors)
    return include_faults + cmake_faults, sources, build


def check(root):
    return read_and_check(root)[0]


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    faults, sources, build = read_and_check(root)
    for fault in faults:
        print(fault)
    if faults:
        print("layering: %d use(s) break the folder order" % len(faults))
        return 1
    counts = {}
    for path in sources:
        counts[suffix_of(path)] = counts.get(suffix_of(path), 0) + 1
    by_suffix = ", ".join("%d %s" % (n, suffix) for suffix, n in sorted(counts.items(), key=lambda c: (-c[1], c[0])))
    order = " < ".join(" ".join(names) if len(names) == 1 else "(%s)" % " ".join(names) for names in FLOORS)
    print("layering: not checked: %s" % NOT_READ)
    print("layering: the #include lines of %d source files (%s; of the suffixes %s) and, in %d build files "
          "(CMakeLists.txt, *.cmake), %s keep the order %s" % (
              len(sources), by_suffix, " ".join(SOURCE_SUFFIXES), build.files, "; ".join(FORMS), order))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
