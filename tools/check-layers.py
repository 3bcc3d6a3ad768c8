#!/usr/bin/env python3
"""Checks that every #include "..." of the sources runs down the layers, never up.

Each source folder belongs to one layer (the table below, drawn in the README's layout section);
a file may include headers of its own layer and of the layers below it. An include is resolved
by its name: a path relative to the including file's folder first, then every header of that name
in the tree (the include paths make the folders' headers visible by their plain names). The
check fails on an include whose header lies in a higher layer only, naming the file and line. It
fails too when a folder below the toolkit includes the GUI library's window modules.

Usage: tools/check-layers.py [source root]   (the repository's root by default)
       tools/check-layers.py --self-test      (the check on a small tree with known faults)
"""

import os
import re
import sys
import tempfile

# Longest matching folder prefix wins.
LAYERS = {
    "engine/": 0,
    "editor/mailbox/": 0,
    "platform/paths/": 0,
    "platform/vst/": 0,
    "platform/au/": 0,
    "core/": 1,
    "variants/": 1,
    "presets/": 2,
    "controlmap/": 2,
    "plugin/": 3,
    # The shared object's entry points, compiled into it only: where the plug-in core meets its editor.
    "plugin/KleoVarnVMain.cpp": 6,
    "soundmap/model/": 3,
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

# The GUI library's modules of windows and components; below the toolkit only its other modules
# (files, XML, threads, messages, drawing into images) may be used.
GUI_MODULES = re.compile(r"#\s*include\s*<(juce_gui_basics|juce_gui_extra)/")
GUI_FREE_BELOW = 4

SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc", ".c", ".mm", ".inc")
SKIP_DIRS = {".git", "build", "third_party", "external"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of(rel):
    best = None
    for prefix, layer in LAYERS.items():
        if rel.startswith(prefix) and (best is None or len(prefix) > len(best[0])):
            best = (prefix, layer)
    return None if best is None else best[1]


def sources(root):
    for folder, dirs, files in os.walk(root):
        rel_folder = os.path.relpath(folder, root)
        dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS and not (rel_folder == "." and d.startswith(".")))
        for name in sorted(files):
            if name.endswith(SOURCE_EXT):
                yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def check(root):
    """Answers the faults of the tree at root, one text each."""
    files = list(sources(root))
    by_name = {}
    for f in files:
        by_name.setdefault(os.path.basename(f), []).append(f)

    faults = []
    for f in files:
        own = layer_of(f)
        if own is None:
            continue
        with open(os.path.join(root, f), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                if own < GUI_FREE_BELOW and GUI_MODULES.search(line):
                    faults.append(f"{f}:{number}: layer {own} ({LAYER_NAMES[own]}) includes a GUI module: "
                                  f"{line.strip()}")
                    continue
                m = INCLUDE.match(line)
                if not m:
                    continue
                name = m.group(1)
                beside = os.path.normpath(os.path.join(os.path.dirname(f), name)).replace(os.sep, "/")
                if beside in by_name.get(os.path.basename(name), []):
                    targets = [beside]
                else:
                    targets = [t for t in by_name.get(os.path.basename(name), []) if t.endswith("/" + name) or t == name]
                layers = [layer_of(t) for t in targets if layer_of(t) is not None]
                if not layers:
                    continue  # generated at build time, or not ours
                if min(layers) > own:
                    where = ", ".join(t for t in targets)
                    faults.append(f"{f}:{number}: layer {own} ({LAYER_NAMES[own]}) includes \"{name}\" "
                                  f"of layer {min(layers)} ({where})")

    return files, faults


def self_test():
    """The check on a small tree: a climbing include, a GUI module below the toolkit, and the
    includes that are allowed (down, sideways, a header of the same name beside the file)."""
    tree = {
        "core/Record.h": '#include "Paths.h"\n',
        "core/Table.cpp": '#include "Record.h"\n\n#include "Window.h"\n',
        "platform/paths/Paths.h": "",
        "presets/Store.cpp": '#include "Record.h"\n#include <juce_gui_basics/juce_gui_basics.h>\n',
        "presets/Names.h": "",
        "gui/Window.h": '#include "Store.h"\n',
        "gui/Names.h": "",
        "editor/Edit.cpp": '#include "Window.h"\n#include "Names.h"\n#include "Generated.h"\n',
        "plugin/Core.cpp": '#include "Names.h"\n',
    }
    expected = ["core/Table.cpp:3:", "presets/Store.cpp:2:"]
    with tempfile.TemporaryDirectory() as root:
        for rel, text in tree.items():
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                f.write(text)
        _, faults = check(root)
    found = [f.split(" ", 1)[0] for f in faults]
    if found != expected:
        print("check-layers self-test: expected faults at", expected, "found", faults)
        return 1
    print("check-layers self-test: the climbing include and the GUI module are found, nothing else")
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    files, faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-layers: {len(faults)} include(s) climb a layer; see the layer table in README.md",
              file=sys.stderr)
        return 1
    print(f"check-layers: {len(files)} files, every include runs down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
