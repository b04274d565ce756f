"""Runs the quiz in real terminal emulators, each on an X display of its
own, and reports what each showed.
  runner.py QUIZ [TERMINAL...]
Every terminal goes through the same scenario (scenario.py): the first
screen, every key of the key table, glyphs, a wrap, a resize and a scroll, a
whole run to the score, the break with the exit prompt, and the terminal's
mode and cursor shape before and after each run."""

import concurrent.futures
import os
import shutil
import sys
import tempfile
import time
import traceback

import scenario
import terminals
import wayland

# Faults known and being mended, by terminal and check. Each is reported as
# XFAIL while it fails; once it passes it is reported as XPASS, which fails
# the run, so that it is moved out of this list.
EXPECTED_TO_FAIL = {
    ("GNU screen", "cursor shape after run 1"): "screen does not answer the question for the "
                                                "cursor style (DECRQSS), so the cursor is given "
                                                "back as DECSCUSR 0, which screen passes on to "
                                                "its xterm, whose DECSCUSR 0 is a blinking block",
    ("GNU screen", "cursor shape after run 2"): "the same, after the break",
}

WAIT = 4.0  # seconds for a picture to show


class Outcome:
    PASS, FAIL, XFAIL, XPASS, NOTE = "PASS", "FAIL", "XFAIL", "XPASS", "NOTE"


class Report:
    """What one terminal showed: each check's outcome, the keys it could
    not send, and the time it took."""

    def __init__(self, terminal_class):
        self.name = terminal_class.name
        self.version = ""
        self.checks = []  # (check, outcome, detail)
        self.cannot_send = {}  # key -> what it sends instead
        self.skipped = None
        self.seconds = 0.0

    def add(self, check, passed, detail=""):
        xfail = EXPECTED_TO_FAIL.get((self.name, check))
        if xfail is None:
            outcome = Outcome.PASS if passed else Outcome.FAIL
        elif passed:
            outcome = Outcome.XPASS
            detail = "passes now: take it out of the expected failures (%s)" % xfail
        else:
            outcome = Outcome.XFAIL
            detail = "%s; %s" % (xfail, detail) if detail else xfail
        self.checks.append((check, outcome, detail))
        return passed

    def count(self, outcome):
        return sum(1 for _, o, _ in self.checks if o == outcome)

    def failed(self):
        return self.count(Outcome.FAIL) + self.count(Outcome.XPASS) > 0


class Driver:
    """Sends a terminal keys and waits for what they must show."""

    def __init__(self, terminal, report):
        self.t = terminal
        self.report = report

    def differences(self, rows, cursor, wanted):
        wrong = []
        for row, text in wanted.rows.items():
            if rows[row - 1] != text:
                wrong.append("row %d is %r, not %r" % (row, rows[row - 1], text))
        if wanted.key_line is not None:
            line = scenario.key_line() if wanted.key_line else ""
            if rows[-1] != line:
                wrong.append("bottom row is %r, not %r" % (rows[-1], line))
        if wanted.cursor is not None and self.t.cursor_in_every_shape:
            if cursor is None:
                wrong.append("no cursor shown")
            else:
                if cursor[:2] != wanted.cursor:
                    wrong.append("cursor at %d,%d, not %d,%d" % (*cursor[:2], *wanted.cursor))
                if wanted.shape and cursor[2] != wanted.shape:
                    wrong.append("cursor is a %s, not a %s" % (cursor[2], wanted.shape))
        return wrong

    def wait_for_any(self, pictures, timeout=WAIT):
        """Waits until the terminal shows one of `pictures` (a dict of label
        -> Shows). Returns (label or None, what the last look showed)."""
        deadline = time.monotonic() + timeout
        last = ""
        while True:
            rows = self.t.rows()
            # A blinking cursor may be off in one picture: look a few times.
            cursor = None
            for _ in range(4 if self.t.cursor_in_every_shape else 0):
                cursor = self.t.cursor()
                if cursor is not None:
                    break
                time.sleep(0.05)
            for label, wanted in pictures.items():
                if not self.differences(rows, cursor, wanted):
                    return label, ""
            first = next(iter(pictures.values()))
            last = "; ".join(self.differences(rows, cursor, first))
            if time.monotonic() >= deadline:
                return None, last
            time.sleep(0.03)

    def send(self, keys):
        self.t.send(scenario.key_names(keys, self.t.substitutes))

    def step(self, check, keys, wanted):
        """Sends keys, waits for `wanted`, records the check."""
        bells = self.t.bells() if wanted.bells is not None else None
        self.send(keys)
        label, shown = self.wait_for_any({"": wanted})
        if label is None:
            return self.report.add(check, False, shown)
        return self.report.add(check, *self.bells_rung(bells, wanted))

    def bells_rung(self, before, wanted):
        if before is None or wanted.bells is None:
            return True, ""
        deadline = time.monotonic() + 1.0
        while True:
            rung = self.t.bells() - before
            if rung >= wanted.bells or time.monotonic() >= deadline:
                break
            time.sleep(0.05)
        if self.t.bells_coalesce:
            # Bells that come together are told as one.
            if (rung > 0) != (wanted.bells > 0):
                return False, "%d bells, not %d" % (rung, wanted.bells)
        elif rung != wanted.bells:
            return False, "%d bells, not %d" % (rung, wanted.bells)
        return True, ""

    def case(self, case):
        """One key case from an emptied line. Returns the label of what the
        terminal showed ("" for the intended effect)."""
        self.send("{Ctrl+U}" + case.setup)
        label, shown = self.wait_for_any({"": case.before})
        if label is None:
            self.report.add(case.name, False, "before the key: " + shown)
            return None
        bells = self.t.bells() if case.after.bells is not None else None
        if bells is not None and self.t.bells_coalesce:
            time.sleep(0.3)  # a bell soon after the one before is not told
        self.send(case.keys)
        pictures = {"": case.after}
        pictures.update(case.instead)
        label, shown = self.wait_for_any(pictures)
        declared = self.t.cannot_send.get(case.name)
        if label == "":
            if declared:
                self.report.add(case.name, False,
                                "sends it now (was: %s): update the terminal's keys" % declared)
            else:
                self.report.add(case.name, *self.bells_rung(bells, case.after))
        elif label is not None:
            if declared == label:
                self.report.cannot_send[case.name] = label
                self.report.add(case.name, True, "cannot send it: " + label)
            else:
                self.report.add(case.name, False, label)
        else:
            self.report.add(case.name, False, shown)
        return label

    def resize_and_back(self, case):
        """The case of a resize: the window made bigger, then 80 x 25 again,
        and the screen as it was before the resize."""
        self.send("{Ctrl+U}" + case.setup)
        label, shown = self.wait_for_any({"": case.before})
        if label is None:
            return self.report.add(case.name, False, "before the resize: " + shown)
        for rows, columns in ((30, 100), (scenario.ROWS, scenario.COLUMNS)):
            self.t.resize(columns, rows)
            deadline = time.monotonic() + 3
            while self.t.tty_size() != (rows, columns) and time.monotonic() < deadline:
                time.sleep(0.05)
            size = self.t.tty_size()
            if size != (rows, columns):
                return self.report.add(case.name, False, "the terminal is %s, not %d x %d" % (
                    "%d x %d" % size[::-1] if size else "of no size", columns, rows))
            time.sleep(0.3)  # the quiz draws the screen anew at this size
        label, shown = self.wait_for_any({"": case.before})
        if label is None:
            return self.report.add(case.name, False, "back at 80 x 25: " + shown)
        return self.step(case.name, case.keys, case.after)

    def cursor_style(self):
        """The cursor's shape and whether it blinks, from pictures over 1.5 s
        (a blinking cursor is off in some of them)."""
        shapes = set()
        off = 0
        deadline = time.monotonic() + 1.5
        while time.monotonic() < deadline:
            cursor = self.t.cursor()
            if cursor is None:
                off += 1
            else:
                shapes.add(cursor[2])
            time.sleep(0.05)
        if not shapes:
            return "hidden"
        return "/".join(sorted(shapes)) + (", blinking" if off else ", steady")

    def read_note(self, name, timeout=10.0):
        path = os.path.join(self.t.workdir, name)
        if not terminals.wait_for_file(path, timeout):
            return None
        time.sleep(0.05)
        with open(path) as f:
            return f.read().strip()

    def wait_text(self, text, timeout):
        deadline = time.monotonic() + timeout
        while True:
            rows = self.t.rows()
            if text in rows:
                return True
            if time.monotonic() >= deadline:
                return False
            time.sleep(0.1)

    def end_of_run(self, run, shape_before):
        status = self.read_note("status.%d" % run)
        self.report.add("exit status of run %d" % run, status == "0",
                        "status %s" % status if status != "0" else "")
        mode_before = self.read_note("stty.before.%d" % run)
        mode_after = self.read_note("stty.%d" % run)
        self.report.add("stty -g after run %d as before it" % run, mode_after == mode_before,
                        "" if mode_after == mode_before else "%s, before %s" % (mode_after,
                                                                              mode_before))
        self.wait_text("mvq: ended %d" % run, 5)
        shape_after = self.cursor_style()
        self.report.add("cursor shape after run %d" % run, shape_after == shape_before,
                        "" if shape_after == shape_before else "%s, before %s" % (
                            shape_after, shape_before))

    def first_screen(self, run):
        self.send("{Enter}")
        label, shown = self.wait_for_any({"": scenario.first_screen()}, timeout=10)
        return self.report.add("first screen of run %d" % run, label == "", shown)


def exercise(terminal, report, texts):
    d = Driver(terminal, report)
    if not d.wait_text("mvq: ready", 20):
        report.add("session started", False, "no \"mvq: ready\" in 20 s: %r" % terminal.rows())
        return
    answers = d.read_note("answers", 1.0)
    report.checks.append(("answers to DECRQSS for the cursor style, then DA", Outcome.NOTE,
                          answers or "none"))
    shape_before = d.cursor_style()
    report.checks.append(("cursor shape before the runs", Outcome.NOTE, shape_before))

    # Run 1: every key on the first reply, then a whole run to the score. A
    # terminal with a configured cursor is there for its cursor: the keys
    # are left out.
    keys = not terminal.configured_cursor
    last = [c for c in scenario.KEY_CASES if keys and c.name in scenario.LAST_CASES]
    if d.first_screen(1):
        for case in scenario.KEY_CASES if keys else []:
            if case not in last:
                d.case(case)
        if keys:
            d.resize_and_back(scenario.resized())
        for step in scenario.whole_run():
            if not d.step(step.name, step.keys, step.after):
                break
        d.send("bye{Enter}")
    d.end_of_run(1, shape_before)

    # Run 2: the cases that may finish the line, then the break.
    if d.first_screen(2):
        reply_row = scenario.REPLY_ROW
        for case in last:
            if d.case(case) == "sends Enter":
                reply_row = scenario.prompt_row(2)
        brk = scenario.breaks_off(reply_row, texts)
        d.send("{Ctrl+U}" + brk.setup)
        if d.wait_for_any({"": brk.before})[0] == "":
            d.step(brk.name, brk.keys, brk.after)
        else:
            report.add(brk.name, False, "the line before the break did not show")
        # The exit prompt takes keys after its half-second pause.
        time.sleep(0.7)
        d.send("x")
    d.end_of_run(2, shape_before)


def run_terminal(terminal_class, quiz, texts, root):
    report = Report(terminal_class)
    workdir = tempfile.mkdtemp(prefix=terminal_class.name.replace(" ", "-") + ".", dir=root)
    display = terminal_class.display_class(workdir)
    terminal = terminal_class(display, workdir, quiz)
    started = time.monotonic()
    try:
        display.start()
        terminal.start()
        report.version = terminal.version()
        exercise(terminal, report, texts)
    except (terminals.Unavailable, wayland.Unusable) as why:
        report.skipped = str(why)
    except Exception:  # noqa: BLE001 - a broken adapter is that terminal's failure
        report.add("the run", False, traceback.format_exc().strip().splitlines()[-1])
        report.checks.append(("traceback", Outcome.FAIL, traceback.format_exc()))
    finally:
        terminal.stop()
        display.stop()
        report.seconds = time.monotonic() - started
    return report


def print_report(report):
    title = report.name + (" " + report.version if report.version else "")
    if report.skipped:
        print("== %s: SKIPPED: %s" % (title, report.skipped))
        return
    print("== %s (%.1f s)" % (title, report.seconds))
    for check, outcome, detail in report.checks:
        if check == "traceback":
            print(detail)
            continue
        print("  %-7s %s%s" % (outcome, check, ": " + detail if detail else ""))
    sys.stdout.flush()


def chosen_terminals(names):
    """The terminals that the names given on the command line choose (all of
    them when none is given), by their names or their adapters' class names,
    in any case; a terminal named chooses its variant with a configured
    cursor too."""
    wanted = [name.lower() for name in names]
    return [c for c in terminals.ALL if not wanted or c.name.lower() in wanted or
            c.name.split(",")[0].lower() in wanted or c.__name__.lower() in wanted]


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip())
        return 2
    quiz = os.path.abspath(argv[1])
    if not os.access(quiz, os.X_OK):
        print("runner: %s is not an executable quiz" % quiz)
        return 2
    try:
        texts = scenario.message_texts(quiz)
    except (FileNotFoundError, ValueError) as why:
        print("runner: %s" % why)
        return 2
    chosen = chosen_terminals(argv[2:])
    root = tempfile.mkdtemp(prefix="mvq-emulators.")
    os.chmod(root, 0o755)  # a compositor's user other than root reaches its folder
    started = time.monotonic()
    reports = []
    try:
        # Three terminals at a time, each on its own display.
        with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
            # The slowest start first, so that none of them ends the stage
            # alone; the reports come in the list's order.
            futures = {terminal_class: pool.submit(run_terminal, terminal_class, quiz, texts, root)
                       for terminal_class in sorted(chosen, key=lambda c: -c.seconds)}
            for terminal_class in chosen:
                report = futures[terminal_class].result()
                print_report(report)
                reports.append(report)
    finally:
        if os.environ.get("MVQ_KEEP_EMULATOR_FILES"):
            print("runner: the terminals' files are kept in " + root)
        else:
            shutil.rmtree(root, ignore_errors=True)

    print("== keys a terminal cannot send")
    for report in reports:
        if report.cannot_send:
            print("  %s: %s" % (report.name, "; ".join(
                "%s %s" % (key, what) for key, what in report.cannot_send.items())))
    failed = [r.name for r in reports if r.failed()]
    print("== terminal emulators: %s in %.0f s" % (", ".join(
        "%s %s" % (r.name, "SKIPPED" if r.skipped else "FAILED" if r.failed() else "passed")
        for r in reports), time.monotonic() - started))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
