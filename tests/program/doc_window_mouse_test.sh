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
[ -f "$source" ] || { echo "skipped: no $source (QUILMERE_SHARED_DIR)"; exit 77; }
xvfb_tools="xdotool"
. "$(dirname "$0")/xvfb_session.sh"
[ -n "$shots" ] && mkdir -p "$shots"

open_copy "$source" mouse.rtf
# The text begins 96 pixels right of the page's left edge, the first line's
# middle 104 below its top, a line every 18 pixels.
press key ctrl+Home

# From the first line's "is" to "italics", four lines down, in steps.
xdotool mousemove $(page_at 126 104) mousedown 1
for step in 1 2 3 4 5 6; do
  xdotool mousemove $(page_at $((126 + step * 5)) $((104 + step * 9)))
  sleep 0.05
done
xdotool mousemove $(page_at 156 160)
sleep 0.2
shot document-window-mouse-drag
xdotool mouseup 1
sleep 0.2
xdotool type --delay 30 "X"
sleep 0.2

# A double click on "underlined", three lines below what was "italics".
xdotool mousemove $(page_at 126 142)
sleep 0.1
xdotool click --repeat 2 --delay 60 1
sleep 0.3
shot document-window-mouse-double-click
xdotool type --delay 30 "Y"
sleep 0.3

end_saving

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
