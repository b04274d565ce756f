#!/usr/bin/env bash
# The names of the build's tests: each is unique, none holds a dump of a
# parameter's bytes or an address, and each test program lists the same
# names on every run (a name made from an address would differ between two
# runs, as it differs between two builds). A cross build's test programs
# run under node or wine; there only the names are checked.
# Usage: test_names_test.sh BUILD_DIR
set -euo pipefail
build=$1
failures=0

names=$(ctest --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: //p')
duplicates=$(sort <<<"$names" | uniq -d)
if [ -n "$duplicates" ]; then
  echo "names given to more than one test:"
  echo "$duplicates"
  failures=$((failures + 1))
fi
dumps=$(grep -E 'object <|GetParam|TypeParam|0x[0-9a-fA-F]{6,}' <<<"$names" || true)
if [ -n "$dumps" ]; then
  echo "names holding a parameter's bytes:"
  echo "$dumps"
  failures=$((failures + 1))
fi

# Each test program's own list, without the comments that print parameters.
listed() { "$1" --gtest_list_tests | sed 's/ *#.*//'; }
for program in "$build"/tests/mvq_*_tests; do
  [ -x "$program" ] || continue
  if [ "$(listed "$program")" != "$(listed "$program")" ]; then
    echo "$(basename "$program") lists other names on another run"
    failures=$((failures + 1))
  fi
done

count=$(grep -c . <<<"$names")
if [ "$failures" -gt 0 ]; then
  echo "test names: $failures problems among $count tests"
  exit 1
fi
echo "test names: $count tests, each name unique and the same on every run"
