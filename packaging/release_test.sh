#!/usr/bin/env bash
# The release made a second time, from the source tarball unpacked elsewhere:
# in another folder, with other file times, group-writable files and the
# files made in the reverse of the tarball's order (so that a folder lists
# them in another order where the file system keeps the order they were made
# in). With `file` or dpkg-shlibdeps missing, or a dpkg-shlibdeps that finds
# no library, the release fails and says why; with them it warns about the
# placeholder maintainer and gives a .deb and a tarball with the same SHA-256
# sums as the first build's. (CPack itself also looks for `file` and
# dpkg-shlibdeps outside the PATH, where they are on this machine: these
# cases show the release's own check.)
#   release_test.sh NAME.tar.gz FIRST-SHA256SUMS
set -euo pipefail
tarball=$(realpath "$1") first_sums=$(realpath "$2")
work=$(mktemp -d)
umask 0002  # the second build under another umask than the usual one
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir "$work/unpacked"
tar -tzf "$tarball" | LC_ALL=C sort -r >"$work/order"
tar -xzf "$tarball" -C "$work/unpacked" --no-recursion --touch -T "$work/order"
chmod -R g+w "$work/unpacked"
top=$work/unpacked/$(basename "$tarball" .tar.gz)
cd "$top"
cmake --preset release >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
cmake --build --preset release --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-4}" >"$work/build.log" 2>&1 ||
  { cat "$work/build.log"; exit 1; }

# commands_without NAME FOLDER [STAND-IN]: FOLDER holds every command of the
# PATH but NAME, in the PATH's order of precedence; with STAND-IN, NAME is
# that script instead.
commands_without() {
  local folders dir
  mkdir -p "$2"
  IFS=: read -r -a folders <<<"$PATH"
  for ((i = ${#folders[@]} - 1; i >= 0; i--)); do
    dir=${folders[i]}
    [ -d "$dir" ] && [ -n "$(ls -A "$dir")" ] && ln -s -f -t "$2" "$dir"/*
  done
  rm -f "$2/$1"
  if [ -n "${3:-}" ]; then
    printf '%s\n' "$3" >"$2/$1"
    chmod +x "$2/$1"
  fi
}

# case | command taken away or replaced | its stand-in | what the failure says
no_library=$'#!/bin/sh\n[ "$1" = --version ] && exec /usr/bin/dpkg-shlibdeps --version\nexit 0'
cases=(
  "no-file|file||the .deb needs file (Debian's package file)"
  "no-dpkg-shlibdeps|dpkg-shlibdeps||the .deb needs dpkg-shlibdeps (Debian's package dpkg-dev)"
  "no-library-found|dpkg-shlibdeps|no_library|has no Depends field"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name command stand_in says <<<"$entry"
  commands_without "$command" "$work/$name" "${stand_in:+${!stand_in}}"
  if PATH=$work/$name cmake --build --preset release-files >"$work/$name.log" 2>&1; then
    fail "$name: the release passed"
  fi
  grep -q -F "$says" "$work/$name.log" || fail "$name: the output lacks '$says': $(tail -n 20 "$work/$name.log")"
  [ ! -e build/release/dist/SHA256SUMS ] || fail "$name: the release folder was made"
done

cmake --build --preset release-files >"$work/release.log" 2>&1 || { cat "$work/release.log"; exit 1; }
grep -q -F "placeholder" "$work/release.log" || fail "no warning about the placeholder maintainer"
second_sums=build/release/dist/SHA256SUMS
for file in "$(basename "$tarball")" "$(sed -n 's/^[0-9a-f]*  \(.*\.deb\)$/\1/p' "$first_sums")"; do
  first=$(grep -F "  $file" "$first_sums") second=$(grep -F "  $file" "$second_sums" || true)
  [ "$first" = "$second" ] || fail "$file: the second build's sum differs: '$second', not '$first'"
done

# The maintainer's address: warned about while it is a placeholder (under a
# reserved domain, or none at all), not once it is set.
# maintainer | warned
maintainers=(
  "The Mirvaket Quiz developers <mirvaket-quiz@example.org>|yes"
  "Ann Packer <ann@lists.example>|yes"
  "Ann Packer|yes"
  "Ann Packer <ann@mirvaket.quiz>|no"
)
for entry in "${maintainers[@]}"; do
  IFS='|' read -r maintainer warned <<<"$entry"
  output=$(cmake -DMAINTAINER="$maintainer" -P packaging/release_needs.cmake 2>&1)
  if grep -q -F "placeholder" <<<"$output"; then got=yes; else got=no; fi
  [ "$got" = "$warned" ] || fail "maintainer '$maintainer': warned $got, not $warned: $output"
done

[ "$failures" -eq 0 ] || exit 1
echo "the release fails without file and dpkg-shlibdeps, and makes the same files again"
