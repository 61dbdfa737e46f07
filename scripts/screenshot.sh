#!/bin/sh
# A real screenshot of foldrix's main screen for the README: foldrix in an
# 80x25 xterm with true colour (TERM=xterm-256color, COLORTERM=truecolor, so
# the DOS colours show as the exact VGA palette) on a virtual X display,
# written to docs/screenshot.png.
#   sh scripts/screenshot.sh [build dir]
set -e
cd "$(dirname "$0")/.."
build=${1:-build}
sh scripts/deps.sh xvfb xterm x11-apps netpbm fonts-dejavu-core
work=$(mktemp -d)
display=:$(( $$ % 500 + 100 ))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/home"
printf 'OFF SWAP_DISK C:\\ C:\\ C:\\ C:\\FOLDRIX\\WORK' > "$work/home/DFT.DBF"
sleep 1
# xterm shows direct colour but neither sets COLORTERM nor passes it on.
DISPLAY=$display FOLDRIX_DRIVES="C=$work" FOLDRIX_HOME="$work/home" \
  xterm -fa 'DejaVu Sans Mono' -fs 12 -geometry 80x25+0+0 -bg black -fg grey -tn xterm-256color \
  -e env COLORTERM=truecolor "$build/foldrix" &
xterm=$!
sleep 3
DISPLAY=$display xwd -root -silent > "$work/shot.xwd"
kill "$xterm" 2>/dev/null || true
xwdtopnm "$work/shot.xwd" 2>/dev/null | pnmcrop -black 2>/dev/null | pnmtopng > docs/screenshot.png
echo "docs/screenshot.png"
