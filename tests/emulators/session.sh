#!/bin/sh
# What runs in the terminal under test: notes its device, then runs the quiz
# twice, each time when Enter is pressed, and notes the terminal's mode
# (stty -g) before and after each run and the run's exit status. The runner
# reads the notes from DIR.
#   session.sh DIR QUIZ
dir=$1
quiz=$2
# The cursor's colour, for a terminal that takes it only by OSC 12.
[ -n "${MVQ_CURSOR_COLOUR:-}" ] && printf '\033]12;%s\007' "$MVQ_CURSOR_COLOUR"
tty >"$dir/tty"
# What the terminal answers to the question for the cursor style (DECRQSS
# for DECSCUSR), with its device attributes behind it (which every terminal
# answers), as the quiz asks them: noted for the report, ESC written as \e.
mode=$(stty -g)
stty raw -echo min 0 time 10
printf '\033P$q q\033\\\033[c'
dd bs=1 count=200 2>/dev/null | sed 's/\x1b/\\e/g' >"$dir/answers"
stty "$mode"
# A terminal that does not know DECRQSS may show a part of it (screen does).
printf '\033[H\033[2J'
printf 'mvq: ready\n'
for run in 1 2; do
  read -r _
  stty -g >"$dir/stty.before.$run"
  "$quiz"
  status=$?
  stty -g >"$dir/stty.$run"
  echo "$status" >"$dir/status.$run"
  printf 'mvq: ended %s\n' "$run"
done
read -r _
