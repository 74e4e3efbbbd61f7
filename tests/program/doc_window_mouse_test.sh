#!/bin/bash
# The real program under Xvfb with a copy of a corpus RTF open: the mouse
# drags from the first line across three more, and the selection is typed
# over; a double click selects a word, which is typed over too. The program
# is ended with Yes to its save question and the saved file read back as
# text. Pictures of the drag and the double click are left to be looked at.
# Usage: doc_window_mouse_test.sh <program> <xqvconv> <rtf> [folder for the screenshots]
set -u
program="$1"
convert="$2"
source="$3"
shots="${4:-}"
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
[ -f "$source" ] || { echo "skipped: no $source (QUILMERE_SHARED_DIR)"; exit 77; }
work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
shot() {
  [ -n "$shots" ] && command -v import >/dev/null && import -window root "$shots/$1.png"
}

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "skipped: Xvfb did not start"; exit 77; }
mkdir -m 700 "$work/runtime"
home="$work/home"
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 LC_ALL=C.UTF-8
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export XDG_STATE_HOME="$home/.local/state" XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$work/runtime"
[ -n "$shots" ] && mkdir -p "$shots"

document="$work/mouse.rtf"
cp "$source" "$document"
chmod u+w "$document"
"$program" "$document" >"$work/log" 2>&1 &
program_pid=$!
pids+=("$program_pid")
window=""
for _ in $(seq 1 200); do
  window="$(xdotool search --name '^Quilmere Word Processor$' 2>/dev/null | head -1)"
  [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || { cat "$work/log"; echo "FAIL: no main window"; exit 1; }
sleep 1
xdotool windowfocus --sync "$window" 2>/dev/null
sleep 0.3
# The window stands at a known place: its text begins 110 pixels right of
# and 94 below its top-left corner, a line every 18 pixels, under the
# document window's own caption bar (no window manager runs here).
eval "$(xdotool getwindowgeometry --shell "$window")"
Y=$((Y + 24))
at() { echo "$((X + $1)) $((Y + $2))"; }

# From the first line's "is" to "italics", four lines down, in steps.
xdotool mousemove $(at 140 94) mousedown 1
for step in 1 2 3 4 5 6; do
  xdotool mousemove $(at $((140 + step * 5)) $((94 + step * 9)))
  sleep 0.05
done
xdotool mousemove $(at 170 150)
sleep 0.2
shot document-window-mouse-drag
xdotool mouseup 1
sleep 0.2
xdotool type --delay 30 "X"
sleep 0.2

# A double click on "underlined", three lines below what was "italics".
xdotool mousemove $(at 140 132)
sleep 0.1
xdotool click --repeat 2 --delay 60 1
sleep 0.3
shot document-window-mouse-double-click
xdotool type --delay 30 "Y"
sleep 0.3

kill -TERM "$program_pid"
for _ in $(seq 1 100); do
  grep -qF "has been modified. Save changes?" "$work/log" && break
  sleep 0.05
done
sleep 0.5
xdotool key Return
for _ in $(seq 1 200); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$program_pid" 2>/dev/null && fail "the program did not end after the answer"

"$convert" "$document" "$work/mouse.txt" >/dev/null 2>&1 || fail "the saved file does not open"
text="$(tr -d '\r' <"$work/mouse.txt" 2>/dev/null)"
first="$(printf '%s\n' "$text" | head -1)"
case "$first" in
  This*X) ;;
  *) fail "the first line after the drag is: $(printf '%q' "${first:0:60}")" ;;
esac
printf '%s\n' "$text" | grep -qi "small caps" && fail "the dragged lines are still there"
printf '%s\n' "$text" | grep -qx "Y" || fail "the double-clicked word was not replaced"
printf '%s\n' "$text" | grep -q "underlined" && fail "the double-clicked word is still there"

if [ "$failures" -eq 0 ]; then
  echo "all document-window mouse checks passed"
else
  printf '%s\n' "$text" | head -12
  cat "$work/log"
  exit 1
fi
