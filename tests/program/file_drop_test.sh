#!/bin/bash
# Two files dragged from another program (tests/drag/DragFiles.cpp) and
# dropped on the real program's main window under Xvfb open as documents:
# each then takes typed text and saves it.
# Usage: file_drop_test.sh <program> <drag program> [folder for the screenshot]
set -u
program="$1"
drag_source="$2"
shots="${3:-}"
xvfb_tools="xdotool"
. "$(dirname "$0")/xvfb_session.sh"

for name in first second; do
  printf '{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 The %s dropped file\\par}' "$name" >"$work/$name.rtf"
done
"$program" -uilp en >/dev/null 2>"$work/log" &
pids+=($!)
visible_window '^Quilmere Word Processor( - \[.*\])?$' >/dev/null || fail "no main window"
sleep 1.5

drag_in 635 395 "$work/first.rtf" "$work/second.rtf"
shot file-drop-opened
grep -q "drag ended: copied" "$work/drag.log" || fail "the drop was not accepted: $(cat "$work/drag.log")"

# The second file is the active document, the first one behind it: a word
# typed and saved into each, closing the second in between, shows both open.
for name in second first; do
  xdotool key --delay 50 ctrl+End
  xdotool type --delay 30 " typed into $name"
  xdotool key --delay 100 ctrl+s
  # The first typed keys load the spellcheckers, which takes seconds in the
  # sanitizer build: wait for the save rather than a fixed time.
  for _ in $(seq 100); do
    grep -q "typed into $name" "$work/$name.rtf" && break
    sleep 0.2
  done
  grep -q "typed into $name" "$work/$name.rtf" || fail "$name.rtf was not open"
  xdotool key --delay 100 ctrl+w
  sleep 1
done
if [ "$failures" -eq 0 ]; then
  echo "all file-drop checks passed"
else
  cat "$work/log"
  exit 1
fi
