"""What every terminal is put through: the keys to send and what the quiz
must show after them. The same description serves every terminal; only the
way keys are sent and the screen is read differs (terminals.py).

Keys are written as text, each character typed as itself, with named keys
in braces: "abc{Home}{Ctrl+Left}". The names are the README's key names."""

import json
import os
from dataclasses import dataclass, field
from typing import Dict, Optional, Tuple

ROWS, COLUMNS = 25, 80
REPLY_ROW = 6  # the first question's "? "

QUESTIONS = [
    ("1. Which planet of the solar system is known as the Red Planet?",
     "[A] Venus [B] Jupiter [C] Mars", "C"),
    ("2. What is the chemical symbol of gold?", "[A] Ag [B] Au [C] Gd", "B"),
    ("3. Which is the largest ocean on Earth?",
     "[A] Atlantic Ocean [B] Indian Ocean [C] Pacific Ocean", "C"),
    ("4. Who wrote the play Romeo and Juliet?",
     "[A] William Shakespeare [B] Charles Dickens [C] Jane Austen", "A"),
    ("5. At what temperature in degrees Celsius does water boil at sea level?",
     "[A] 100 [B] 90 [C] 120", "A"),
    ("6. Which is the smallest prime number?", "[A] 0 [B] 2 [C] 1", "B"),
    ("7. What is the capital city of Australia?", "[A] Sydney [B] Melbourne [C] Canberra", "C"),
    ("8. How many sides does a hexagon have?", "[A] Five [B] Six [C] Eight", "B"),
    ("9. Which gas do green plants take in from the air for photosynthesis?",
     "[A] Oxygen [B] Nitrogen [C] Carbon dioxide", "C"),
    ("10. In which year did people first land on the Moon?", "[A] 1969 [B] 1959 [C] 1979", "A"),
]

# The X key names (xdotool's) of the README's keys.
KEY_NAMES = {
    "Enter": "Return", "Esc": "Escape", "Tab": "Tab", "Shift+Tab": "shift+Tab",
    "Backspace": "BackSpace", "Ctrl+Backspace": "ctrl+BackSpace", "Ins": "Insert",
    "Del": "Delete", "Home": "Home", "End": "End", "Ctrl+Home": "ctrl+Home",
    "Ctrl+End": "ctrl+End", "Left": "Left", "Right": "Right", "Up": "Up", "Down": "Down",
    "Ctrl+Left": "ctrl+Left", "Ctrl+Right": "ctrl+Right", "PgUp": "Prior", "PgDn": "Next",
    "Ctrl+Enter": "ctrl+Return", "F1": "F1", "F5": "F5", "F12": "F12", "Ctrl+F9": "ctrl+F9",
    "Shift+F9": "shift+F9", "Alt+a": "alt+a", "Alt+1": "alt+1",
}
for _letter in "abcefhijknrtu":
    KEY_NAMES["Ctrl+" + _letter.upper()] = "ctrl+" + _letter
KEY_NAMES.update({"Ctrl+\\": "ctrl+backslash", "Ctrl+]": "ctrl+bracketright"})

# The X key names of the characters typed as themselves.
_CHARACTER_NAMES = {
    " ": "space", "_": "underscore", "é": "eacute", "☺": "U263A", ",": "comma", ".": "period",
}


def key_names(keys, substitutes=None):
    """The X key names for `keys`, where a terminal's substitutes (what a
    user of that terminal types for a key) replace the plain names."""
    substitutes = substitutes or {}
    names = []
    i = 0
    while i < len(keys):
        if keys[i] == "{":
            close = keys.index("}", i)
            name = keys[i + 1:close]
            i = close + 1
            names.extend(substitutes.get(name) or [KEY_NAMES[name]])
        else:
            c = keys[i]
            i += 1
            names.append(_CHARACTER_NAMES.get(c, c))
    return names


def key_line():
    """The bottom row with the key line on: the numbers 1 to 10 at columns
    1, 9, 17 and so on, every text field blank."""
    row = ""
    for key in range(1, 11):
        row = row.ljust(8 * (key - 1)) + str(key)
    return row


@dataclass
class Shows:
    """What the terminal shows: the given rows (trailing blanks left out),
    the cursor's place and shape, the bottom row's key line, and the bells
    that the keys rang (where the terminal lets them be counted)."""
    rows: Dict[int, str] = field(default_factory=dict)
    cursor: Optional[Tuple[int, int]] = None
    shape: Optional[str] = None  # "underline" or "block"
    key_line: Optional[bool] = False
    bells: Optional[int] = None


def reply(text, column, shape="underline", key_line=False, bells=None, row=REPLY_ROW):
    """The reply's row as "? " and `text`, the cursor at `column`."""
    return Shows(rows={row: ("? " + text).rstrip() or "?"}, cursor=(row, column), shape=shape,
                 key_line=key_line, bells=bells)


@dataclass
class Case:
    """A key (or a few) tried on the first reply. The line is emptied with
    Ctrl+U, `setup` brings it to `before`; then `keys` must show `after`.
    `instead` names what a terminal that sends something else shows."""
    name: str
    setup: str
    before: Shows
    keys: str
    after: Shows
    instead: Dict[str, Shows] = field(default_factory=dict)


DIGITS = "0123456789" * 9

# Every key of the README's key table, on the first reply. The cursor's
# column is 3 plus the edit position.
KEY_CASES = [
    Case("Home", "abc", reply("abc", 6), "{Home}", reply("abc", 3)),
    Case("End", "abc{Ctrl+K}", reply("abc", 3), "{End}", reply("abc", 6)),
    Case("Left", "abc", reply("abc", 6), "{Left}", reply("abc", 5)),
    Case("Right", "abc{Ctrl+K}", reply("abc", 3), "{Right}", reply("abc", 4)),
    Case("Right at the end (a blank)", "abc", reply("abc", 6), "{Right}x",
         reply("abc x", 8)),
    # "_" is no word character: the word moves stop on either side of it.
    Case("Ctrl+Left", "abc de_f9 g", reply("abc de_f9 g", 14), "{Ctrl+Left}{Ctrl+Left}",
         reply("abc de_f9 g", 10)),
    Case("Ctrl+Right", "abc de_f9 g{Ctrl+K}", reply("abc de_f9 g", 3),
         "{Ctrl+Right}{Ctrl+Right}", reply("abc de_f9 g", 10)),
    Case("Ins", "abc{Ctrl+K}", reply("abc", 3), "{Ins}X", reply("Xabc", 4, "block"),
         instead={"does nothing": reply("Xbc", 4)}),
    Case("Del", "abc{Ctrl+K}", reply("abc", 3), "{Del}", reply("bc", 3)),
    Case("Backspace", "abc", reply("abc", 6), "{Backspace}", reply("ab", 5)),
    # Tab in insert mode (Ctrl+R) keeps it on.
    Case("Tab", "Xbc{Ctrl+K}{Right}{Ctrl+R}", reply("Xbc", 4, "block"), "{Tab}",
         reply("X       bc", 11, "block")),
    Case("Esc", "abc{Ctrl+R}", reply("abc", 6, "block"), "{Esc}", reply("", 3)),
    Case("Ctrl+End", "abc{Ctrl+K}{Right}", reply("abc", 4), "{Ctrl+End}", reply("a", 4)),
    Case("Ctrl+T", "ab", reply("ab", 5), "{Ctrl+T}", reply("ab", 5, key_line=True)),
    Case("Ctrl+T again", "ab", reply("ab", 5, key_line=True), "{Ctrl+T}", reply("ab", 5)),
] + [
    # Keys of no use: the bell, the line unchanged (x shows that the key was
    # handled); F1 to F12 alone give nothing at all.
    Case(key, "abc", reply("abc", 6), "{%s}x" % key, reply("abcx", 7, bells=bells),
         instead={"sends Home": reply("xbc", 4)} if key == "Ctrl+Home" else {})
    for key, bells in [("Up", 1), ("Down", 1), ("PgUp", 1), ("PgDn", 1), ("Ctrl+Home", 1),
                       ("Shift+Tab", 1), ("Ctrl+F9", 1), ("Shift+F9", 1), ("F1", 0), ("F5", 0),
                       ("F12", 0)]
] + [
    Case("Alt+letter, Alt+digit", "abc", reply("abc", 6), "{Alt+a}{Alt+1}x",
         reply("abcx", 7, bells=2),
         instead={"enters á and ±": reply("abcá±x", 9), "enters á and 1": reply("abcá1x", 9)}),
    Case("Ctrl+Backspace", "ab", reply("ab", 5), "{Ctrl+Backspace}", reply("ab⌂", 6),
         instead={"sends Backspace": reply("a", 4)}),
    # Ctrl+Enter ends insert mode, so that x then overwrites the "a"; a
    # terminal that sends Enter for it finishes the line instead, and x goes
    # to the second question.
    Case("Ctrl+Enter", "ab{Ctrl+K}{Ctrl+R}", reply("ab", 3, "block"), "{Ctrl+Enter}x",
         reply("xb", 4), instead={"sends Enter": reply("x", 4, row=11)}),
] + [
    # The control keys of the key table's second column: one byte each where
    # the terminal sends plain control codes, a sequence of their own in
    # kitty's protocol and in xterm's modifyOtherKeys.
    Case("Ctrl+B", "abc", reply("abc", 6), "{Ctrl+B}", reply("abc", 3)),
    Case("Ctrl+F", "abc de{Ctrl+K}", reply("abc de", 3), "{Ctrl+F}", reply("abc de", 7)),
    Case("Ctrl+N", "abc{Ctrl+K}", reply("abc", 3), "{Ctrl+N}", reply("abc", 6)),
    Case("Ctrl+E", "abc{Ctrl+K}{Right}", reply("abc", 4), "{Ctrl+E}", reply("a", 4)),
    Case("Ctrl+\\", "abc{Ctrl+K}", reply("abc", 3), "{Ctrl+\\}", reply("abc", 4)),
    Case("Ctrl+]", "abc", reply("abc", 6), "{Ctrl+]}", reply("abc", 5)),
    Case("Ctrl+H", "abc", reply("abc", 6), "{Ctrl+H}", reply("ab", 5)),
    Case("Ctrl+I", "X", reply("X", 4), "{Ctrl+I}", reply("X", 11)),
    # Ctrl+J ends insert mode: x then overwrites the "a".
    Case("Ctrl+J", "ab{Ctrl+K}{Ctrl+R}", reply("ab", 3, "block"), "{Ctrl+J}x", reply("xb", 4)),
] + [
    # Glyphs: é is code page 437's 130; ☺ typed and Ctrl+A both enter 1.
    Case("é, ☺ and Ctrl+A", "", reply("", 3), "é☺{Ctrl+A}", reply("é☺☺", 6)),
    # A line of 90 characters wraps after the 80th column; Esc blanks both
    # rows and goes back after "? ".
    Case("a wrapped line", "", reply("", 3), DIGITS,
         Shows(rows={6: "? " + DIGITS[:78], 7: DIGITS[78:]}, cursor=(7, 13),
               shape="underline")),
    Case("Esc after a wrapped line", DIGITS,
         Shows(rows={6: "? " + DIGITS[:78], 7: DIGITS[78:]}, cursor=(7, 13)), "{Esc}",
         Shows(rows={6: "?", 7: ""}, cursor=(6, 3), shape="underline")),
]

# The window made 100 x 30 and then 80 x 25 again, with the line in insert
# mode: the quiz draws the whole screen anew at each size, and the line, its
# place and its mode are as they were (X then goes in before the "a").
def resized():
    before = first_screen()
    before.rows[REPLY_ROW] = "? abc"
    before.shape = "block"
    after = reply("Xabc", 4, "block")
    return Case("a resize to 100 x 30 and back", "abc{Ctrl+K}{Ctrl+R}", before, "X", after)


# Cases run last on the first reply of the second run, before the break:
# a terminal that sends Enter for Ctrl+Enter finishes that line.
LAST_CASES = ["Ctrl+Enter"]


def first_screen():
    question, choices, _ = QUESTIONS[0]
    rows = {1: "Mirvaket Quiz", 2: "", 3: question, 4: "", 5: choices, 6: "?"}
    rows.update({row: "" for row in range(7, ROWS + 1)})
    return Shows(rows=rows, cursor=(REPLY_ROW, 3), shape="underline", key_line=None)


def prompt_row(number):
    """The row of question `number`'s "? " (from 1): five rows a question,
    the text area (rows 1 to 24) scrolled once it is full."""
    return min(REPLY_ROW + 5 * (number - 1), ROWS - 1)


def question_shown(number, key_line=True):
    """Question `number` waiting for its reply, its text three rows above
    the prompt and its choices right above it."""
    question, choices, _ = QUESTIONS[number - 1]
    row = prompt_row(number)
    return Shows(rows={row - 3: question, row - 1: choices, row: "?"}, cursor=(row, 3),
                 shape="underline", key_line=key_line)


@dataclass
class Step:
    """One step of a whole run: keys and what they must show."""
    name: str
    keys: str
    after: Shows


def whole_run():
    """The steps of a whole run from the first reply to the end, the key line
    on all along: it stays on the bottom row while the text area scrolls."""
    steps = [Step("Ctrl+T before the first reply", "{Ctrl+U}{Ctrl+T}",
                  reply("", 3, key_line=True))]
    for number in range(1, 11):
        answer = QUESTIONS[number - 1][2]
        if number == 5:
            # The prompt is on the text area's last row: a reply that reaches
            # the last column scrolls the text area, the cursor then in
            # column 1 of the last row.
            long = "x" * 78
            steps.append(Step("a reply to the bottom right scrolls the text area", long, Shows(
                rows={ROWS - 2: "? " + long, ROWS - 1: "", ROWS - 3: QUESTIONS[4][1]},
                cursor=(ROWS - 1, 1), shape="underline", key_line=True)))
            steps.append(Step("Esc after it", "{Esc}", reply(
                "", 3, key_line=True, row=ROWS - 2)))
        after = (question_shown(number + 1) if number < 10 else Shows(
            rows={20: "Score:  10 /10", 21: "Thank you for playing our little game! :)", 22: "",
                  23: "Code: kavro", 24: "?"}, cursor=(24, 3), shape="underline",
            key_line=True))
        steps.append(Step("reply %d, then %s" % (
            number, "question %d" % (number + 1) if number < 10 else "the score"),
            answer + "{Enter}", after))
    return steps


def breaks_off(row, texts):
    """Ctrl+C after "abc" with the cursor on the "a", on the reply at `row`:
    the break report right behind the whole text, the exit prompt below.
    `texts` are the program's message texts by name (message_texts())."""
    return Case("Ctrl+C (break, exit prompt)", "abc{Ctrl+K}", reply("abc", 3, row=row),
                "{Ctrl+C}", Shows(rows={row: "? abc" + texts["breakText"],
                                        row + 1: texts["hitAnyKey"]},
                                  key_line=None))


def message_texts(quiz):
    """The program's texts from its message table by their names in
    base::message ("hitAnyKey"), from the JSON file that the build of `quiz`
    writes (tests/support/message_texts.json beside it), or the file that
    MVQ_MESSAGE_TEXTS names: the scenario holds no text of its own."""
    path = os.environ.get("MVQ_MESSAGE_TEXTS") or os.path.join(
        os.path.dirname(quiz), "tests", "support", "message_texts.json")
    try:
        with open(path, encoding="utf-8") as file:
            return json.load(file)
    except OSError as why:
        raise FileNotFoundError("no message texts at %s (%s): build the quiz with its tests, "
                                "or name the file in MVQ_MESSAGE_TEXTS" % (path, why.strerror))
