#!/bin/bash
# The real program under Xvfb with a window manager, started on two copies
# of a corpus RTF: the Document Bar shows a button for each, and a click on
# the first button brings its document to the front. The window's log says
# where each button stands on the screen; pictures before and after the
# click are left to be looked at.
# Usage: document_bar_test.sh <program> <rtf> [folder for the screenshots]
set -u
xvfb_tools="xdotool"
. "$(dirname "$0")/desktop_session.sh"

export QT_LOGGING_RULES="quilmere.shell.debug=true;quilmere.window.debug=true"
open_copies "$source" one two
for _ in $(seq 1 100); do
  grep -q "document bar button 1 two at " "$work/log" && break
  sleep 0.05
done
shot document-bar-two-documents

# "document bar button <index> <caption> at <x>,<y> shown", the last report.
button_at() { grep "document bar button $1 $2 at " "$work/log" | tail -1 | sed -n 's/.* at \([0-9]*\),\([0-9]*\) shown$/\1 \2/p'; }
first="$(button_at 0 one)"
second="$(button_at 1 two)"
[ -n "$first" ] || fail "no shown button of the first document"
[ -n "$second" ] || fail "no shown button of the second document"
grep -q "document bar button 2 " "$work/log" && fail "more buttons than documents"

if [ -n "$first" ]; then
  activations="$(grep -c "active document window: one.rtf " "$work/log")"
  # shellcheck disable=SC2086
  xdotool mousemove $first click 1
  for _ in $(seq 1 100); do
    [ "$(grep -c "active document window: one.rtf " "$work/log")" -gt "$activations" ] && break
    sleep 0.05
  done
  sleep 0.5
  shot document-bar-first-activated
  [ "$(grep -c "active document window: one.rtf " "$work/log")" -gt "$activations" ] ||
    fail "a click on the first button did not bring its document to the front"
fi

if [ "$failures" -eq 0 ]; then
  echo "all document bar checks passed"
else
  cat "$work/log"
  exit 1
fi
