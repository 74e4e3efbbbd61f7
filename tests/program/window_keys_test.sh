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

# activations <title>: how often the log told the window active.
activations() { grep -c "active document window: $1 " "$work/log"; }

# to_front <place> <title>: Alt+<place> makes the document window active.
to_front() {
  local before
  before="$(activations "$2")"
  xdotool key "alt+$1"
  for _ in $(seq 1 100); do
    [ "$(activations "$2")" -gt "$before" ] && break
    sleep 0.05
  done
  sleep 0.5
  shot "window-keys-alt-$1"
  [ "$(activations "$2")" -gt "$before" ] || fail "Alt+$1 did not bring $2 to the front"
  local last
  last="$(grep -F "active document window: " "$work/log" | tail -1)"
  [[ "$last" == *"window: $2 "* ]] || fail "after Alt+$1 the active window is: $last"
}

to_front 2 two.rtf
to_front 3 three.rtf
to_front 1 one.rtf

if [ "$failures" -eq 0 ]; then
  echo "all window-key checks passed"
else
  cat "$work/log"
  exit 1
fi
