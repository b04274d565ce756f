#!/usr/bin/env python3
"""The README's figures and lists that the tree itself knows, held against it:

  readme_test.py terminals README
      The table of tested terminals has one row for each terminal of
      tests/emulators/terminals.py, whose last column lists the keys that its
      adapter declares it cannot send, each with what it sends instead; the
      terminals said to run again with a configured cursor are those with
      such a variant; the names that tests/emulators/run is said to take
      choose each terminal with its variant.
  readme_test.py packages README TOOLS_CHECK EMULATOR_PACKAGES
      Each Debian package that a build is said to need ("It needs Debian's
      ...") is one that tools/check installs; the Windows build's are the
      very packages that tools/check installs for it.
  readme_test.py count README BUILD_DIR HEADING
      The count of tests that the README's section HEADING gives ("its N
      tests") is the count that ctest lists in BUILD_DIR.

Each prints what differs and exits with 1 when anything does."""

import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "emulators"))


class Problems:
    def __init__(self):
        self.found = []

    def add(self, text):
        self.found.append(text)

    def end(self, passed):
        for text in self.found:
            print("FAIL:", text)
        if self.found:
            return 1
        print(passed)
        return 0


def section(readme, heading):
    """The text under a heading ("## In the Windows console") up to the next
    heading of the same or a higher level, or "" when there is none."""
    level = heading.split(" ")[0]
    lines = readme.splitlines()
    for at, line in enumerate(lines):
        if line.strip() == heading:
            body = []
            for rest in lines[at + 1:]:
                marks = rest.split(" ")[0]
                if marks and set(marks) == {"#"} and len(marks) <= len(level):
                    break
                body.append(rest)
            return "\n".join(body)
    return ""


def table_rows(text):
    """The rows of the first table in the text, as lists of cells, without its
    heading and rule."""
    rows = []
    for line in text.splitlines():
        if line.startswith("|"):
            rows.append([cell.strip() for cell in line.strip().strip("|").split("|")])
        elif rows:
            break
    return rows[2:]


def split_keys(text):
    """ "Alt+letter and Alt+digit, Ctrl+Enter" -> the key names."""
    return {key.strip() for part in text.split(", ") for key in part.split(" and ") if key.strip()}


def sends_instead(cell):
    """A cell of the keys a terminal cannot send ("Ctrl+Home (Home), ...", or
    "none") -> {key: what it sends instead}."""
    if cell == "none":
        return {}
    instead = {}
    for keys, what in re.findall(r"([^()]+?)\s*\(([^()]*)\)(?:,\s*|$)", cell):
        for key in split_keys(keys):
            instead[key] = what
    return instead


def check_terminals(readme_path):
    import runner
    import terminals

    readme = open(readme_path, encoding="utf-8").read()
    problems = Problems()
    tested = section(readme, "### Tested terminals")
    rows = table_rows(tested)
    if not rows:
        problems.add("no table under '### Tested terminals'")
    plain = [t for t in terminals.ALL if not t.configured_cursor]
    configured = [t for t in terminals.ALL if t.configured_cursor]

    matched = set()
    for terminal in plain:
        own = [r for r in rows if r[0] == terminal.name or r[0].startswith(terminal.name + " ")]
        if len(own) != 1:
            problems.add("%d rows of the table for %s" % (len(own), terminal.name))
            continue
        matched.add(own[0][0])
        listed = sends_instead(own[0][-1])
        declared = {}
        for keys, what in terminal.cannot_send.items():
            for key in split_keys(keys):
                declared[key] = what
        if set(listed) != set(declared):
            problems.add("%s: the table says it cannot send %s, its adapter %s" %
                         (terminal.name, sorted(listed), sorted(declared)))
        for key, what in listed.items():
            if key in declared and not declared[key].endswith(what):
                problems.add("%s: %s sends '%s' in the table, '%s' in its adapter" %
                             (terminal.name, key, what, declared[key]))
    for row in rows:
        # A row may stand for a terminal tested on a pseudo-terminal by a pty
        # test instead; the file it names must be there.
        on_pty = re.search(r"`(tests/pty/[^`]+)`", row[0])
        if on_pty:
            if not os.path.isfile(os.path.join(HERE, "..", "..", on_pty.group(1))):
                problems.add("a row names a pty test that is not there: " + on_pty.group(1))
            continue
        if row[0] not in matched:
            problems.add("a row for a terminal that the suite does not run: " + row[0])

    said = re.search(r"whose configuration can set its cursor\s*\(([^)]*)\)", tested)
    bases = {t.name.split(",")[0] for t in configured}
    if not said:
        problems.add("no list of the terminals whose configuration sets their cursor")
    elif split_keys(" ".join(said.group(1).split())) != bases:
        problems.add("the terminals run with a configured cursor are %s, not %s" %
                     (sorted(bases), " ".join(said.group(1).split())))

    run = re.search(r"`tests/emulators/run QUIZ \[TERMINAL…\]`.*?only\s+those named"
                    r"\s*\(([^;]*)\);", readme, re.S)
    if not run:
        problems.add("no list of the names that tests/emulators/run takes")
    else:
        names = re.findall(r"`([^`]+)`", run.group(1))
        chosen = []
        for name in names:
            picked = runner.chosen_terminals([name])
            if not picked or len({t.name.split(",")[0] for t in picked}) != 1:
                problems.add("tests/emulators/run %s chooses %s" % (name, [t.name for t in picked]))
            chosen += picked
        left_out = [t.name for t in terminals.ALL if t not in chosen]
        if left_out:
            problems.add("tests/emulators/run takes no name listed for %s" % left_out)
    return problems.end("the README's tested terminals: %d, as tests/emulators/terminals.py" %
                        len(plain))


def check_script_groups(path):
    """The package arrays that a bash script assigns (packages=(...),
    packages+=(...)), each with the comment above it."""
    groups = []
    comment, words, open_array = "", None, False
    for line in open(path, encoding="utf-8"):
        line = line.split("#", 1)[0] if not line.lstrip().startswith("#") else line
        stripped = line.strip()
        if open_array:
            words += stripped.rstrip(")").split()
            if stripped.endswith(")"):
                groups.append((comment, words))
                open_array, comment = False, ""
            continue
        if stripped.startswith("#"):
            comment += stripped.lstrip("# ") + "\n"
            continue
        found = re.search(r"\bpackages\+?=\(([^)]*)(\))?", stripped)
        if found:
            words = found.group(1).split()
            if found.group(2):
                groups.append((comment, words))
                comment = ""
            else:
                open_array = True
            continue
        if not stripped.startswith("command -v"):
            comment = ""
    return groups


def needed(text):
    """The Debian packages of the sentences "It needs Debian's ..." in a
    section of the README."""
    packages = []
    for sentence in re.findall(r"It needs Debian's (.*?\.)(?:\s|$)", text, re.S):
        packages += [p for p in re.findall(r"`([^`]+)`", sentence)
                     if re.fullmatch(r"[a-z0-9][a-z0-9+.-]+", p)]
    return packages


def check_packages(readme_path, check_path, emulator_packages_path):
    readme = open(readme_path, encoding="utf-8").read()
    problems = Problems()
    groups = check_script_groups(check_path)
    emulators = open(emulator_packages_path, encoding="utf-8").read().split()
    installed = {p for _, words in groups for p in words} | set(emulators)
    counted = 0
    for heading in ("## In a web browser", "## In the Windows console"):
        listed = needed(section(readme, heading))
        counted += len(listed)
        if not listed:
            problems.add("'%s' names no Debian package that the build needs" % heading)
        for package in listed:
            if package not in installed:
                problems.add("'%s' names %s, which tools/check does not install" %
                             (heading, package))
    windows = [words for comment, words in groups if comment.startswith("The Windows build")]
    listed = needed(section(readme, "## In the Windows console"))
    if len(windows) != 1:
        problems.add("tools/check has %d lists of the Windows build's packages" % len(windows))
    elif sorted(windows[0]) != sorted(listed):
        problems.add("the Windows build needs %s (tools/check), the README says %s" %
                     (sorted(windows[0]), sorted(listed)))
    return problems.end("the README's packages of the builds: %d, each installed by tools/check" %
                        counted)


def check_count(readme_path, build, heading):
    readme = open(readme_path, encoding="utf-8").read()
    problems = Problems()
    said = re.findall(r"\bits ([0-9,]+) tests\b", section(readme, heading))
    listing = subprocess.run(["ctest", "--test-dir", build, "-N"], capture_output=True, text=True,
                             check=True).stdout
    total = re.search(r"^Total Tests: ([0-9]+)$", listing, re.M)
    if not total:
        problems.add("ctest lists no total in " + build)
    elif len(said) != 1:
        problems.add("'%s' gives %d counts of its tests" % (heading, len(said)))
    elif int(said[0].replace(",", "")) != int(total.group(1)):
        problems.add("'%s' counts %s tests; ctest lists %s in %s" %
                     (heading, said[0], total.group(1), build))
    return problems.end("'%s' counts the %s tests that ctest lists" %
                        (heading, total.group(1) if total else "?"))


def main(argv):
    commands = {"terminals": (check_terminals, 1), "packages": (check_packages, 3),
                "count": (check_count, 3)}
    if len(argv) < 2 or argv[1] not in commands or len(argv) != 2 + commands[argv[1]][1]:
        print(__doc__.strip())
        return 2
    check, _ = commands[argv[1]]
    return check(*argv[2:])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
