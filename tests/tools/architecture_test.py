#!/usr/bin/env python3
"""The code map (docs/ARCHITECTURE.md) held against the tree:

  architecture_test.py MAP SOURCE_DIR

Every name that the map gives in backticks is in the tree:
  - a path (one with a "/" or a file's ending: `posix/painter.cpp`, `page/`,
    `messages.h`) is a file or a folder, found from the top, from src/, from
    src/platform/ or from the folders its table row names; a bare file name
    found nowhere so is the one file of the tree with that name;
  - a name (`putScreenChar`, `Platform::waitKey`, `display().changes()`) is
    a word of a file of the tree, each of its parts.
A text with a blank in it is a piece of code or a command, and is left alone.

The map names every file of src/, harness/, tests/support/ and tools/ (a
header or its source file of the same name standing for both) and every
folder of the tree (or a path inside it), so that a new one is placed in
the map when it lands.

Prints what differs and exits with 1 when anything does."""

import os
import re
import sys

ENDINGS = ("h", "cpp", "cjs", "js", "html", "md", "py", "sh", "cmake", "in", "json", "txt", "6")
LISTED_FILES = ("src", "harness", os.path.join("tests", "support"), "tools")
LISTED_FOLDERS = ("src", "harness", "tests", "bench", "fuzz", "packaging", "tools")
SKIPPED = {".git", "node_modules", "__pycache__"}
WORD = re.compile(r"[A-Za-z_]\w*")


def tree(top):
    """The tree's files and folders, relative to the top, without the builds."""
    files, folders = [], []
    for at, names, found in os.walk(top):
        names[:] = sorted(n for n in names if n not in SKIPPED and not (at == top and n == "build"))
        relative = os.path.relpath(at, top)
        if relative != ".":
            folders.append(relative)
        files.extend(os.path.normpath(os.path.join(relative, f)) for f in found)
    return files, folders


def is_path(text):
    return "/" in text or re.search(r"\.(%s)$" % "|".join(ENDINGS), text) is not None


def resolve(top, text, row_folders, by_name):
    """The tree's path that `text` names, or None."""
    for base in row_folders + ["", "src", os.path.join("src", "platform")]:
        candidate = os.path.normpath(os.path.join(base, text))
        if os.path.exists(os.path.join(top, candidate)):
            return candidate
    if "/" not in text and len(by_name.get(text, [])) == 1:
        return by_name[text][0]
    return None


def spans(text):
    """The texts in backticks of the map, each with the folders that its table
    row names in its first cell."""
    for line in text.splitlines():
        row_folders = []
        if line.startswith("|"):
            first = line.strip("|").split("|")[0]
            row_folders = [t.rstrip("/") for t in re.findall(r"`([^`]+)`", first) if "/" in t]
        for found in re.findall(r"`([^`]+)`", line):
            yield found, row_folders


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    map_path, top = argv[1], argv[2]
    with open(map_path, encoding="utf-8") as f:
        text = f.read()
    files, folders = tree(top)
    by_name = {}
    for path in files:
        by_name.setdefault(os.path.basename(path), []).append(path)
    words = set()
    for path in files:
        if path.startswith("docs" + os.sep) or path.endswith((".png", ".svg")):
            continue
        try:
            with open(os.path.join(top, path), encoding="utf-8", errors="replace") as f:
                words.update(WORD.findall(f.read()))
        except OSError:
            pass

    problems = []
    named = set()
    for span, row_folders in spans(text):
        if re.search(r"\s", span):
            continue
        if is_path(span) and "(" not in span:
            path = resolve(top, span.rstrip("/"), row_folders, by_name)
            if path is None:
                problems.append(f"the map names `{span}`, which is no file or folder of the tree")
            else:
                named.add(path)
            continue
        for part in WORD.findall(span):
            if part not in words:
                problems.append(f"the map names `{span}`, whose `{part}` is in no file of the tree")

    def stem(path):
        return re.sub(r"\.(h|cpp)$", "", path)

    named_stems = {stem(p) for p in named}
    for path in files:
        if path.startswith(LISTED_FILES) and os.path.basename(path) != "CMakeLists.txt":
            if stem(path) not in named_stems:
                problems.append(f"the map does not name {path}: say in its folder's row what it is")
    for folder in folders:
        inside = any(p.startswith(folder + os.sep) for p in named)
        if folder.split(os.sep)[0] in LISTED_FOLDERS and folder not in named and not inside:
            problems.append(f"the map does not name the folder {folder}/")

    for problem in problems:
        print("FAIL:", problem)
    if problems:
        return 1
    print(f"the map's {len(named)} paths and its names are the tree's, and it names every file")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
