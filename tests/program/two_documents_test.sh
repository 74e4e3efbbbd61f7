#!/bin/bash
# The real program under Xvfb with a window manager, started on two copies
# of a corpus RTF: each document window opens maximised in the main window's
# document area. Ctrl+W closes the active one; the other must take its
# place, filling the area as it did, instead of shrinking to the small
# normal size it never had. The program's log says where each document
# window stands when it becomes active; pictures before and after the close
# are left to be looked at.
# Usage: two_documents_test.sh <program> <rtf> [folder for the screenshots]
set -u
xvfb_tools="xdotool"
. "$(dirname "$0")/desktop_session.sh"

open_copies "$source" one two
shot two-documents-open

# "active document window: <title> <x>,<y> <w>x<h> in <area w>x<h> <state>"
last_place() { grep -F "active document window: $1 " "$work/log" | tail -1 | sed 's/.*window: [^ ]* //'; }
fills_area() { [[ "$1" =~ ^0,0\ ([0-9]+x[0-9]+)\ in\ ([0-9]+x[0-9]+)\ maximized$ ]] &&
  [ "${BASH_REMATCH[1]}" = "${BASH_REMATCH[2]}" ]; }
before="$(last_place two.rtf)"
fills_area "$before" || fail "the second document window does not fill the area: $before"

activations="$(grep -c "active document window: one.rtf " "$work/log")"
xdotool key ctrl+w
for _ in $(seq 1 100); do
  [ "$(grep -c "active document window: one.rtf " "$work/log")" -gt "$activations" ] && break
  sleep 0.05
done
sleep 0.5
shot two-documents-one-closed
after="$(last_place one.rtf)"
fills_area "$after" || fail "after the close, the other document window stands at $after"

if [ "$failures" -eq 0 ]; then
  echo "all two-document checks passed"
else
  cat "$work/log"
  exit 1
fi
