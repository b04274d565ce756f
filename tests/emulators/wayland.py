"""A Wayland display of its own for one terminal: sway with its headless
backend, keys typed by wtype through the virtual keyboard protocol, and
pictures of the terminal's window taken by grim. sway refuses to run as
root, so when the runner is root (as in CI) sway and every Wayland client
run as the unprivileged user `nobody`.

It offers what the X display (xdisplay.Display) offers a terminal's adapter:
start(), stop(), env(), keys(names) and picture(window), the window being
the terminal's app_id."""

import json
import os
import pwd
import subprocess
import time

from xdisplay import Picture, end_process

USER = "nobody"
# wtype's pause before the first key and after each, in ms: without it a
# terminal may read a key before the keymap that wtype sent for it.
PACE_MS = 40
# xdotool's modifier names and wtype's.
_MODIFIERS = {"ctrl": "ctrl", "shift": "shift", "alt": "alt"}


class Unusable(Exception):
    """The compositor does not start here; the text says why."""


class SwayDisplay:
    def __init__(self, workdir):
        self.workdir = workdir
        self.runtime = os.path.join(workdir, "wayland")
        self._server = None
        self.socket = None
        self.as_user = os.getuid() == 0

    def prefix(self):
        return ["runuser", "-u", USER, "--"] if self.as_user else []

    def env(self):
        env = {"PATH": "/usr/bin:/bin", "HOME": self.workdir, "XDG_RUNTIME_DIR": self.runtime,
               "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        if self.socket:
            env["WAYLAND_DISPLAY"] = self.socket
        return env

    def start(self):
        os.makedirs(self.runtime, mode=0o700)
        if self.as_user:
            # The terminal's files are written by that user too.
            os.chmod(self.workdir, 0o777)
            os.chown(self.runtime, pwd.getpwnam(USER).pw_uid, -1)
        config = os.path.join(self.workdir, "sway.config")
        with open(config, "w") as f:
            # One floating window at the top left, no border or title, so
            # that the window is the cell grid.
            f.write("output HEADLESS-1 resolution 1280x1024\n"
                    "default_border none\ndefault_floating_border none\n"
                    "for_window [app_id=\".*\"] floating enable, move position 0 0\n")
        os.chmod(config, 0o644)
        env = self.env()
        env.update({"WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1",
                    "WLR_RENDERER": "pixman"})
        log = open(os.path.join(self.workdir, "sway.log"), "wb")
        self._server = subprocess.Popen(self.prefix() + ["/usr/bin/env", "-i"] +
                                        ["%s=%s" % kv for kv in env.items()] +
                                        ["sway", "-c", config], stdout=log, stderr=log,
                                        stdin=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            found = [n for n in os.listdir(self.runtime) if n.startswith("wayland-") and
                     not n.endswith(".lock")] if os.access(self.runtime, os.R_OK) else []
            if found:
                self.socket = found[0]
                return
            if self._server.poll() is not None:
                break
            time.sleep(0.05)
        raise Unusable("sway gave no Wayland socket: see %s" % log.name)

    def stop(self):
        end_process(self._server)

    def run(self, command, **kwargs):
        """A Wayland client run as the display's user, its output taken."""
        return subprocess.run(self.prefix() + ["/usr/bin/env", "-i"] +
                              ["%s=%s" % kv for kv in self.env().items()] + command,
                              capture_output=True, timeout=20, **kwargs)

    def popen(self, command, **kwargs):
        return subprocess.Popen(self.prefix() + ["/usr/bin/env", "-i"] +
                                ["%s=%s" % kv for kv in self.env().items()] + command,
                                **kwargs)

    def swaymsg(self, *args):
        sockets = [n for n in os.listdir(self.runtime) if n.startswith("sway-ipc.")]
        if not sockets:
            return None
        done = self.run(["swaymsg", "-s", os.path.join(self.runtime, sockets[0]), *args])
        return done.stdout.decode()

    def rect(self, app_id):
        """The window's place and size on the output: (x, y, width, height)."""
        tree = self.swaymsg("-t", "get_tree")
        if not tree:
            return None
        stack = [json.loads(tree)]
        while stack:
            node = stack.pop()
            if node.get("app_id") == app_id:
                r = node["rect"]
                return r["x"], r["y"], r["width"], r["height"]
            stack.extend(node.get("nodes", []) + node.get("floating_nodes", []))
        return None

    def focus(self, _window):
        pass

    def keys(self, names):
        """Presses each key (xdotool's names, such as ctrl+Left) in turn."""
        args = ["-s", str(PACE_MS)]
        for name in names:
            *modifiers, key = name.split("+")
            for m in modifiers:
                args += ["-M", _MODIFIERS[m.lower()]]
            args += ["-k", key]
            for m in reversed(modifiers):
                args += ["-m", _MODIFIERS[m.lower()]]
            args += ["-s", str(PACE_MS)]
        if names:
            self.run(["wtype"] + args)

    def resize(self, app_id, width, height):
        self.swaymsg("[app_id=%s]" % app_id, "resize", "set", "width", "%d px" % width,
                     "height", "%d px" % height)

    def picture(self, app_id):
        rect = self.rect(app_id)
        if rect is None:
            return None
        x, y, width, height = rect
        done = self.run(["grim", "-t", "ppm", "-g", "%d,%d %dx%d" % (x, y, width, height), "-"])
        return _from_ppm(done.stdout)


def _from_ppm(data):
    """A Picture from a binary PPM (P6, 8 bits)."""
    if not data.startswith(b"P6"):
        return None
    fields = []
    at = 2
    while len(fields) < 3:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(int(data[at:end]))
        at = end
    at += 1
    width, height, _ = fields
    rgb = data[at:at + 3 * width * height]
    pixels = bytearray(4 * width * height)
    pixels[0::4] = rgb[2::3]
    pixels[1::4] = rgb[1::3]
    pixels[2::4] = rgb[0::3]
    return Picture(width, height, bytes(pixels))
