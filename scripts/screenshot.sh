#!/usr/bin/env bash
# Takes the two pictures of a full conversion of the bundled sample in a real
# terminal: docs/screenshot-prompt.png (banner, search and the handle typed at
# the prompt) and docs/screenshot.png (the pause and the listing), since the
# whole run does not fit in 25 rows. Builds korvconv, copies the sample add-on
# directory and the binary into a fresh directory, runs the copy in an 80x25
# xterm on a virtual X display (Xvfb), types a handle and the key at the pause
# with xdotool, and photographs the window with ImageMagick's import. Run it
# again whenever the screen changes. As root it installs the Debian packages
# it needs.
#
#   bash scripts/screenshot.sh [output directory, docs by default]
set -euo pipefail
cd "$(dirname "$0")/.."
out_dir=${1:-docs}
mkdir -p "$out_dir"

packages=(cmake g++ make libncurses-dev xterm xvfb xdotool imagemagick x11-utils
          fonts-dejavu-core)
bash scripts/need-packages.sh "${packages[@]}" || exit 1

# The program alone, built as scripts/run-sample.sh builds it.
build=build/sample
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

# A fixed place, so that the directory the program shows, and with it the
# picture, stays the same from one run to the next.
work="${TMPDIR:-/tmp}/korvconv-screenshot"
rm -rf "$work"
mkdir -m 700 "$work"
xvfb_pid=""
xterm_pid=""
cleanup() {
  [ -n "$xterm_pid" ] && kill "$xterm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

run_dir="$work/korvella"
mkdir "$run_dir"
cp -p examples/sample/* "$run_dir/"
cp "$build/converter/korvconv" "$run_dir/korvconv"

# Waits up to $1 tenths of a second for the command that follows to succeed.
wait_for() {
  local tenths=$1
  shift
  until "$@"; do
    ((tenths-- > 0)) || return 1
    sleep 0.1
  done
}

# A display of our own: the first free number from 90 on.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done
export DISPLAY=":$display"
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for 100 xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; exit 1; }

# The VGA text-mode palette, in ANSI order (1 is red, 4 is blue), so the
# picture shows the colours a DOS console shows.
palette=(000000 AA0000 00AA00 AA5500 0000AA AA00AA 00AAAA AAAAAA
         555555 FF5555 55FF55 FFFF55 5555FF FF55FF 55FFFF FFFFFF)
resources=()
for i in "${!palette[@]}"; do
  resources+=(-xrm "XTerm*color$i: #${palette[$i]}")
done

# The program's exit code lands in a file; -hold keeps the final screen up.
# shellcheck disable=SC2016  # $1 and $2 belong to the inner shell
LC_ALL=C.UTF-8 TERM=xterm-256color xterm -hold -u8 -title korvconv-screenshot \
  -geometry 80x25+0+0 -fa "DejaVu Sans Mono" -fs 13 -bg black -fg "#AAAAAA" \
  -b 8 -bw 0 +sb -cr "#AAAAAA" "${resources[@]}" \
  -e sh -c 'cd "$1" && ./korvconv; echo $? > "$2"' sh "$run_dir" "$work/status" &
xterm_pid=$!

window=$(xdotool search --sync --name korvconv-screenshot | head -n 1)
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool mousemove --window "$window" 100 100

# The prompt comes once KORVELLA.CFG is read; give the start a moment, then
# type as a sysop would.
sleep 1.5
xdotool type --delay 120 "sysop"
sleep 0.5
import -window "$window" "png:$out_dir/screenshot-prompt.png"
xdotool key Return
# The pause comes once KORVELLA.DAT is written.
wait_for 100 test -s "$run_dir/KORVELLA.DAT" || { echo "KORVELLA.DAT was not written" >&2; exit 1; }
sleep 1
xdotool key space
wait_for 100 test -s "$work/status" || { echo "korvconv did not end" >&2; exit 1; }
status=$(cat "$work/status")
if [ "$status" != 0 ]; then
  echo "korvconv ended with exit code $status" >&2
  exit 1
fi
sleep 0.5

import -window "$window" "png:$out_dir/screenshot.png"
echo "Wrote $out_dir/screenshot-prompt.png and $out_dir/screenshot.png"
