#!/usr/bin/env bash
# tools/lint in small trees made here, outside any git checkout as the
# unpacked source tarball is, with clang-format and clang-tidy: it finds the
# tree's C++ files itself and checks them (a clean tree passes, a badly
# formatted file fails and is named), it fails when it finds none, and it
# never reads its standard input, which here is a pipe that no one writes or
# closes (a read would wait until the deadline).
set -euo pipefail
project="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

clean=$'namespace base {\n\nint one() {\n  return 1;\n}\n\n}  // namespace base\n'
badly_formatted=$'namespace base {\nint   one( ) {return 1;}\n}\n'

# tree NAME FILE TEXT: a tree with the lint, the layer check, the project's
# settings of clang-format and clang-tidy, and FILE holding TEXT (no file when
# FILE is empty); its build folder's compilation database names FILE.
tree() {
  local dir=$work/$1
  mkdir -p "$dir/tools" "$dir/src" "$dir/build/lint"
  cp "$project"/tools/{lint,check-layers} "$dir/tools/"
  cp "$project"/.clang-format "$project"/.clang-tidy "$dir/"
  local entries=""
  if [ -n "$2" ]; then
    mkdir -p "$(dirname "$dir/$2")"
    printf '%s' "$3" >"$dir/$2"
    entries="{\"directory\": \"$dir\", \"command\": \"g++ -std=c++20 -c $dir/$2\", \"file\": \"$dir/$2\"}"
  fi
  echo "[$entries]" >"$dir/build/lint/compile_commands.json"
}

# case | file | the variable holding its text | status | what the output must hold
cases=(
  "clean|src/base/one.cpp|clean|0|lint: clean"
  "badly-formatted|src/base/one.cpp|badly_formatted|1|src/base/one.cpp"
  "badly-formatted-test|tests/base/one_test.cpp|badly_formatted|1|tests/base/one_test.cpp"
  "no-files|||2|lint: no C++ files"
)
fifo=$work/keyboard
mkfifo "$fifo"
exec 3<>"$fifo"  # a writer that never writes, so that a read waits
for entry in "${cases[@]}"; do
  IFS='|' read -r name file text expected holds <<<"$entry"
  tree "$name" "$file" "${text:+${!text}}"
  set +e
  output=$(MVQ_JOBS=1 timeout 120 "$work/$name/tools/lint" build/lint <"$fifo" 2>&1)
  status=$?
  set -e
  [ "$status" -ne 124 ] || fail "$name: the lint waited on its standard input: $output"
  [ "$status" -eq "$expected" ] || fail "$name: exit status $status, not $expected: $output"
  grep -q -F -- "$holds" <<<"$output" || fail "$name: the output lacks '$holds': $output"
  if grep -q -F "not a git repository" <<<"$output"; then fail "$name: the lint asked git: $output"; fi
done
exec 3>&-

[ "$failures" -eq 0 ] || exit 1
echo "lint: ${#cases[@]} cases"
