#!/bin/bash
# Text dragged from another program (tests/drag/DragFiles.cpp) into the real
# program's document window under Xvfb goes in where it was dropped, not at
# the caret, the source is told it moved, and the saved file holds it (as
# LibreOffice reads it too); a word dragged out of the window and back in
# moves inside the document.
# Usage: text_drop_test.sh <program> <drag program> [folder for the screenshot]
set -u
program="$1"
drag_source="$2"
shots="${3:-}"
xvfb_tools="xdotool"
. "$(dirname "$0")/xvfb_session.sh"
start_window_manager
# The side board would take the room at the left that the places below
# count on: it stays hidden.
mkdir -p "$HOME/Documents/Quilmere"
printf '[View]\nControlBoard=0\n' >"$HOME/Documents/Quilmere/Quilmere.ini"

{
  printf '{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 '
  for line in $(seq 10 49); do printf 'Line %s of the target\\par ' "$line"; done
  printf '}'
} >"$work/source.rtf"
open_copy "$work/source.rtf" target.rtf

# From the source in the top-left corner to the middle of the screen, well
# inside the text and far from the caret at the document's start.
drag_in 575 415 --text "DROPPEDWORDS"
shot text-dropped
grep -q "drag ended: moved" "$work/drag.log" || fail "the drop was not taken as a move: $(cat "$work/drag.log")"

# The first word of the first line, dragged out of the document window over
# the toolbars and back into the text, moves inside the document as a drag
# that never left it: the word goes once, to the end of a line further down.
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool mousemove 340 267 click --repeat 2 --delay 80 1
sleep 0.5
xdotool mousemove 340 267 mousedown 1
for step in $(seq 1 10); do
  xdotool mousemove 340 $((267 - step * 15))
  sleep 0.05
done
sleep 0.5
for step in $(seq 1 12); do
  xdotool mousemove $((340 + step * 20)) $((117 + step * 28))
  sleep 0.05
done
sleep 0.5
xdotool mouseup 1
sleep 1
shot text-dragged-out-and-back
save_by_keys || fail "the document was not saved"
saved="$(tr -d '\r\n' <"$document")"
grep -q "DROPPEDWORDS" <<<"$saved" || fail "the dropped text is not in the saved file"
# The caret stayed at the start: text at the start or after the first line
# went in at the caret, not at the drop point.
grep -qE "Line 10 of the target *DROPPEDWORDS|DROPPEDWORDS *Line 10" <<<"$saved" &&
  fail "the text went in at the caret, not at the drop point"
grep -qE "Line (1[1-9]|[2-4][0-9]) of the target ?DROPPEDWORDS|DROPPEDWORDS ?Line (1[1-9]|[2-4][0-9])|Line (1[1-9]|[2-4][0-9]) of[^\\]*DROPPEDWORDS" <<<"$saved" ||
  fail "the dropped text is not within a line of the page: $(grep -oE '.{60}DROPPEDWORDS.{20}' <<<"$saved")"
grep -qE "f[0-9]+ 10 of the target" <<<"$saved" || fail "the first word did not leave the first line"
[ "$(grep -oE "of the target ?Line" <<<"$saved" | wc -l)" -eq 1 ] ||
  fail "the word dragged out and back is not at one line's end once"

# LibreOffice reads the saved file as the forty lines with the dragged text
# added to one line inside the page.
if command -v soffice >/dev/null; then
  (cd "$work" && soffice -env:UserInstallation="file://$work/lo-profile" --headless \
    --convert-to txt:Text "$document" --outdir "$work/lo" >/dev/null 2>&1)
  theirs="$(tr -d '\r' <"$work/lo/target.txt" 2>/dev/null | sed -e 's/^\xef\xbb\xbf//' -e '/^$/d')"
  [ "$(grep -c . <<<"$theirs")" -eq 40 ] || fail "LibreOffice reads $(grep -c . <<<"$theirs") lines"
  [ "$(head -1 <<<"$theirs")" == "10 of the target" ] || fail "LibreOffice's first line: $(head -1 <<<"$theirs")"
  grep -qE "^Line (1[1-9]|[2-4][0-9]) of the target ?DROPPEDWORDS$" <<<"$theirs" ||
    fail "LibreOffice reads: $(grep DROPPEDWORDS <<<"$theirs")"
else
  echo "LibreOffice is not installed: its reading is not checked"
fi

if [ "$failures" -eq 0 ]; then
  echo "all text-drop checks passed"
else
  cat "$work/log"
  exit 1
fi
