#!/bin/sh
# Installs the Debian packages the build and the tests need, when run as root;
# otherwise names the missing ones.
set -e
# Extra packages for one goal may be named as arguments (make fuzz: clang).
# vim, less, man-db, nano, dialog, whiptail, ncdu, mc, htop, vttest, picocom
# and minicom: the hosted console compared with tmux; libarchive-tools, arj:
# archives other than zip (7zip, genisoimage and cpio make real ones in the
# tests); ncurses-term: the direct-colour terminal types (xterm-direct,
# tmux-direct) that draw the exact VGA colours.
packages="g++ cmake make pkg-config libncurses-dev libvterm-dev libgtest-dev zip unzip tmux strace lrzsz socat
  vim less man-db nano dialog whiptail ncdu mc htop vttest picocom minicom libarchive-tools arj 7zip genisoimage
  cpio xz-utils ncurses-term $*"
missing=""
# Only "installed" counts: a removed package whose configuration files remain
# is still known to dpkg but gives the build nothing.
installed() {
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]
}
for p in $packages; do
    installed "$p" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
    echo "Installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q || true
    apt-get install -y -q $missing
else
    echo "Missing Debian packages:$missing" >&2
    echo "Install them with: sudo apt-get install$missing" >&2
    exit 1
fi
