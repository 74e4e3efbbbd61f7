#!/bin/bash
# The Spelling dialog in the real program under Xvfb with a window manager:
# in a new document "He said thta it." typed, F7 (Tools, Spellcheck) opens
# the dialog on "thta"; Change puts the offered "that" in its place and the
# check ends with its report; the saved file reads "that". Saving forgets
# the undo steps, so a second misspelling is changed the same way and one
# Ctrl+Z brings it back. Pictures of the dialog and of each step are left
# to be looked at.
# Usage: spelling_test.sh <program> <xqvconv> [folder for the screenshots]
set -u
program="$1"
convert="$2"
shots="${3:-}"
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"
start_on_empty_document spelled.rtf

# check_and_change <shot name>: F7, Change on the one misspelling, OK on
# the report.
check_and_change() {
  local reports
  reports="$(grep -cF "message: Spellchecking complete." "$work/log")"
  xdotool key ctrl+Home F7
  visible_window '^Spellcheck - English' >/dev/null || { fail "F7 opened no Spelling dialog"; return; }
  sleep 0.5
  shot "$1"
  xdotool key Return
  for _ in $(seq 1 300); do
    [ "$(grep -cF "message: Spellchecking complete." "$work/log")" -gt "$reports" ] && break
    sleep 0.1
  done
  [ "$(grep -cF "message: Spellchecking complete." "$work/log")" -gt "$reports" ] ||
    fail "the check did not end with its report"
  sleep 0.5
  xdotool key Return
  sleep 0.5
}

xdotool type --delay 60 "He said thta it."
sleep 1
check_and_change spelling-dialog
shot spelling-changed
save_by_keys || fail "Ctrl+S did not save"
[ "$(saved_text)" = "He said that it." ] || fail "after Change the text is: $(saved_text)"

# Saving forgot the undo steps; a second misspelling, changed and undone.
xdotool key ctrl+End
xdotool type --delay 60 " Tehy"
sleep 1
check_and_change spelling-dialog-again
xdotool key ctrl+z
sleep 0.5
shot spelling-undone
save_by_keys || fail "Ctrl+S did not save after Ctrl+Z"
[ "$(saved_text)" = "He said that it. Tehy" ] || fail "after one Ctrl+Z the text is: $(saved_text)"

if [ "$failures" -eq 0 ]; then
  echo "all spelling checks passed"
else
  cat "$work/log"
  exit 1
fi
