#!/usr/bin/env bash
# The .deb unpacked into a scratch root as dpkg would install it: its files
# in their places, its fields, and the quiz run from there with redirected
# input, writing what the program of the build writes.
#   deb_test.sh PACKAGE.deb VERSION BUILT-PROGRAM
set -euo pipefail
deb=$1 version=$2 built=$3
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

dpkg-deb -x "$deb" "$root"

# path | what it must be
files=(
  "usr/games/mirvaket-quiz|executable"
  "usr/share/man/man6/mirvaket-quiz.6.gz|gzip"
  "usr/share/doc/mirvaket-quiz/copyright|text"
  "usr/share/doc/mirvaket-quiz/changelog.gz|gzip"
)
expected=()
for entry in "${files[@]}"; do
  IFS='|' read -r path kind <<<"$entry"
  expected+=(-e "$path")
  case $kind in
    executable) [ -x "$root/$path" ] || fail "$path is missing or not executable" ;;
    gzip) gzip -t "$root/$path" 2>/dev/null || fail "$path is missing or not gzip" ;;
    text) [ -s "$root/$path" ] || fail "$path is missing or empty" ;;
  esac
done
unexpected=$(find "$root" -type f -printf '%P\n' | grep -v -x -F "${expected[@]}" || true)
[ -z "$unexpected" ] || fail "files that do not belong in the package: $unexpected"

# field | the value it must match (an extended regular expression)
fields=(
  "Package|^mirvaket-quiz$"
  "Version|^${version//./\\.}$"
  "Section|^games$"
  "Depends|^libc6 \\(>= [0-9.]+\\)"
)
for entry in "${fields[@]}"; do
  IFS='|' read -r field pattern <<<"$entry"
  value=$(dpkg-deb -f "$deb" "$field")
  grep -q -E "$pattern" <<<"$value" || fail "field $field is '$value', not matching $pattern"
done

program=$root/usr/games/mirvaket-quiz
# The version line as the README and the man page have it found.
found=$(grep -a -o 'Mirvaket Quiz [0-9][0-9.]*' "$program" || true)
[ "$found" = "Mirvaket Quiz $version" ] || fail "the program's version line is '$found', not 'Mirvaket Quiz $version'"
zcat "$root/usr/share/man/man6/mirvaket-quiz.6.gz" | grep -q -F "Mirvaket Quiz $version" ||
  fail "the man page does not name version $version"
grep -q -F "Copyright: 2026 The Mirvaket Quiz developers" "$root/usr/share/doc/mirvaket-quiz/copyright" ||
  fail "the copyright file names no copyright holder"

# A whole run with every reply right, from the installed program and from
# the build's own.
replies='C\nB\nC\nA\nA\nB\nC\nB\nC\nA\n\n'
printf '%b' "$replies" | env -i "$program" >"$root/installed.out" || fail "the installed program failed"
printf '%b' "$replies" | env -i "$built" >"$root/built.out"
grep -q -a -F "Score:  10 /10" "$root/installed.out" || fail "the installed program's run shows no score of 10"
cmp -s "$root/installed.out" "$root/built.out" || fail "the installed program writes other bytes than the built one"

[ "$failures" -eq 0 ] || exit 1
echo "the .deb installs and its quiz runs"
