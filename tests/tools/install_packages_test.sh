#!/usr/bin/env bash
# tools/install-packages in a sandbox of stand-in commands (id, sudo,
# apt-get), each case a user and a set of packages: nothing to do when every
# package is there; without root and without sudo, one message that names the
# missing packages and the apt-get line, and apt-get never run; with sudo,
# apt-get run through it, quietly, with its output only in the log; a failed
# install shows the log's end.
set -euo pipefail
installer="$(cd "$(dirname "$0")/../.." && pwd)/tools/install-packages"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A package that every Debian system has, and one that none has.
present=dpkg
missing=mvq-no-such-package

# stand-ins NAME UID SUDO APT: a folder of commands for one case: `id -u`
# answers UID, sudo exists when SUDO is yes, and apt-get records its
# arguments and fails when APT is fail.
stand_ins() {
  local bin=$work/$1/bin
  mkdir -p "$bin"
  for tool in dpkg-query grep dirname sed tail mkdir env cat; do ln -sf "$(command -v "$tool")" "$bin/$tool"; done
  printf '#!/bin/sh\necho %s\n' "$2" >"$bin/id"
  [ "$3" = yes ] && printf '#!/bin/sh\necho "sudo $*" >>"%s/calls"\nexec "$@"\n' "$work/$1" >"$bin/sudo"
  printf '#!/bin/sh\necho "apt-get $*" >>"%s/calls"\necho "Reading package lists..."\n%s\n' \
    "$work/$1" "$([ "$4" = fail ] && echo 'echo "E: Unable to locate package"; exit 100' || echo 'echo "0 upgraded, 1 newly installed, 0 to remove and 0 not upgraded."')" \
    >"$bin/apt-get"
  chmod +x "$bin"/*
  echo "$bin"
}

# case | uid | sudo | apt-get | packages | status | what the output must hold | calls must hold
cases=(
  "all-there|1000|no|ok|$present|0||"
  "no-root-no-sudo|1000|no|ok|$present $missing|1|needs these Debian packages, and installing them needs root or sudo|"
  "sudo|1000|yes|ok|$missing|0|Packages added: 1|sudo env DEBIAN_FRONTEND=noninteractive apt-get install"
  "root|0|no|ok|$missing|0|Packages added: 1|apt-get install -y -q -o Dpkg::Use-Pty=0 --no-install-recommends $missing"
  "failing|0|no|fail|$missing|1|E: Unable to locate package|apt-get update"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name uid sudo apt packages expected holds calls <<<"$entry"
  bin=$(stand_ins "$name" "$uid" "$sudo" "$apt")
  read -r -a list <<<"$packages"
  set +e
  output=$(PATH=$bin MVQ_APT_LOG=$work/$name/apt.log /bin/bash "$installer" "${list[@]}" 2>&1)
  status=$?
  set -e
  [ "$status" -eq "$expected" ] || fail "$name: exit status $status, not $expected: $output"
  [ -z "$holds" ] || grep -q -F -- "$holds" <<<"$output" || fail "$name: the output lacks '$holds': $output"
  recorded=$(cat "$work/$name/calls" 2>/dev/null || true)
  if [ -z "$calls" ]; then
    [ -z "$recorded" ] || fail "$name: apt-get or sudo ran: $recorded"
  else
    grep -q -F -- "$calls" <<<"$recorded" || fail "$name: no call '$calls' among: $recorded"
  fi
  case $name in
    no-root-no-sudo)
      grep -q -F "$missing" <<<"$output" || fail "$name: the missing package is not named"
      if grep -q -F -- " $present" <<<"$output"; then fail "$name: a package already there is named"; fi ;;
    sudo | root)
      if grep -q -F "Reading package lists" <<<"$output"; then fail "$name: apt-get's output was shown"; fi
      grep -q -F "Reading package lists" "$work/$name/apt.log" || fail "$name: apt-get's output is not in the log" ;;
  esac
done

[ "$failures" -eq 0 ] || exit 1
echo "install-packages: ${#cases[@]} cases"
