#!/usr/bin/env bash
# The source tarball holds the files of the source tree that git tracks,
# or would (not ignored), under one folder named after it, and nothing
# more: no build folders, no git files, no caches.
#   tarball_test.sh mirvaket-quiz-VERSION.tar.gz SOURCE-TREE
set -euo pipefail
tarball=$1 source=$2
git -C "$source" rev-parse --git-dir >/dev/null 2>&1 || { echo "not a git checkout"; exit 77; }
top=$(basename "$tarball" .tar.gz)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tar -tzf "$tarball" | grep -v '/$' | sort >"$work/packed"
git -C "$source" ls-files -co --exclude-standard | sed "s|^|$top/|" | sort >"$work/tracked"
# Files deleted in the work tree but not yet in git's index are not there.
while read -r path; do
  [ -e "$source/${path#"$top"/}" ] && echo "$path"
done <"$work/tracked" >"$work/present"
if ! diff -u "$work/present" "$work/packed"; then
  echo "FAIL: the tarball's files (+) differ from the tracked ones (-)"
  exit 1
fi
echo "the tarball holds the $(wc -l <"$work/packed") tracked files"
