#!/bin/sh
# make uninstall: removes what `make install` put under DESTDIR and PREFIX.
# The list comes from the install rules themselves (an install into a
# scratch folder), never from build/install_manifest.txt, which names the
# paths of the last install without its DESTDIR.
#   sh scripts/uninstall.sh BUILD PREFIX [DESTDIR]
set -eu
build=$1
prefix=$2
destdir=${3:-}
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >/dev/null
cd "$stage"
find . ! -type d | while read -r file; do
    target="$destdir/${file#./}"
    if [ -e "$target" ] || [ -L "$target" ]; then
        rm -f "$target"
        echo "removed $target"
    fi
done
# Folders of our own (share/foldrix, share/doc/foldrix) go when empty.
find . -type d -name foldrix | while read -r folder; do
    rmdir "$destdir/${folder#./}" 2>/dev/null || true
done
