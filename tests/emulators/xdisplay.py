"""An X display of its own (Xvfb) for one terminal: its windows, keys typed
through XTEST into the focused window, and pictures of a window's pixels."""

import ctypes
import ctypes.util
import os
import re
import select
import subprocess


class XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int),
        ("data", ctypes.POINTER(ctypes.c_ubyte)),
        ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
        ("red_mask", ctypes.c_ulong),
        ("green_mask", ctypes.c_ulong),
        ("blue_mask", ctypes.c_ulong),
    ]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int),
        ("y", ctypes.c_int),
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("border_width", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("visual", ctypes.c_void_p),
        ("root", ctypes.c_ulong),
        ("class_", ctypes.c_int),
        ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int),
        ("backing_store", ctypes.c_int),
        ("backing_planes", ctypes.c_ulong),
        ("backing_pixel", ctypes.c_ulong),
        ("save_under", ctypes.c_int),
        ("colormap", ctypes.c_ulong),
        ("map_installed", ctypes.c_int),
        ("map_state", ctypes.c_int),
        ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long),
        ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int),
        ("screen", ctypes.c_void_p),
    ]


_ZPIXMAP = 2
_ALL_PLANES = ctypes.c_ulong(0xFFFFFFFF)

_xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
_xlib.XOpenDisplay.restype = ctypes.c_void_p
_xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
_xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
_xlib.XGetImage.restype = ctypes.POINTER(XImage)
_xlib.XGetImage.argtypes = [
    ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
    ctypes.c_ulong, ctypes.c_int,
]
_xlib.XGetWindowAttributes.argtypes = [
    ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes),
]
_xlib.XDestroyImage = None  # a macro in Xlib; the image is freed by its own function
_xlib.XFree.argtypes = [ctypes.c_void_p]
_xlib.XSetErrorHandler.argtypes = [ctypes.c_void_p]
_xlib.XStringToKeysym.restype = ctypes.c_ulong
_xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
_xlib.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                   ctypes.POINTER(ctypes.c_int)]
_xlib.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
_xlib.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                      ctypes.POINTER(ctypes.c_int)]
_xlib.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
_xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

# A window that goes away between the look-up and the picture must not end
# the runner: X errors are ignored, the picture then comes back empty.
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
_xlib.XSetErrorHandler(ctypes.cast(_ERROR_HANDLER, ctypes.c_void_p))


class Picture:
    """The pixels of a window as rows of (red, green, blue)."""

    def __init__(self, width, height, pixels):
        self.width = width
        self.height = height
        self._pixels = pixels  # bytes, 4 per pixel: blue, green, red, unused

    def rgb(self, x, y):
        i = 4 * (y * self.width + x)
        p = self._pixels
        return p[i + 2], p[i + 1], p[i]

    def box_of(self, red, green, blue):
        """The smallest box (left, top, right, bottom; inclusive) around the
        pixels of exactly this colour, or None. The colour's three bytes must
        differ from each other and from black and white, so that a match
        can only start at a pixel's first byte."""
        pattern = re.compile(re.escape(bytes([blue, green, red])) + b".", re.DOTALL)
        left = top = right = bottom = None
        for match in pattern.finditer(self._pixels):
            at = match.start()
            if at % 4:
                continue
            y, x = divmod(at // 4, self.width)
            if top is None:
                left = right = x
                top = y
            left = min(left, x)
            right = max(right, x)
            bottom = y
        if top is None:
            return None
        return left, top, right, bottom


# Keys the scenario types that a US keyboard map lacks, and xterm's print key.
EXTRA_KEYS = ["eacute", "U263A", "F35"]


def end_process(process):
    """Ends a process this runner started: SIGTERM, then SIGKILL after 5 s."""
    if process and process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Display:
    """An Xvfb of its own, started by start() and ended by stop(). Xvfb picks
    a free display number itself (-displayfd), so that runs side by side
    never share one."""

    def __init__(self, workdir):
        self.workdir = workdir
        self.name = None
        self._server = None
        self._handle = None

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.name
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def start(self):
        log = open(os.path.join(self.workdir, "xvfb.log"), "wb")
        told, tell = os.pipe()
        self._server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(tell), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             "-noreset"], stdout=log, stderr=log, stdin=subprocess.DEVNULL, pass_fds=[tell])
        os.close(tell)
        number = b""
        with os.fdopen(told, "rb") as answer:
            ready, _, _ = select.select([answer], [], [], 10)
            if ready:
                number = answer.readline().strip()
        if not number:
            raise RuntimeError("Xvfb named no display in 10 s: see %s" % log.name)
        self.name = ":" + number.decode()
        self._handle = _xlib.XOpenDisplay(self.name.encode())
        if not self._handle:
            raise RuntimeError("Xvfb %s accepts no connection: see %s" % (self.name, log.name))
        self._add_keys(EXTRA_KEYS)

    def _add_keys(self, names):
        """Puts keys that the keyboard map lacks on free key codes before any
        terminal starts. xdotool would otherwise change the map for each such
        key and back, and a terminal still taking in the change may read the
        next key wrongly."""
        low, high = ctypes.c_int(), ctypes.c_int()
        _xlib.XDisplayKeycodes(self._handle, ctypes.byref(low), ctypes.byref(high))
        count = high.value - low.value + 1
        per = ctypes.c_int()
        table = _xlib.XGetKeyboardMapping(self._handle, low.value, count, ctypes.byref(per))
        free = [low.value + i for i in range(count)
                if all(table[i * per.value + j] == 0 for j in range(per.value))]
        _xlib.XFree(ctypes.cast(table, ctypes.c_void_p))
        for code, name in zip(free, names):
            symbol = _xlib.XStringToKeysym(name.encode())
            symbols = (ctypes.c_ulong * 2)(symbol, symbol)
            _xlib.XChangeKeyboardMapping(self._handle, code, 2, symbols, 1)
        _xlib.XSync(self._handle, 0)

    def stop(self):
        if self._handle:
            _xlib.XCloseDisplay(self._handle)
            self._handle = None
        end_process(self._server)

    def xdotool(self, *args):
        return self.run(["xdotool", *args])

    def run(self, command):
        """A program run on this display, its output taken."""
        return subprocess.run(command, env=self.env(), capture_output=True, text=True,
                              timeout=20)

    def windows_of(self, pid):
        """The mapped windows of process pid (by _NET_WM_PID)."""
        found = self.xdotool("search", "--onlyvisible", "--pid", str(pid))
        return [int(w) for w in found.stdout.split()]

    def windows_named(self, pattern):
        found = self.xdotool("search", "--onlyvisible", "--name", pattern)
        return [int(w) for w in found.stdout.split()]

    def focus(self, window):
        self.xdotool("windowfocus", "--sync", str(window))

    def keys(self, names):
        """Presses each key (xdotool key names such as ctrl+Left) in turn, as
        XTEST events into the focused window: the terminal sees them as it
        sees a keyboard's."""
        if names:
            self.xdotool("key", "--delay", "8", *names)

    def picture(self, window):
        attributes = XWindowAttributes()
        if not _xlib.XGetWindowAttributes(self._handle, window, ctypes.byref(attributes)):
            return None
        width, height = attributes.width, attributes.height
        image = _xlib.XGetImage(self._handle, window, 0, 0, width, height, _ALL_PLANES,
                                _ZPIXMAP)
        if not image:
            return None
        try:
            im = image.contents
            if im.bits_per_pixel != 32:
                raise RuntimeError("a picture of %d bits per pixel" % im.bits_per_pixel)
            stride = im.bytes_per_line
            raw = ctypes.string_at(im.data, stride * height)
            if stride != 4 * width:
                raw = b"".join(raw[y * stride:y * stride + 4 * width] for y in range(height))
            return Picture(width, height, raw)
        finally:
            destroy = ctypes.cast(image, ctypes.c_void_p)
            _xlib.XFree(ctypes.cast(image.contents.data, ctypes.c_void_p))
            _xlib.XFree(destroy)
