#!/usr/bin/env python3
"""Checks that a built tree runs down the layers, never up: what every object was compiled from,
and what every library needs at link time.

Each source folder belongs to one layer (the table below, drawn in docs/DEVELOPING.md, "Layout").
The check reads the compiler's own dependency lists of a Ninja build (`ninja -t deps`): every file
the compiler opened for an object, found as the compiler found it, whatever the include line's
spelling (a path through an include folder, a macro). The GUI library's window modules and the X11
headers count as the toolkit's layer. It fails, one line each:
  - on a file of ours that includes a file of a higher layer, naming the file, the line and the
    header;
  - on an object of layer N that depends on a file above N where no such include line can be
    pointed at, naming its source and the header;
  - on a compiled file of ours that lies in no layer of the table;
  - on an object that needs a symbol which only objects of a higher layer define (a library that
    cannot link without one above it), naming the source that needs it, the symbol and where it
    is defined (`nm`).

Usage: tools/check-layers.py BUILD          (a Ninja build tree, after its build)
       tools/check-layers.py --self-test [--cxx COMPILER]
                                            (the check on a small tree with known faults, compiled
                                             with the real compiler)
"""

import os
import re
import subprocess
import sys
import tempfile

# Longest matching folder prefix wins.
LAYERS = {
    "engine/": 0,
    "platform/paths/": 0,
    "platform/vst/": 0,
    "platform/au/": 0,
    "platform/threads/": 0,
    "core/": 1,
    "variants/": 1,
    "presets/": 2,
    "controlmap/": 2,
    "plugin/": 3,
    # The shared object's entry points, compiled into it only: where the plug-in core meets its
    # editor and the GUI library.
    "plugin/KleoVarnVMain.cpp": 6,
    "platform/vstgui/": 4,
    "gui/": 4,
    "widgets/": 4,
    "resources/": 4,
    "editor/": 5,
    "soundmap/": 5,
    "aubridge/": 6,
    "tools/": 6,
    "bench/": 6,
    "tests/": 6,
    "fuzz/": 6,
}

LAYER_NAMES = {
    0: "engine, ABIs, paths",
    1: "GUI-free core",
    2: "storage and MIDI mapping",
    3: "plug-in core and sound-map model",
    4: "toolkit and GUI library",
    5: "editor and sound-map windows",
    6: "hosts, tools, tests",
}

# Headers from outside the tree that open windows: the GUI library's window modules and X11. Below
# the toolkit only the library's other modules (files, XML, threads, messages, drawing into
# images) may be used.
WINDOW_LAYER = 4
WINDOW_FOLDERS = {"juce_gui_basics", "juce_gui_extra", "juce_opengl", "X11"}

DIRECTIVE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>|([A-Za-z_]\w*))')
DEFINE = re.compile(r'^\s*#\s*define\s+([A-Za-z_]\w*)\s+(?:"([^"]+)"|<([^>]+)>)')


def layer_of(rel):
    best = None
    for prefix, layer in LAYERS.items():
        if rel.startswith(prefix) and (best is None or len(prefix) > len(best[0])):
            best = (prefix, layer)
    return None if best is None else best[1]


def describe(layer, path=None):
    if path is not None and layer == WINDOW_LAYER and WINDOW_FOLDERS.intersection(path.split(os.sep)):
        return f"layer {layer} (a window header)"
    return f"layer {layer} ({LAYER_NAMES[layer]})"


def is_below(path, folder):
    return path == folder or path.startswith(folder + os.sep)


class Tree:
    """Where the files of one build lie: the sources, the build's generated files, the rest."""

    def __init__(self, root, build):
        self.root = os.path.normpath(root)
        self.build = os.path.normpath(build)
        self.places = {}

    def place(self, path):
        """Answers (name to show, layer or None, whether it is one of our sources)."""
        if path not in self.places:
            self.places[path] = self._place(path)
        return self.places[path]

    def _place(self, path):
        if is_below(path, self.build):
            # Generated at build time, in the build's mirror of the source folders.
            return os.path.relpath(path, self.root), layer_of(os.path.relpath(path, self.build)), False
        if is_below(path, self.root):
            rel = os.path.relpath(path, self.root)
            return rel, layer_of(rel), True
        if WINDOW_FOLDERS.intersection(path.split(os.sep)):
            return path, WINDOW_LAYER, False
        return path, None, False


def cmake_cache(build):
    values = {}
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8", errors="replace") as cache:
        for line in cache:
            m = re.match(r"^([A-Za-z_][\w-]*):[A-Z]+=(.*)$", line.rstrip("\n"))
            if m:
                values[m.group(1)] = m.group(2)
    return values


def dependency_lists(build, ninja):
    """Answers [(object, [file, ...])] from the build's log of the compiler's dependency lists; the
    first file of each is the source compiled."""
    text = subprocess.run([ninja, "-C", build, "-t", "deps"], check=True, capture_output=True,
                          text=True).stdout
    objects = []
    for line in text.splitlines():
        if not line.strip():
            continue
        if not line[0].isspace():
            objects.append((line.split(": #deps", 1)[0], []))
        elif objects:
            objects[-1][1].append(os.path.normpath(os.path.join(build, line.strip())))
    return objects


class Directives:
    """The include lines of each file, read once: (line, name, spelling), a macro's name resolved
    through a #define of the same file."""

    def __init__(self):
        self.cache = {}

    def of(self, path):
        if path not in self.cache:
            self.cache[path] = self._read(path)
        return self.cache[path]

    @staticmethod
    def _read(path):
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                lines = f.read().splitlines()
        except OSError:
            return []
        defines = {}
        for line in lines:
            m = DEFINE.match(line)
            if m:
                defines[m.group(1)] = m.group(2) or m.group(3)
        found = []
        for number, line in enumerate(lines, 1):
            m = DIRECTIVE.match(line)
            if not m:
                continue
            if m.group(3):
                name = defines.get(m.group(3))
                spelled = f"{m.group(3)} (\"{name}\")"
            else:
                name = m.group(1) or m.group(2)
                spelled = f"\"{name}\""
            if name:
                found.append((number, name, spelled))
        return found


def resolve(including, name, depends, by_name):
    """The files among an object's dependencies that an include line may have opened: the one
    beside the including file, else those whose path ends with the name."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), name))
    if beside in depends:
        return [beside]
    parts = [p for p in os.path.normpath(name).split(os.sep) if p not in ("..", ".")]
    tail = os.sep + os.sep.join(parts)
    return [d for d in by_name.get(os.path.basename(name), []) if d.endswith(tail)]


def check_includes(tree, objects):
    """Answers the include faults of the objects, and the number of objects checked."""
    directives = Directives()
    faults = {}
    checked = 0
    for obj, depends in objects:
        if not depends:
            continue
        for f in depends:
            shown, layer, ours = tree.place(f)
            if layer is None and ours:
                faults[(shown, 0)] = f"{shown}: in no layer of the table (tools/check-layers.py, docs/DEVELOPING.md)"
        source, own, _ = tree.place(depends[0])
        if own is None:
            continue

        checked += 1
        depset = set(depends)
        by_name = {}
        for d in depends:
            by_name.setdefault(os.path.basename(d), []).append(d)

        pointed = False
        for f in depends:
            shown, layer, _ = tree.place(f)
            if layer is None:
                continue
            for number, name, spelled in directives.of(f):
                targets = [t for t in resolve(f, name, depset, by_name) if tree.place(t)[1] is not None]
                if not targets:
                    continue
                target = min(targets, key=lambda t: tree.place(t)[1])
                target_shown, target_layer, _ = tree.place(target)
                if target_layer > layer:
                    faults[(shown, number)] = (f"{shown}:{number}: {describe(layer)} includes {spelled} of "
                                               f"{describe(target_layer, target)} ({target_shown})")
                    if layer <= own:
                        pointed = True

        above = [d for d in depends if tree.place(d)[1] is not None and tree.place(d)[1] > own]
        if above and not pointed:
            header, layer, _ = tree.place(above[0])
            faults.setdefault((source, 0), f"{source}: {describe(own)} depends on {header} of {describe(layer, above[0])} "
                                           f"through an include line the check cannot point at")
    return [faults[k] for k in sorted(faults)], checked


def symbols(nm, files):
    """Answers {object: [(symbol, defined)]} of the objects' external symbols."""
    table = {f: [] for f in files}
    files = sorted(files)
    for i in range(0, len(files), 200):
        out = subprocess.run([nm, "-g", "-P", "-A"] + files[i:i + 200], check=True, capture_output=True,
                             text=True).stdout
        for line in out.splitlines():
            m = re.match(r"^(.*): (\S+) (\S)", line)
            if not m or m.group(1) not in table:
                continue
            if m.group(3) in "wv":
                continue  # weak and undefined: needs no definition
            table[m.group(1)].append((m.group(2), m.group(3) != "U"))
    return table


def demangle(names):
    try:
        out = subprocess.run(["c++filt"], input="\n".join(names), check=True, capture_output=True,
                             text=True).stdout.splitlines()
        if len(out) == len(names):
            return dict(zip(names, out))
    except (OSError, subprocess.CalledProcessError):
        pass
    return {n: n for n in names}


def check_symbols(tree, objects, nm):
    """Answers the link-time faults of the build's objects, and the number of objects read: an
    object of layer N needs a symbol that no object of layer N or below, nor one that is not ours
    (the GUI library's modules without windows), defines, and one of a higher layer does. Hosts,
    tools and tests (the top layer) may define what the runtime defines (operator new, to count
    allocations): they are not read."""
    top = max(LAYER_NAMES)
    placed = {}  # object -> (source shown, layer or None)
    for obj, depends in objects:
        path = os.path.normpath(os.path.join(tree.build, obj))
        if not depends or not os.path.isfile(path):
            continue
        shown, layer, _ = tree.place(depends[0])
        if layer is None and not is_below(depends[0], tree.root) and not is_below(depends[0], tree.build):
            placed[path] = (shown, None)
        elif layer is not None and layer < top:
            placed[path] = (shown, layer)
    table = symbols(nm, placed)

    lowest = {}    # symbol -> lowest layer defining it (-1: not ours)
    definers = {}  # (symbol, layer) -> sources
    for path, entries in table.items():
        shown, layer = placed[path]
        layer = -1 if layer is None else layer
        for sym, defined in entries:
            if defined:
                lowest[sym] = min(layer, lowest.get(sym, layer))
                definers.setdefault((sym, layer), set()).add(shown)

    found = {}
    for path, entries in table.items():
        shown, own = placed[path]
        if own is None:
            continue
        for sym, defined in entries:
            if not defined and lowest.get(sym, -1) > own:
                found[(shown, sym)] = (own, lowest[sym])

    names = demangle(sorted({sym for _, sym in found}))
    faults = []
    for (source, sym), (own, layer) in sorted(found.items()):
        faults.append(f"{source}: {describe(own)} needs {names[sym]}, which only "
                      f"{', '.join(sorted(definers[(sym, layer)]))} of {describe(layer)} defines")
    return faults, len(table)


def check(build):
    """Answers (faults, what was checked) of the Ninja build tree at build."""
    build = os.path.abspath(build)
    if not os.path.isfile(os.path.join(build, "build.ninja")):
        return [f"{build}: not a Ninja build tree"], ""
    cache = cmake_cache(build)
    tree = Tree(cache.get("CMAKE_HOME_DIRECTORY", os.path.dirname(os.path.dirname(build))), build)
    objects = dependency_lists(build, cache.get("CMAKE_MAKE_PROGRAM") or "ninja")
    faults, checked = check_includes(tree, objects)
    if checked == 0:
        return [f"{build}: no dependency lists of our sources; build the tree first"], ""
    link_faults, read = check_symbols(tree, objects, cache.get("CMAKE_NM") or "nm")
    return faults + link_faults, f"{checked} objects' dependencies, {read} objects' symbols"


# ---- self-test ----------------------------------------------------------------------------------

# A small tree in the real folders' names, with one fault of each kind the check is for, among
# includes and links that are allowed (down, sideways, a header of the same name beside the file, a
# header generated into the build, a library that needs one below it).
SELF_TEST_TREE = {
    "CMakeLists.txt": """
cmake_minimum_required(VERSION 3.16)
project(layers_self_test CXX)
add_library(kleo_engine STATIC engine/Voice.cpp)
target_include_directories(kleo_engine PUBLIC engine platform/threads)
add_library(kleo_core STATIC core/Record.cpp core/Windowed.cpp)
target_include_directories(kleo_core PUBLIC core platform/paths ${WINDOW_MODULES})
add_library(kleo_presets STATIC presets/Store.cpp)
target_include_directories(kleo_presets PUBLIC presets)
target_link_libraries(kleo_presets PUBLIC kleo_core)
add_library(kleo_plugin_base STATIC plugin/Core.cpp plugin/Start.cpp)
target_include_directories(kleo_plugin_base PUBLIC plugin plugin/interface)
target_link_libraries(kleo_plugin_base PUBLIC kleo_presets kleo_engine)
add_library(kleo_gui STATIC gui/Window.cpp)
target_include_directories(kleo_gui PUBLIC gui ${WINDOW_MODULES})
target_link_libraries(kleo_gui PUBLIC kleo_plugin_base)
configure_file(editor/Generated.h.in editor/Generated.h)
add_library(kleo_editor STATIC editor/Edit.cpp)
target_include_directories(kleo_editor PUBLIC editor ${CMAKE_CURRENT_BINARY_DIR}/editor)
target_link_libraries(kleo_editor PUBLIC kleo_gui)
add_library(kleo_entry STATIC plugin/KleoVarnVMain.cpp)
target_link_libraries(kleo_entry PUBLIC kleo_editor)
add_library(kleo_loose STATIC misc/Loose.cpp)
""",
    "engine/Voice.h": "int voices();\n",
    "engine/Voice.cpp": '#include "Voice.h"\n#include "ThreadContract.h"\nint voices() { return 32; }\n',
    "platform/threads/ThreadContract.h": "",
    "platform/paths/Paths.h": "",
    "core/Record.h": '#include "Paths.h"\n',
    "core/Record.cpp": '#include "Record.h"\n',
    # A quoted path into the GUI library's window module, and X11.
    "core/Windowed.cpp": '#include "juce_gui_basics/juce_gui_basics.h"\n#include <X11/Xlib.h>\n',
    "presets/Names.h": "",
    "presets/Store.h": '#include "Record.h"\n',
    # An include through a macro.
    "presets/Store.cpp": ('#include "Store.h"\n#include "Names.h"\n'
                          '#define KLEO_DIALOGS "../editor/Dialogs.h"\n#include KLEO_DIALOGS\n'),
    "plugin/interface/IEdit.h": "",
    "plugin/Core.h": '#include "Store.h"\n#include "Voice.h"\nint coreCount();\nvoid guiStart();\n',
    # A path relative to an include folder (plugin/interface), not to the file.
    "plugin/Core.cpp": ('#include "Core.h"\n#include "IEdit.h"\n'
                        '#include "../../editor/PageChangedListener.h"\nint coreCount() { return 1; }\n'),
    # A link to the GUI library's start, defined above.
    "plugin/Start.cpp": '#include "Core.h"\nint started() { guiStart(); return coreCount(); }\n',
    "gui/Names.h": "",
    "gui/Window.h": '#include "Core.h"\n#include "Names.h"\n',
    "gui/Window.cpp": ('#include "Window.h"\n#include <juce_gui_basics/juce_gui_basics.h>\n#include <X11/Xlib.h>\n'
                       'void guiStart() { coreCount(); }\n'),
    "editor/Dialogs.h": "",
    "editor/PageChangedListener.h": "",
    "editor/Generated.h.in": "",
    "editor/Edit.cpp": '#include "Window.h"\n#include "IEdit.h"\n#include "Generated.h"\nvoid edit() { guiStart(); }\n',
    "plugin/KleoVarnVMain.cpp": '#include "Core.h"\n#include "Dialogs.h"\n',
    # A folder in no layer.
    "misc/Loose.h": "",
    "misc/Loose.cpp": '#include "Loose.h"\n',
}

# The GUI library's window module as the tree's compiler finds it, outside the tree.
SELF_TEST_WINDOW_MODULES = {"juce_gui_basics/juce_gui_basics.h": "struct Component {};\n"}

SELF_TEST_EXPECTED = [
    "core/Windowed.cpp:1:",
    "core/Windowed.cpp:2:",
    "misc/Loose.cpp:",
    "misc/Loose.h:",
    "plugin/Core.cpp:3:",
    "presets/Store.cpp:4:",
    "plugin/Start.cpp:",
]


def self_test(cxx):
    with tempfile.TemporaryDirectory() as scratch:
        root = os.path.join(scratch, "tree")
        modules = os.path.join(scratch, "modules")
        build = os.path.join(scratch, "build")
        for base, files in ((root, SELF_TEST_TREE), (modules, SELF_TEST_WINDOW_MODULES)):
            for rel, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(base, rel)), exist_ok=True)
                with open(os.path.join(base, rel), "w", encoding="utf-8") as f:
                    f.write(text)
        configure = ["cmake", "-S", root, "-B", build, "-G", "Ninja", f"-DWINDOW_MODULES={modules}"]
        if cxx:
            configure.append(f"-DCMAKE_CXX_COMPILER={cxx}")
        for command in (configure, ["cmake", "--build", build]):
            run = subprocess.run(command, capture_output=True, text=True,
                                 env={k: v for k, v in os.environ.items() if k not in ("CXX", "CC")} if cxx else None)
            if run.returncode != 0:
                print("check-layers self-test: could not build the small tree:", " ".join(command))
                print(run.stdout[-3000:], run.stderr[-3000:])
                return 1
        faults, _ = check(build)
    found = [f.split(" ", 1)[0] for f in faults]
    if found != SELF_TEST_EXPECTED:
        print("check-layers self-test: expected faults at", SELF_TEST_EXPECTED, "found:")
        for f in faults:
            print("  " + f)
        return 1
    for f in faults:
        print("  " + f)
    print("check-layers self-test: the planted includes, the file in no layer and the link to the GUI "
          "library are found, nothing else")
    return 0


def main():
    args = sys.argv[1:]
    if args[:1] == ["--self-test"]:
        cxx = args[2] if len(args) == 3 and args[1] == "--cxx" else None
        return self_test(cxx)
    if len(args) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    faults, checked = check(args[0])
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-layers: {len(faults)} fault(s); see the layer table in docs/DEVELOPING.md", file=sys.stderr)
        return 1
    print(f"check-layers: {checked}, every dependency runs down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
