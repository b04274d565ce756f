#!/usr/bin/env bash
# tools/play and tools/release in a sandbox of stand-in commands (dpkg-query,
# apt-get, cmake, the quiz), each case the commands and Debian packages the
# machine has: what is missing is installed before the build starts, and only
# that; a failed install ends the script before any build; what the install
# and the build say goes to standard error, so that tools/play's standard
# output holds the quiz's bytes alone and tools/release's nothing.
set -euo pipefail
source_tools="$(cd "$(dirname "$0")/../.." && pwd)/tools"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# stand_in NAME FOLDER CASE: a stand-in command in FOLDER that records its
# arguments. cmake also prints them on its standard output, as the real one
# prints its steps, and its build step makes a quiz that writes back what it
# reads.
stand_in() {
  local file=$2/$1
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n' "$1" "$work/$3" >"$file"
  if [ "$1" = cmake ]; then
    cat >>"$file" <<'EOF'
echo "-- cmake $*"
if [ "$*" = "--build --preset release" ]; then
  mkdir -p build/release
  printf '#!/bin/sh\nexec cat\n' >build/release/mirvaket-quiz
  chmod +x build/release/mirvaket-quiz
fi
EOF
  fi
  chmod +x "$file"
}

# sandbox CASE COMMANDS PACKAGES APT: the case's tree (the scripts copied) and
# its folder of commands: those of COMMANDS as stand-ins, dpkg-query that
# knows PACKAGES as installed, and apt-get that installs what it is given
# (the stand-in command of cmake, ninja-build or g++, or a name that
# dpkg-query knows from then on) or fails when APT is fail.
sandbox() {
  local dir=$work/$1 tool name
  mkdir -p "$dir/tree/tools" "$dir/bin" "$dir/packages"
  cp "$source_tools"/{play,release,install-packages} "$dir/tree/tools/"
  for tool in bash dirname grep sed tail mkdir env cat chmod cp; do
    ln -s "$(command -v "$tool")" "$dir/bin/$tool"
  done
  printf '#!/bin/sh\necho 0\n' >"$dir/bin/id"
  for name in cmake ninja g++; do stand_in "$name" "$dir/packages" "$1"; done
  for name in $2; do cp "$dir/packages/$name" "$dir/bin/"; done
  printf '%s\n' $3 >"$dir/installed"
  cat >"$dir/bin/dpkg-query" <<EOF
#!/bin/sh
for last; do :; done
grep -q -x -F "\$last" "$dir/installed" && echo 'install ok installed'
EOF
  cat >"$dir/bin/apt-get" <<EOF
#!/bin/bash
echo "apt-get \$*" >>"$dir/calls"
echo "Reading package lists..."
[ "\$1" = install ] || exit 0
[ "$4" = fail ] && { echo "E: Unable to locate package"; exit 100; }
count=0
for package; do
  case \$package in
    -* | install | Dpkg::*) continue ;;
    ninja-build) cp "$dir/packages/ninja" "$dir/bin/" ;;
    cmake | g++) cp "$dir/packages/\$package" "$dir/bin/" ;;
    *) echo "\$package" >>"$dir/installed" ;;
  esac
  count=\$((count + 1))
done
echo "0 upgraded, \$count newly installed, 0 to remove and 0 not upgraded."
EOF
  chmod +x "$dir/bin"/*
}

install_line='apt-get install -y -q -o Dpkg::Use-Pty=0 --no-install-recommends'
# case | script | commands there | packages there | apt-get | status | packages installed | calls after the install
cases=(
  "play-installs-cmake|play|ninja g++|dpkg|ok|0|cmake|cmake --preset release;cmake --build --preset release"
  "play-needs-nothing|play|cmake ninja g++|dpkg|ok|0||cmake --preset release;cmake --build --preset release"
  "play-install-fails|play|g++|dpkg|fail|1|cmake ninja-build|"
  "release-installs-file-and-dpkg-dev|release|cmake ninja g++|dpkg|ok|0|file dpkg-dev|cmake --workflow --preset release"
  "release-installs-all|release||dpkg file|ok|0|cmake ninja-build g++ dpkg-dev|cmake --workflow --preset release"
  "release-install-fails|release|cmake ninja g++|dpkg|fail|1|file dpkg-dev|"
)
printf 'C\nB\nC\nA\nA\nB\nC\nB\nC\nA\n\n' >"$work/replies"
for entry in "${cases[@]}"; do
  IFS='|' read -r name script commands packages apt expected installs after <<<"$entry"
  sandbox "$name" "$commands" "$packages" "$apt"
  dir=$work/$name
  set +e
  (cd "$dir" && PATH=$dir/bin MVQ_APT_LOG=$dir/apt.log tree/tools/"$script" <"$work/replies" \
    >"$dir/stdout" 2>"$dir/stderr")
  status=$?
  set -e
  [ "$status" -eq "$expected" ] || fail "$name: exit status $status, not $expected: $(cat "$dir/stderr")"

  # The calls in their order: the install (when something is missing), then
  # the build's steps (when the install went well).
  want=()
  [ -z "$installs" ] || want+=("apt-get update -q" "$install_line $installs")
  IFS=';' read -r -a steps <<<"$after"
  want+=("${steps[@]}")
  got=$(cat "$dir/calls" 2>/dev/null || true)
  [ "$got" = "$(printf '%s\n' "${want[@]}" | sed '/^$/d')" ] ||
    fail "$name: the calls were:"$'\n'"$got"$'\n'"not:"$'\n'"$(printf '%s\n' "${want[@]}")"

  # Standard output: the quiz's bytes alone from a run of tools/play, nothing
  # from tools/release or a failed install.
  if [ "$script" = play ] && [ "$status" -eq 0 ]; then
    cmp -s "$work/replies" "$dir/stdout" ||
      fail "$name: standard output is not the quiz's alone: $(head -n 3 "$dir/stdout")"
  else
    [ ! -s "$dir/stdout" ] || fail "$name: standard output is not empty: $(head -n 3 "$dir/stdout")"
  fi
  if [ -n "$installs" ]; then
    grep -q -F "Installing from Debian's packages, with what they depend on: $installs" "$dir/stderr" ||
      fail "$name: standard error does not say what is installed: $(cat "$dir/stderr")"
    [ "$status" -ne 0 ] || grep -q -F "Packages added: $(wc -w <<<"$installs")" "$dir/stderr" ||
      fail "$name: standard error does not count the packages added: $(cat "$dir/stderr")"
  fi
  if [ "$status" -eq 0 ]; then
    grep -q -F -- "-- cmake" "$dir/stderr" || fail "$name: the build's lines are not on standard error"
  fi
done

[ "$failures" -eq 0 ] || exit 1
echo "tools/play and tools/release: ${#cases[@]} cases"
