"""One adapter per terminal emulator: how to start it on its own X display
with the session (session.sh) inside, how to read its screen back, and what
a user of it types for a key where that differs. Keys always go in as X key
events into the terminal's window, so that the terminal's own encoding of
each key reaches the quiz; the cursor is read from a picture of the window,
where it has a colour of its own."""

import json
import os
import shutil
import socket
import subprocess
import time

from scenario import COLUMNS, ROWS
from wayland import SwayDisplay
from xdisplay import Display, end_process

HERE = os.path.dirname(os.path.abspath(__file__))
SESSION = os.path.join(HERE, "session.sh")
CURSOR_COLOUR = "#c81e5a"
CURSOR_RGB = (0xC8, 0x1E, 0x5A)


class Unavailable(Exception):
    """The terminal cannot run on this machine; the text says why."""


def padded(rows):
    rows = [r.rstrip() for r in rows[:ROWS]]
    return rows + [""] * (ROWS - len(rows))


class Terminal:
    name = ""
    package = ""  # the Debian package
    # Where the cell grid starts in the window, in pixels.
    border = (0, 0)
    # Keys that a user of this terminal types differently: README name ->
    # X key names.
    substitutes = {}
    # The keys that this terminal cannot send, with what it sends instead
    # (the label of a case's `instead`).
    cannot_send = {}
    # Whether a picture shows the cursor in every shape (else only the block
    # is seen, and the cursor is not checked while the quiz runs).
    cursor_in_every_shape = True
    # Whether bells that arrive together, or soon after one another, are told
    # as one.
    bells_coalesce = False
    # Whether the terminal's configuration sets a cursor of its own (not its
    # built-in one): such a variant checks only that the runs give it back.
    configured_cursor = False
    # The display it runs on: an X display (Xvfb) unless it needs Wayland.
    display_class = Display
    # About how long its run takes on two cores, in seconds.
    seconds = 20

    def __init__(self, display, workdir, quiz):
        self.display = display
        self.workdir = workdir
        self.quiz = quiz
        self.process = None
        self.window = None
        self._log = None

    # -- to be given by each terminal

    def command(self):
        raise NotImplementedError

    def rows(self):
        """The 25 rows of the screen, trailing blanks left out."""
        raise NotImplementedError

    def version(self):
        return ""

    def bells(self):
        """The bells rung so far, or None where the terminal does not tell."""
        return None

    # -- shared

    def environment(self):
        env = self.display.env()
        env.update({"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "HOME": self.workdir,
                    "XDG_CONFIG_HOME": os.path.join(self.workdir, "config"),
                    "XDG_RUNTIME_DIR": self.workdir})
        for name in ("TERM", "COLUMNS", "LINES", "TMUX", "STY", "KITTY_WINDOW_ID",
                     "VTE_VERSION", "TERM_PROGRAM"):
            env.pop(name, None)
        return env

    def session(self):
        return [SESSION, self.workdir, self.quiz]

    def check_available(self):
        binary = self.command()[0]
        if shutil.which(binary) is None:
            raise Unavailable("%s is not installed (Debian package %s)" % (binary, self.package))

    def start(self):
        self.check_available()
        self._log = open(os.path.join(self.workdir, "terminal.log"), "wb")
        self.process = subprocess.Popen(self.command(), env=self.environment(),
                                        stdin=subprocess.DEVNULL, stdout=self._log,
                                        stderr=self._log, cwd=self.workdir)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise Unavailable("it ended at start with status %d: %s" % (
                    self.process.returncode, self.log_tail()))
            self.window = self.find_window()
            if self.window:
                self.display.focus(self.window)
                return
            time.sleep(0.1)
        raise Unavailable("no window within 30 s: " + self.log_tail())

    def find_window(self):
        windows = self.display.windows_of(self.process.pid)
        return windows[-1] if windows else None

    def log_tail(self):
        try:
            with open(os.path.join(self.workdir, "terminal.log"), "rb") as log:
                text = log.read().decode("utf-8", "replace").strip()
        except OSError:
            return ""
        return " / ".join(text.splitlines()[-3:])[:300]

    def stop(self):
        end_process(self.process)
        if self._log:
            self._log.close()

    def send(self, names):
        self.display.keys(names)

    def grid(self, picture):
        """The cell grid: left, top, cell width and height in pixels."""
        left, top = self.border
        return (left, top, (picture.width - 2 * left) / COLUMNS,
                (picture.height - 2 * top) / ROWS)

    def resize(self, columns, rows):
        """Makes the window `columns` x `rows` cells, by the cell size seen
        at 80 x 25."""
        if not hasattr(self, "_grid"):
            self._grid = self.grid(self.display.picture(self.window))
        left, top, width, height = self._grid
        self.display.xdotool("windowsize", str(self.window), str(round(2 * left + columns * width)),
                             str(round(2 * top + rows * height)))

    def cursor(self):
        """The cursor as (row, column, shape) from a picture of the window,
        or None when it is not shown (hidden, or blinking off)."""
        picture = self.display.picture(self.window)
        if picture is None:
            return None
        box = picture.box_of(*CURSOR_RGB)
        if box is None:
            return None
        left, top, right, bottom = box
        x0, y0, width, height = self.grid(picture)
        column = int((left - x0 + 0.5) // width) + 1
        row = int((top - y0 + 0.5) // height) + 1
        return row, column, shape_of(box, width, height)

    def tty_path(self):
        with open(os.path.join(self.workdir, "tty")) as f:
            return f.read().strip()

    def tty_size(self):
        """The size of the quiz's terminal as (rows, columns), read from its
        pseudo-terminal."""
        done = subprocess.run(["stty", "-F", self.tty_path(), "size"], capture_output=True,
                              text=True, timeout=10)
        try:
            rows, columns = done.stdout.split()
            return int(rows), int(columns)
        except ValueError:
            return None

    def tty_write(self, data):
        """Writes to the terminal's own side of the pseudo-terminal, as the
        program does: the way to ask terminals that read the screen back on
        a control sequence. One write, which the pseudo-terminal keeps whole
        between the quiz's own writes."""
        fd = os.open(self.tty_path(), os.O_WRONLY | os.O_NOCTTY)
        try:
            os.write(fd, data)
        finally:
            os.close(fd)


def shape_of(box, width, height):
    """The cursor's shape from the box of its pixels in a cell of width x
    height pixels."""
    left, top, right, bottom = box
    if bottom - top + 1 >= 0.6 * height:
        return "block" if right - left + 1 >= 0.6 * width else "bar"
    return "underline"


def wait_for_file(path, timeout=3.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if os.path.exists(path):
            return True
        time.sleep(0.01)
    return False


def lines_in(path):
    """How many lines the file at path holds (0 while there is none): the
    bells that a terminal's bell command noted."""
    try:
        with open(path) as f:
            return len(f.read().splitlines())
    except FileNotFoundError:
        return 0


class PrintedPages:
    """For a terminal that appends its screen to the file `printed` on a
    key, one page a time, each ended by a form feed."""

    def next_page(self, timeout):
        """The rows of the last page that came after the pages already read,
        or None when none came within `timeout` seconds."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                with open(self.printed, "rb") as f:
                    f.seek(self._offset)
                    data = f.read()
            except FileNotFoundError:
                data = b""
            end = data.rfind(b"\f")
            if end >= 0:
                self._offset += end + 1
                page = data[:end].split(b"\f")[-1]
                return padded(page.decode("utf-8", "replace").split("\n"))
            time.sleep(0.01)
        return None


def version_of(command, pick=lambda text: text.strip().splitlines()[0], env=None):
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=10, env=env)
        return pick(done.stdout + done.stderr)
    except (OSError, subprocess.TimeoutExpired, IndexError, StopIteration):
        return ""


class Xterm(PrintedPages, Terminal):
    """xterm with its default resources, but for a printer: its print()
    action, bound to F35 (a key no keyboard has), sends the screen to a
    printerCommand that appends it to a file, one page per print."""
    name = "xterm"
    package = "xterm"
    border = (2, 2)

    def __init__(self, *args):
        super().__init__(*args)
        self.printed = os.path.join(self.workdir, "printed")
        self._offset = 0

    def resources(self):
        return {
            "printerCommand": "cat >> " + self.printed,
            "printerFormFeed": "true",
            "printerExtent": "true",
            "printAttributes": "0",
            "VT100.translations": "#override <Key>F35: print()",
        }

    def command(self):
        args = ["xterm", "-geometry", "%dx%d" % (COLUMNS, ROWS), "-cr", CURSOR_COLOUR]
        for name, value in self.resources().items():
            args += ["-xrm", "XTerm*%s: %s" % (name, value)]
        return args + ["-e"] + self.session()

    def version(self):
        return version_of(["xterm", "-version"], lambda t: t.strip().strip("XTerm()"))

    def rows(self):
        self.display.keys(["F35"])
        rows = self.next_page(3)
        if rows is None:
            raise RuntimeError("xterm printed no page in 3 s")
        return rows


class XtermConfigured(Xterm):
    """xterm whose resources make its cursor blink (cursorBlink): a blinking
    block, which it answers as 1 when asked for the cursor style."""
    name = "xterm, configured cursor"
    seconds = 10
    configured_cursor = True

    def resources(self):
        return dict(super().resources(), cursorBlink="true")


class St(Terminal):
    """st: its print-screen key (Shift+Print) writes the screen to the file
    given with -o, one line a row, after what the program wrote."""
    name = "st"
    package = "stterm"
    border = (2, 2)
    cannot_send = {"Ctrl+Backspace": "sends Backspace", "Ctrl+Enter": "sends Enter",
                   "Ctrl+Home": "sends Home"}

    def __init__(self, *args):
        super().__init__(*args)
        self.printed = os.path.join(self.workdir, "printed")

    def command(self):
        return ["st", "-g", "%dx%d" % (COLUMNS, ROWS), "-o", self.printed, "-e"] + self.session()

    def environment(self):
        env = super().environment()
        env["MVQ_CURSOR_COLOUR"] = CURSOR_COLOUR  # session.sh sets it by OSC 12
        return env

    def version(self):
        return version_of(["st", "-v"], lambda t: t.split()[1])

    def rows(self):
        # The file also receives everything the quiz writes: the screen is
        # the last 25 lines once the print has come, when no escape sequence
        # or carriage return stands among them.
        deadline = time.monotonic() + 3
        data = b""
        while time.monotonic() < deadline:
            size = os.path.getsize(self.printed) if os.path.exists(self.printed) else 0
            self.display.keys(["shift+Print"])
            asked = time.monotonic()
            while time.monotonic() < asked + 0.5:
                time.sleep(0.005)
                with open(self.printed, "rb") as f:
                    data = f.read()
                if len(data) < size + ROWS:
                    continue
                lines = data.split(b"\n")[-ROWS - 1:-1]
                if data.endswith(b"\n") and not any(b"\x1b" in line or b"\r" in line
                                                     for line in lines):
                    return padded([line.decode("utf-8", "replace") for line in lines])
                # What the quiz wrote came after the print, or the print is
                # not there yet: ask again.
                break
        raise RuntimeError("st printed no screen in 3 s: the file ends in %r" % data[-200:])


class Kitty(Terminal):
    """kitty with software OpenGL, read back by its remote control over a
    unix socket (get-text); its command_on_bell counts the bells."""
    name = "kitty"
    package = "kitty"
    cannot_send = {}

    def __init__(self, *args):
        super().__init__(*args)
        self.socket = os.path.join(self.workdir, "kitty.socket")
        self.bell_file = os.path.join(self.workdir, "bells")

    def environment(self):
        env = super().environment()
        env["LIBGL_ALWAYS_SOFTWARE"] = "1"
        return env

    def options(self):
        return {
            "allow_remote_control": "yes",
            "cursor": CURSOR_COLOUR,
            "cursor_stop_blinking_after": "0",
            "initial_window_width": "%dc" % COLUMNS,
            "initial_window_height": "%dc" % ROWS,
            "remember_window_size": "no",
            "window_padding_width": "0",
            "placement_strategy": "top-left",
            "enable_audio_bell": "no",
            "visual_bell_duration": "0",
            "command_on_bell": "sh -c 'echo >> %s'" % self.bell_file,
            "update_check_interval": "0",
        }

    def command(self):
        args = ["kitty", "--config", "NONE", "--listen-on", "unix:" + self.socket]
        for name, value in self.options().items():
            args += ["-o", "%s=%s" % (name, value)]
        return args + self.session()

    def version(self):
        return version_of(["kitty", "--version"], lambda t: t.split()[1])

    def remote(self, command, payload):
        """One command of kitty's remote control protocol over its socket
        (what `kitty @` sends): the reply's data."""
        request = {"cmd": command, "version": [0, 26, 5], "no_response": False,
                   "payload": payload}
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(10)
            s.connect(self.socket)
            s.sendall(b"\x1bP@kitty-cmd" + json.dumps(request).encode() + b"\x1b\\")
            reply = b""
            while not reply.endswith(b"\x1b\\"):
                chunk = s.recv(65536)
                if not chunk:
                    break
                reply += chunk
        start = reply.find(b"{")
        answer = json.loads(reply[start:reply.rfind(b"}") + 1])
        if not answer.get("ok"):
            raise RuntimeError("kitty @ %s: %s" % (command, answer.get("error")))
        return answer.get("data", "")

    def rows(self):
        return padded(self.remote("get-text", {"extent": "screen"}).split("\n"))

    def bells(self):
        return lines_in(self.bell_file)


class KittyConfigured(Kitty):
    """kitty with a beam cursor by its configuration (cursor_shape), which
    it answers as 1, a blinking block, when asked for the cursor style."""
    name = "kitty, configured cursor"
    seconds = 10
    configured_cursor = True

    def options(self):
        return dict(super().options(), cursor_shape="beam")


class Vte(Terminal):
    """VTE (the terminal of GNOME Terminal and others) in a small GTK host,
    vte_host.py, read back through VTE's own API."""
    name = "VTE"
    package = "gir1.2-vte-2.91"
    python = "/usr/bin/python3"  # Debian's, which has python3-gi
    bells_coalesce = True
    cannot_send = {"Ctrl+Backspace": "sends Backspace", "Ctrl+Enter": "sends Enter"}

    def check_available(self):
        probe = subprocess.run(
            [self.python, "-c", "import gi; gi.require_version('Vte', '2.91'); "
             "from gi.repository import Vte; print('%d.%d.%d' % (Vte.get_major_version(), "
             "Vte.get_minor_version(), Vte.get_micro_version()))"],
            capture_output=True, text=True, env=self.environment())
        if probe.returncode != 0:
            raise Unavailable("VTE's GObject bindings do not load: " +
                              probe.stderr.strip().splitlines()[-1:][0]
                              if probe.stderr.strip() else "no output")
        self._version = probe.stdout.strip()

    def version(self):
        return getattr(self, "_version", "")

    cursor_shape = None  # the host's --cursor option

    def command(self):
        options = ["--cursor=" + self.cursor_shape] if self.cursor_shape else []
        return [self.python, os.path.join(HERE, "vte_host.py")] + options + ["--"] + \
            self.session()

    def start(self):
        self.check_available()
        self._log = open(os.path.join(self.workdir, "terminal.log"), "wb")
        self.process = subprocess.Popen(self.command(), env=self.environment(),
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self._log, cwd=self.workdir, text=True)
        reply = self.ask("window")
        if "window" not in reply:
            raise Unavailable("the GTK host gave no window: " + self.log_tail())
        self.window = reply["window"]
        deadline = time.monotonic() + 10
        while self.display.picture(self.window) is None and time.monotonic() < deadline:
            time.sleep(0.05)
        self.display.focus(self.window)

    def ask(self, request):
        self.process.stdin.write(request + "\n")
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            raise Unavailable("the GTK host ended: " + self.log_tail())
        return json.loads(line)

    def rows(self):
        return padded(self.ask("rows")["rows"])

    def bells(self):
        return self.ask("bells")["bells"]

    def cursor(self):
        # The place from VTE itself, the shape from a picture of the window.
        picture = self.display.picture(self.window)
        box = picture.box_of(*CURSOR_RGB) if picture else None
        if box is None:
            return None
        reply = self.ask("cursor")
        row, column = reply["cursor"]
        return row, column, shape_of(box, *reply["cell"])

    def stop(self):
        if self.process and self.process.poll() is None:
            try:
                self.process.stdin.close()
            except OSError:
                pass
        super().stop()


class VteConfigured(Vte):
    """VTE with an I-beam cursor set by its host, as a GNOME Terminal
    profile sets it."""
    name = "VTE, configured cursor"
    seconds = 10
    configured_cursor = True
    cursor_shape = "ibeam"


class Screen(Xterm):
    """GNU screen in an xterm: the quiz runs in a screen window, keys go
    into the xterm, and the xterm's print shows what screen drew. Ctrl+A is
    screen's command key: a user types Ctrl+A, a for it."""
    name = "GNU screen"
    package = "screen"
    substitutes = {"Ctrl+A": ["ctrl+a", "a"]}
    # The xterm outside sends Alt as the eighth bit; screen does not pass
    # on the quiz's request for the escape prefix.
    cannot_send = {"Ctrl+Backspace": "sends Backspace", "Ctrl+Enter": "sends Enter",
                   "Alt+letter, Alt+digit": "enters á and ±"}

    def check_available(self):
        for binary in ("screen", "xterm"):
            if shutil.which(binary) is None:
                raise Unavailable("%s is not installed" % binary)

    def environment(self):
        env = super().environment()
        env["SCREENDIR"] = os.path.join(self.workdir, "screens")
        return env

    def command(self):
        os.makedirs(os.path.join(self.workdir, "screens"), mode=0o700, exist_ok=True)
        config = os.path.join(self.workdir, "screenrc")
        with open(config, "w") as f:
            # autodetach off: when the xterm goes, the session ends with it.
            f.write("startup_message off\nvbell off\nautodetach off\n")
        xterm = super().command()
        return xterm[:xterm.index("-e") + 1] + ["screen", "-c", config] + self.session()

    def version(self):
        return version_of(["screen", "-v"], lambda t: t.split()[2])

    def stop(self):
        # The session's own end, in case the xterm's going leaves it behind.
        if self.process:
            subprocess.run(["screen", "-X", "quit"], env=self.environment(), capture_output=True,
                           timeout=10)
        super().stop()


class Mlterm(Terminal):
    """mlterm, read back by its snapshot command (OSC 5379), which writes
    the screen and its scrolled-off lines to a file (so it keeps none here).
    It draws an underline cursor in the text's colour, not the cursor's, so
    only its block cursor is seen in a picture."""
    name = "mlterm"
    package = "mlterm"
    # With modifyOtherKeys, mlterm sends Ctrl+Backspace as CSI 8;5u (Ctrl
    # with the code 8, its Backspace) and Ctrl+H as CSI 104;5u.
    cannot_send = {}
    cursor_in_every_shape = False

    def command(self):
        return ["mlterm", "-g", "%dx%d" % (COLUMNS, ROWS), "--sb=false", "--sl=0",
                "--crbg=" + CURSOR_COLOUR, "-e"] + self.session()

    def version(self):
        return version_of(["mlterm", "--version"], lambda t: t.split()[2])

    def rows(self):
        # Each snapshot gets a name of its own: mlterm adds the time in
        # seconds to it.
        self._snapshots = getattr(self, "_snapshots", 0) + 1
        name = "mvq%d" % self._snapshots
        self.tty_write(b"\x1b]5379;snapshot %s\x07" % name.encode())
        folder = os.path.join(self.workdir, ".mlterm")
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            found = [f for f in os.listdir(folder) if f.startswith(name + "-")] if \
                os.path.isdir(folder) else []
            if found:
                time.sleep(0.02)
                with open(os.path.join(folder, found[0]), "rb") as f:
                    lines = f.read().decode("utf-8", "replace").rstrip("\n").split("\n")
                return self.placed(lines)
            time.sleep(0.01)
        raise RuntimeError("mlterm wrote no snapshot in 3 s")


    @staticmethod
    def placed(lines):
        """The snapshot leaves out blank rows above and below the text. The
        quiz's first screen, and the session's notes, start on the top row;
        otherwise the scenario has the key line on the bottom row."""
        lines = lines[-ROWS:]
        if lines and (lines[0] == "Mirvaket Quiz" or lines[0].startswith("mvq: ")):
            return padded(lines)
        return padded([""] * (ROWS - len(lines)) + lines)


class Foot(PrintedPages, Terminal):
    """foot on a headless sway of its own (wayland.py), keys typed by wtype,
    read back by its pipe-visible action bound to Ctrl+Shift+F35 into a
    command that appends the screen to a file, one page per pipe; its bell
    command counts the bells. The quiz and the session are copied into the
    terminal's folder, where the compositor's user can run them."""
    name = "foot"
    seconds = 60
    package = "foot"
    display_class = SwayDisplay
    app_id = "mvq-foot"
    cursor_style = None  # the [cursor] style of its configuration

    def __init__(self, *args):
        super().__init__(*args)
        self.printed = os.path.join(self.workdir, "printed")
        self.bell_file = os.path.join(self.workdir, "bells")
        self._offset = 0

    def config(self):
        cursor = "color=ffffff %s\n" % CURSOR_COLOUR[1:]
        if self.cursor_style:
            cursor += "style=%s\nblink=yes\n" % self.cursor_style
        return ("[main]\npad=0x0\ninitial-window-size-chars=%dx%d\n"
                "[cursor]\n%s"
                "[key-bindings]\npipe-visible=[sh -c \"cat >> %s; printf '\\f' >> %s\"] "
                "Control+Shift+F35\n"
                "[bell]\ncommand=sh -c \"echo >> %s\"\ncommand-focused=yes\n") % (
                    COLUMNS, ROWS, cursor, self.printed, self.printed, self.bell_file)

    def command(self):
        config = os.path.join(self.workdir, "foot.ini")
        with open(config, "w") as f:
            f.write(self.config())
        os.chmod(config, 0o644)
        quiz = os.path.join(self.workdir, "mirvaket-quiz")
        session = os.path.join(self.workdir, "session.sh")
        shutil.copy(self.quiz, quiz)
        shutil.copy(SESSION, session)
        for path in (quiz, session):
            os.chmod(path, 0o755)
        return ["foot", "-c", config, "-a", self.app_id, session, self.workdir, quiz]

    def start(self):
        self.check_available()
        self._log = open(os.path.join(self.workdir, "terminal.log"), "wb")
        self.process = self.display.popen(self.command(), stdin=subprocess.DEVNULL,
                                          stdout=self._log, stderr=self._log, cwd=self.workdir)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise Unavailable("it ended at start with status %d: %s" % (
                    self.process.returncode, self.log_tail()))
            if self.display.rect(self.app_id):
                self.window = self.app_id
                return
            time.sleep(0.1)
        raise Unavailable("no window within 30 s: " + self.log_tail())

    def version(self):
        return version_of(["foot", "--version"], lambda t: t.split()[2])

    def send(self, names):
        # A capital letter with Shift held, as a keyboard types it: foot's
        # kitty keyboard protocol takes wtype's X alone for the key x.
        self.display.keys(["shift+" + n if len(n) == 1 and n.isupper() else n for n in names])

    def resize(self, columns, rows):
        if not hasattr(self, "_grid"):
            self._grid = self.grid(self.display.picture(self.window))
        _, _, width, height = self._grid
        self.display.resize(self.app_id, round(columns * width), round(rows * height))

    def rows(self):
        # A key that foot has not taken is pressed again after a second; the
        # last page piped is the screen.
        for _ in range(3):
            self.display.keys(["ctrl+shift+F35"])
            rows = self.next_page(1)
            if rows is not None:
                return rows
        raise RuntimeError("foot piped no screen in 3 s")

    def bells(self):
        return lines_in(self.bell_file)


class FootConfigured(Foot):
    """foot with a blinking beam cursor by its configuration."""
    name = "foot, configured cursor"
    seconds = 20
    configured_cursor = True
    cursor_style = "beam"


class SelectionReader:
    """For a terminal that gives its screen's text to no other program: the
    whole grid selected by a drag with the mouse from the first cell to the
    last, and the X selection (PRIMARY) read with xclip. A click then takes
    the selection away, so that its colours do not cover the cursor."""

    def selection_rows(self):
        picture = self.display.picture(self.window)
        left, top, width, height = self.grid(picture)
        first = (round(left + 0.2 * width), round(top + 0.5 * height))
        last = (round(left + (COLUMNS - 0.2) * width), round(top + (ROWS - 0.5) * height))
        window = str(self.window)
        self.display.xdotool("mousemove", "--window", window, str(first[0]), str(first[1]),
                             "mousedown", "1", "mousemove", "--window", window, str(last[0]),
                             str(last[1]), "mouseup", "1")
        text = self.display.run(["xclip", "-o", "-selection", "primary"]).stdout
        self.display.xdotool("click", "1")
        return unwrapped(text.split("\n"))


def unwrapped(lines):
    """The rows of a selection's lines: a row that the terminal wrapped into
    the next is one line of the selection, cut here at the grid's width."""
    rows = []
    for line in lines:
        while len(line) > COLUMNS:
            rows.append(line[:COLUMNS])
            line = line[COLUMNS:]
        rows.append(line)
    return padded(rows)


class Alacritty(SelectionReader, Terminal):
    """alacritty with software OpenGL, read back through the X selection; its
    bell command counts the bells."""
    name = "alacritty"
    seconds = 30
    package = "alacritty"
    cannot_send = {"Ctrl+Backspace": "sends Backspace", "Ctrl+Enter": "sends Enter"}
    cursor_style = None  # a cursor shape of its configuration (cursor.style.shape)

    def __init__(self, *args):
        super().__init__(*args)
        self.bell_file = os.path.join(self.workdir, "bells")

    def environment(self):
        env = super().environment()
        env["LIBGL_ALWAYS_SOFTWARE"] = "1"
        return env

    def config(self):
        shape = "\n  style: {shape: %s, blinking: On}" % self.cursor_style if \
            self.cursor_style else ""
        return ("window:\n  dimensions: {columns: %d, lines: %d}\n  padding: {x: 0, y: 0}\n"
                "colors:\n  cursor: {text: CellBackground, cursor: '%s'}\n"
                "bell:\n  duration: 0\n  command: {program: sh, args: [-c, 'echo >> %s']}\n"
                "mouse:\n  hide_when_typing: false\n"
                "cursor:\n  blink_timeout: 0%s\n") % (COLUMNS, ROWS, CURSOR_COLOUR,
                                                       self.bell_file, shape)

    def command(self):
        config = os.path.join(self.workdir, "alacritty.yml")
        with open(config, "w") as f:
            f.write(self.config())
        return ["alacritty", "--config-file", config, "-e"] + self.session()

    def version(self):
        return version_of(["alacritty", "--version"], lambda t: t.split()[1])

    def rows(self):
        return self.selection_rows()

    def bells(self):
        return lines_in(self.bell_file)


class Konsole(SelectionReader, Terminal):
    """Konsole (KDE's terminal) on Qt's X backend, its profile given as
    properties on the command line, read back through the X selection. It
    shows a toolbar above the grid, which starts at the first row of the
    terminal's background colour; its bells go to the desktop's bell and
    are not counted."""
    name = "Konsole"
    seconds = 30
    package = "konsole"
    cannot_send = {"Ctrl+Backspace": "sends Backspace", "Ctrl+Enter": "sends Enter"}
    border = (3, 0)
    cursor_shape = None  # the profile's CursorShape: 0 block, 1 I-beam, 2 underline

    def environment(self):
        env = super().environment()
        env["QT_QPA_PLATFORM"] = "xcb"
        return env

    def profile(self):
        properties = {"TerminalColumns": COLUMNS, "TerminalRows": ROWS, "TerminalMargin": 0,
                      "ScrollBarPosition": 2, "UseCustomCursorColor": "true",
                      "CustomCursorColor": CURSOR_COLOUR, "FlowControlEnabled": "false"}
        if self.cursor_shape is not None:
            properties.update({"CursorShape": self.cursor_shape,
                               "BlinkingCursorEnabled": "true"})
        return properties

    def command(self):
        args = ["konsole", "--nofork", "--hide-menubar", "--hide-tabbar"]
        for name, value in self.profile().items():
            args += ["-p", "%s=%s" % (name, value)]
        return args + ["-e"] + self.session()

    def version(self):
        # Qt's offscreen backend: no display is needed to ask.
        return version_of(["konsole", "--version"], lambda t: next(
            line.split()[1] for line in t.splitlines() if line.startswith("konsole ")),
            dict(self.environment(), QT_QPA_PLATFORM="offscreen"))

    def grid(self, picture):
        left, _ = self.border
        background = picture.rgb(picture.width - 2, picture.height - 2)
        top = next((y for y in range(picture.height // 2)
                    if picture.rgb(picture.width - 2, y) == background), 0)
        return (left, top, (picture.width - 2 * left) / COLUMNS,
                (picture.height - top) / ROWS)

    def resize(self, columns, rows):
        if not hasattr(self, "_grid"):
            self._grid = self.grid(self.display.picture(self.window))
        left, top, width, height = self._grid
        self.display.xdotool("windowsize", str(self.window), str(round(2 * left + columns * width)),
                             str(round(top + rows * height)))

    def rows(self):
        return self.selection_rows()


class KonsoleConfigured(Konsole):
    """Konsole with a blinking I-beam cursor by its profile."""
    name = "Konsole, configured cursor"
    seconds = 10
    configured_cursor = True
    cursor_shape = 1


class AlacrittyConfigured(Alacritty):
    """alacritty with a blinking beam cursor by its configuration."""
    name = "alacritty, configured cursor"
    seconds = 10
    configured_cursor = True
    cursor_style = "Beam"


ALL = [Xterm, Vte, Kitty, St, Screen, Mlterm, Alacritty, Konsole, Foot, XtermConfigured,
       VteConfigured, KittyConfigured, AlacrittyConfigured, KonsoleConfigured, FootConfigured]
