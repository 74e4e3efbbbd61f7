#!/bin/bash
# A symbol's hot key in the real program under Xvfb with a window manager:
# on a new empty document the Symbols & Characters window (Insert menu)
# selects the code 167, "Cha&nge..." opens the Hot Key dialog, Ctrl+Alt+1
# pressed in its box and OK give the key to "§"; back in the document
# Ctrl+Alt+1 types "§" (in the saved file). Screenshots are left to be
# looked at.
# Usage: symbol_hot_key_test.sh <program> <xqvconv> [folder for the screenshots]
set -u
program="$1"
convert="$2"
shots="${3:-}"
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"
export QT_LOGGING_RULES="quilmere.shell.debug=true;quilmere.window.debug=true"
start_on_empty_document symbolkey.rtf

open_menu alt+i
xdotool key s
symbols="$(visible_window '^Symbols & Characters$')" || fail "no Symbols window"
sleep 0.5
xdotool key alt+c
xdotool key ctrl+a
xdotool type --delay 40 "167"
sleep 0.5
xdotool key alt+n
dialog="$(visible_window '^Hot Key$')" || fail "Change... opened no Hot Key dialog"
sleep 0.5
xdotool key ctrl+alt+1
sleep 0.5
shot symbol-hot-key-dialog
xdotool key Return
sleep 0.5
xdotool search --onlyvisible --name '^Hot Key$' >/dev/null 2>&1 && fail "OK left the Hot Key dialog open"
shot symbol-hot-key-given
xdotool key Escape
sleep 0.3
xdotool windowfocus --sync "$window" 2>/dev/null
sleep 0.3
xdotool type --delay 40 "a"
xdotool key ctrl+alt+1
sleep 0.5
shot symbol-hot-key-typed
save_by_keys || fail "Ctrl+S did not save"
[ "$(saved_text)" = "a§" ] || fail "after Ctrl+Alt+1 the text is: $(saved_text)"

if [ "$failures" -eq 0 ]; then
  echo "all symbol hot key checks passed"
else
  cat "$work/log"
  exit 1
fi
