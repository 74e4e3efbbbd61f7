#!/bin/bash
# The spelling menu in the real program under Xvfb with a window manager:
# in a new document "He said thta it." typed, the caret put in "thta" and
# the menu key pressed, the menu offers "that" first; choosing it replaces
# the word, one Ctrl+Z brings "thta" back (in the saved file), and chosen
# again "that" is in the saved file. Pictures of the
# menu and of each step are left to be looked at.
# Usage: context_menu_test.sh <program> <xqvconv> [folder for the screenshots]
set -u
program="$1"
convert="$2"
shots="${3:-}"
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"
start_on_empty_document menu.rtf

xdotool type --delay 60 "He said thta it."
sleep 1
# choose_first_suggestion <shot name>: the caret inside "thta" (Home,
# then ten characters right), the menu key, its first item.
choose_first_suggestion() {
  xdotool key Home
  for _ in $(seq 1 10); do xdotool key Right; done
  xdotool key Menu
  sleep 1
  shot "$1"
  xdotool key Down Return
  sleep 0.5
}

# Saving forgets the undo steps: the change is undone before the first save.
choose_first_suggestion context-menu-spelling
shot context-menu-changed
xdotool key ctrl+z
sleep 0.5
shot context-menu-undone
save_by_keys || fail "Ctrl+S did not save"
[ "$(saved_text)" = "He said thta it." ] || fail "after the suggestion and Ctrl+Z the text is: $(saved_text)"
choose_first_suggestion context-menu-spelling-again
save_by_keys || fail "Ctrl+S did not save after the second suggestion"
[ "$(saved_text)" = "He said that it." ] || fail "after the suggestion the text is: $(saved_text)"

if [ "$failures" -eq 0 ]; then
  echo "all context menu checks passed"
else
  cat "$work/log"
  exit 1
fi
