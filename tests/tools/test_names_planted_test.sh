#!/usr/bin/env bash
# tools/test_names_test.sh on small build folders made here, each holding a
# list of planted test names and a test program: good names pass, a name
# given twice, one with a raw byte dump of a parameter or an address, one
# with a printed parameter, and a program that lists other names on another
# run each fail, and the check names the culprit.
set -euo pipefail
checker="$(cd "$(dirname "$0")" && pwd)/test_names_test.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
n=0

# A program that lists the same cases on every run; the value printed in its
# comment changes from run to run, as an address would, and is no part of a
# name.
stable='echo "Editor/EditCommands."; echo "  Change/overwrite  # GetParam() = <$$>"'
# A program whose case is named by something that changes from run to run.
unstable='echo "Replies/QuizScore."; echo "  Counts/p$$"'

# names, parted by "|" | the program's listing | expected: pass, or the
# text the refusal must hold
cases=(
  "Editor/EditCommands.Change/overwrite|Sim.EveryBellIsHeard<0>|layer_order_check|$stable|pass"
  "A.b|C.d|A.b|$stable|A.b"
  "A.b|Replies/QuizScore.Counts/56-byte object <80-6F F6-6E>|$stable|56-byte object <80-6F F6-6E>"
  "A.b|Terminals/DisplaySizes.Size/0x55d0c0a0e2f0|$stable|Size/0x55d0c0a0e2f0"
  "Editor/EditCommands.Change/overwrite  # GetParam() = 1|$stable|# GetParam() = 1"
  "Sim.Runs<Sim/PlatformContract/Sim.  # TypeParam = platform::SimSide>|$stable|TypeParam = platform::SimSide"
  "A.b|$unstable|mvq_planted_tests lists other names"
)

for entry in "${cases[@]}"; do
  IFS='|' read -r -a fields <<<"$entry"
  expected=${fields[-1]}
  program=${fields[-2]}
  build="$work/$((++n))"
  mkdir -p "$build/tests"
  for name in "${fields[@]:0:${#fields[@]}-2}"; do
    printf 'add_test([==[%s]==] /bin/true)\n' "$name"
  done >"$build/CTestTestfile.cmake"
  printf '#!/bin/sh\n%s\n' "$program" >"$build/tests/mvq_planted_tests"
  chmod +x "$build/tests/mvq_planted_tests"
  set +e
  output=$("$checker" "$build" 2>&1)
  status=$?
  set -e
  if [ "$expected" = pass ]; then
    if [ "$status" -ne 0 ]; then
      echo "FAIL: case $n was refused: $output"
      failures=$((failures + 1))
    fi
  elif [ "$status" -eq 0 ] || ! grep -q -F -- "$expected" <<<"$output"; then
    echo "FAIL: case $n was not refused naming \"$expected\" (status $status): $output"
    failures=$((failures + 1))
  fi
done

[ "$failures" -eq 0 ] && echo "test names check: every planted case as expected"
exit $((failures > 0))
