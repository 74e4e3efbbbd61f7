#!/bin/bash
# The real program under Xvfb with a window manager, started on three
# copies of a corpus RTF: the window keys Alt+2, Alt+3 and Alt+1 bring the
# document at that place of the window list to the front, which the
# program's log tells as the active document window; Alt+0's list is left
# alone (it needs a choice). Pictures after each key are left to be looked at.
# Usage: window_keys_test.sh <program> <rtf> [folder for the screenshots]
set -u
xvfb_tools="xdotool"
. "$(dirname "$0")/desktop_session.sh"

open_copies "$source" one two three
shot window-keys-open

# in_front <place> <title>: Alt+<place> makes the document window active.
in_front() {
  to_front "$1" "$2" ||
    fail "Alt+$1 did not bring $2 to the front: $(active_window)"
  shot "window-keys-alt-$1"
}

in_front 2 two.rtf
in_front 3 three.rtf
in_front 1 one.rtf

if [ "$failures" -eq 0 ]; then
  echo "all window-key checks passed"
else
  cat "$work/log"
  exit 1
fi
