"""A GTK window holding a VTE terminal, for the emulator tests: it runs the
command given after "--" at 80 x 25 and answers requests read line by line
from standard input, each with one line of JSON on standard output:
  rows     -> {"rows": [25 texts], "cursor": [row, column]} (counted from 1)
  cursor   -> {"cursor": [row, column], "cell": [width, height] in pixels}
  bells    -> {"bells": count of bells rung so far}
  window   -> {"window": the X window id}
Run it with Debian's python3, which has the GObject bindings (python3-gi)."""

import json
import sys

# GTK takes the arguments it knows out of sys.argv when it is loaded.
COMMAND = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
# --cursor=SHAPE before "--": the cursor shape the host configures (block,
# ibeam or underline), as GNOME Terminal's profile does; VTE's own is block.
OPTIONS = sys.argv[1:sys.argv.index("--")] if "--" in sys.argv else sys.argv[1:]
CURSOR_SHAPE = next((o.split("=", 1)[1] for o in OPTIONS if o.startswith("--cursor=")), None)

import gi  # noqa: E402

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
gi.require_version("Vte", "2.91")
from gi.repository import GLib, Gdk, Gtk, Vte  # noqa: E402

ROWS, COLUMNS = 25, 80


def main():
    window = Gtk.Window(title="mvq-vte")
    terminal = Vte.Terminal()
    terminal.set_size(COLUMNS, ROWS)
    # The cursor in a colour of its own, so that a picture of the window
    # shows where it is and what shape it has.
    cursor = Gdk.RGBA()
    cursor.parse("#c81e5a")
    terminal.set_color_cursor(cursor)
    if CURSOR_SHAPE:
        terminal.set_cursor_shape(getattr(Vte.CursorShape, CURSOR_SHAPE.upper()))
    window.add(terminal)
    bells = [0]
    terminal.connect("bell", lambda _t: bells.__setitem__(0, bells[0] + 1))
    terminal.connect("child-exited", lambda *_: Gtk.main_quit())
    window.connect("destroy", Gtk.main_quit)
    terminal.spawn_async(Vte.PtyFlags.DEFAULT, None, COMMAND, None, GLib.SpawnFlags.DEFAULT,
                         None, None, -1, None, None, None)
    window.show_all()

    def answer(reply):
        sys.stdout.write(json.dumps(reply) + "\n")
        sys.stdout.flush()

    # Rows are counted in the whole buffer, scrolled-off rows included; the
    # screen starts at the scroll bar's place.
    def visible_top():
        return int(terminal.get_vadjustment().get_value())

    def cursor_place():
        column, row = terminal.get_cursor_position()
        return [row - visible_top() + 1, column + 1]

    def on_request(source, _condition):
        line = source.readline()
        if not line:
            Gtk.main_quit()
            return False
        request = line.strip()
        if request == "rows":
            top = visible_top()
            text = terminal.get_text_range(top, 0, top + ROWS - 1, COLUMNS - 1, None, None)[0]
            rows = (text or "").split("\n")[:ROWS]
            rows += [""] * (ROWS - len(rows))
            answer({"rows": [r.rstrip() for r in rows], "cursor": cursor_place()})
        elif request == "cursor":
            answer({"cursor": cursor_place(),
                    "cell": [terminal.get_char_width(), terminal.get_char_height()]})
        elif request == "bells":
            answer({"bells": bells[0]})
        elif request == "window":
            answer({"window": window.get_window().get_xid()})
        else:
            answer({"error": "unknown request " + request})
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_request)
    Gtk.main()


if __name__ == "__main__":
    main()
