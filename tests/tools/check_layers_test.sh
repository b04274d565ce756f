#!/usr/bin/env bash
# tools/check-layers on small source folders made here, each with one include
# planted in one file: the ones that point down the layer order pass, every
# one that points up or sideways fails and names the file and line.
set -euo pipefail
checker="$(cd "$(dirname "$0")/../.." && pwd)/tools/check-layers"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
n=0

# file that includes | the include | expected: pass or fail
cases=(
  "frame/frame.cpp|console/screen.h|pass"
  "quiz/quiz.cpp|base/unwind.h|pass"
  "console/screen.cpp|platform/platform.h|pass"
  "platform/sim/sim_pc.cpp|platform/text_memory.h|pass"
  "platform/posix/fault_handler.cpp|base/call_place.h|pass"
  "platform/posix/painter.cpp|platform/posix/cp437.h|pass"
  "main.cpp|platform/posix/posix_platform.h|pass"
  "console/prompted_input.cpp|frame/frame.h|fail"
  "console/line_editor.h|quiz/quiz.h|fail"
  "quiz/quiz.cpp|frame/frame.h|fail"
  "platform/text_memory.cpp|console/console.h|fail"
  "platform/posix/key_decoder.cpp|console/line_editor.h|fail"
  "base/messages.cpp|platform/platform.h|fail"
  "base/unwind.h|frame/frame.h|fail"
  "platform/sim/sim_pc.cpp|platform/posix/painter.h|fail"
  "platform/posix/painter.cpp|platform/sim/sim_pc.h|fail"
  "console/screen.cpp|platform/sim/sim_pc.h|fail"
  "frame/frame.cpp|platform/posix/signals.h|fail"
  "widgets/menu.cpp|base/unwind.h|fail"
)

for entry in "${cases[@]}"; do
  IFS='|' read -r file include expected <<<"$entry"
  tree="$work/$((++n))/src"
  mkdir -p "$tree/$(dirname "$file")"
  # A harmless first line, so that the planted include stands on line 3.
  printf '// fixture\n#include <string>\n#include "%s"\n' "$include" >"$tree/$file"
  set +e
  output=$("$checker" "$tree" 2>&1)
  status=$?
  set -e
  if [ "$expected" = pass ]; then
    if [ "$status" -ne 0 ]; then
      echo "FAIL: $file including $include was refused: $output"
      failures=$((failures + 1))
    fi
  elif [ "$status" -ne 1 ] || ! grep -q -F "$tree/$file" <<<"$output"; then
    echo "FAIL: $file including $include was not refused by name (status $status): $output"
    failures=$((failures + 1))
  elif [ "${file%%/*}" != widgets ] && ! grep -q -F "$tree/$file:3: includes $include" <<<"$output"; then
    echo "FAIL: the refusal of $file including $include does not name line 3: $output"
    failures=$((failures + 1))
  fi
done

# The project's own sources keep the order.
if ! output=$("$checker" 2>&1); then
  echo "FAIL: the tree breaks the layer order: $output"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "check-layers: every case as expected"
exit $((failures > 0))
