#!/bin/bash
# The real program under Xvfb with a window manager, the board showing its
# Clip Library panel and clip names replaced as typed ("ClipLib" "Flags" 7):
# a selected sentence added to the Clip Library (a key the settings give to
# the command, the save dialog's proposal taken) shows in the panel; the
# clip dragged from the panel into the emptied text appears there once and
# Ctrl+Z takes it out; "*" and the clip name's first letters open the
# clip-name popup and Enter inserts the clip; the panel's preview button
# opens the clip's preview and Esc shuts it. Screenshots are left to be
# looked at.
# Usage: clip_panel_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"

export QT_LOGGING_RULES="quilmere.shell.debug=true;quilmere.window.debug=true"
data="$HOME/Documents/Quilmere"
library="$data/Clip Library"
mkdir -p "$library"
# Command 5250 gets Ctrl+Alt+J (records of command, key count and keys,
# 32-bit little-endian, in hex); the board opens on the Clip Library (its
# stored tab 6).
printf '[General]\nHotKeyOverridesEx=8214000001000000064A0000\n[View]\nCBTab=6\n[ClipLib]\nFlags=7\n' \
  >"$data/Quilmere.ini"

stop_program() {
  kill -KILL "$program_pid" 2>/dev/null
}
panel_line() { grep -F "clip panel: " "$work/log" | tail -1; }
# The document's text: saved (which ends its undo history) and read back.
document_text() {
  save_by_keys >/dev/null
  tr -d '\r\n' <"$document"
}

start_on_empty_document clips.rtf
wait_until 'grep -qF "control board 1 panel 10 refreshed" "$work/log"' ||
  fail "the board did not show the Clip Library panel"

# Add To Clip Library: the typed sentence, selected, becomes a clip.
xdotool type --delay 40 "Kind regards from us."
xdotool key --delay 100 shift+Home ctrl+alt+j
visible_window '^Add To Clip Library$' >/dev/null || fail "Ctrl+Alt+J opened no \"Add To Clip Library\" dialog"
sleep 0.5
shot clip-panel-add-dialog
xdotool key Return
wait_until '[ -f "$library/Kind regards from us.rtf" ]' ||
  fail "Add To Clip Library wrote no clip: $(ls -R "$library")"
wait_until 'panel_line | grep -qF "selected \"Kind regards from us\""' ||
  fail "the panel does not show the new clip: $(panel_line)"
shot clip-panel-added

# The clip dragged from the panel into the emptied document goes in once;
# a second drag is taken out by Ctrl+Z (a save ends the undo history, so
# the text is read after it). The drag starts on the first small move.
drag_clip() {
  xdotool mousemove $((X + clip_x)) $((Y + clip_y)) mousedown 1
  sleep 0.2
  xdotool mousemove $((X + clip_x + 3)) $((Y + clip_y + 1))
  for step in $(seq 1 10); do
    xdotool mousemove $((X + clip_x + (drop_x - X - clip_x) * step / 10)) \
      $((Y + clip_y + (drop_y - Y - clip_y) * step / 10))
    sleep 0.05
  done
  sleep 0.3
  xdotool mouseup 1
  sleep 0.7
}
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --delay 100 ctrl+a Delete
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$window")"
clip="$(panel_line | sed -n 's/.*; the clip at \([0-9]*\),\([0-9]*\).*/\1 \2/p')"
read -r clip_x clip_y <<<"${clip:-0 0}"
read -r drop_x drop_y <<<"$(page_at 120 60)"
[ -n "$clip" ] || fail "the panel does not tell where its clip is: $(panel_line)"
drag_clip
shot clip-panel-dropped
dropped="$(document_text | grep -o "Kind regards from us" | wc -l)"
[ "$dropped" -eq 1 ] || fail "the dropped clip shows $dropped times"
drag_clip
xdotool key --delay 100 ctrl+z
sleep 0.5
shot clip-panel-undone
dropped="$(document_text | grep -o "Kind regards from us" | wc -l)"
[ "$dropped" -eq 1 ] || fail "after a second drop and Ctrl+Z the clip shows $dropped times"

# "*" and the clip's first letters open the popup; Enter inserts the clip.
xdotool key ctrl+End
xdotool type --delay 60 "*Kin"
wait_until 'grep -qF "clip popup lists: Kind regards from us" "$work/log"' ||
  fail "typing \"*Kin\" opened no popup with the clip"
shot clip-panel-popup
xdotool key Return
sleep 0.5
text="$(document_text)"
[ "$(grep -o "Kind regards from us" <<<"$text" | wc -l)" -eq 2 ] || fail "Enter in the popup inserted no clip"
grep -qF '*Kin' <<<"$text" && fail "the typed \"*Kin\" stayed beside the clip"

# The preview button opens the clip's preview; Esc shuts it.
button="$(panel_line | sed -n 's/.*; the preview button at \([0-9]*\),\([0-9]*\).*/\1 \2/p')"
if [ -z "$button" ]; then
  fail "the panel shows no preview button: $(panel_line)"
else
  read -r button_x button_y <<<"$button"
  xdotool mousemove $((X + button_x)) $((Y + button_y)) click 1
  wait_until 'grep -qF "clip preview opened: Kind regards from us.rtf" "$work/log"' ||
    fail "the preview button opened no preview"
  sleep 1
  shot clip-panel-preview
  xdotool key Escape
  wait_until 'grep -qF "clip preview closed" "$work/log"' || fail "Esc did not shut the preview"
fi
stop_program

if [ "$failures" -eq 0 ]; then
  echo "all clip panel checks passed"
else
  cat "$work/log"
  exit 1
fi
