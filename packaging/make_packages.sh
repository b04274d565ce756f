#!/usr/bin/env bash
# The .deb and the source tarball made by CPack so that the same sources give
# the same bytes: every file's time the given SOURCE_DATE_EPOCH, the umask
# fixed (the .deb's members take their permissions from the files CPack
# writes), and the tarball made again from its own files, whatever the order
# in which the file system lists them and the umask of the checkout: its
# entries sorted by name, each with that time and owner root, files rw-r--r--
# or, where git keeps them executable, rwxr-xr-x, and gzip without a name or
# a time in its header.
#   make_packages.sh CPACK BUILD-FOLDER SOURCE_DATE_EPOCH TARBALL-NAME
set -euo pipefail
cpack=$1 build=$2 epoch=$3 name=$4
umask 022
export SOURCE_DATE_EPOCH=$epoch
"$cpack" --config "$build/CPackConfig.cmake"
"$cpack" --config "$build/CPackSourceConfig.cmake"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tar -xzf "$build/$name.tar.gz" -C "$work"
tar --create --format=gnu --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner \
  --mode='u+rw,go=rX' -C "$work" "$name" | gzip -n -9 >"$work/packed"
mv "$work/packed" "$build/$name.tar.gz"
