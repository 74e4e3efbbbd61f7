#!/bin/bash
# The Find/Replace window in the real program under Xvfb with a window
# manager: Ctrl+H opens it on the Replace page, a word typed into Find what
# and its replacement into Replace with, Replace All replaces every
# occurrence in a corpus document, and one Ctrl+Z brings the document back
# to its state as opened (nothing to save, the file untouched). Screenshots
# are left to be looked at.
# Usage: find_replace_test.sh <program> <rtf> [folder for the screenshots]
set -u
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/desktop_session.sh"
setxkbmap us
# The window, not the find panel, is the chosen search tool here.
mkdir -p "$HOME/Documents/Quilmere"
printf '[Edit]\nFlags=%s\n' $((0x2095BF & ~(1 << 21))) >"$HOME/Documents/Quilmere/Quilmere.ini"

open_copy "$source" replace.rtf
press key ctrl+Home

xdotool key ctrl+h
wait_for "find window shown on page 1" 0 || fail "Ctrl+H did not show the window's Replace page"
sleep 0.5
xdotool type --delay 40 "the"
xdotool key alt+r
sleep 0.2
xdotool type --delay 40 "QQQ"
sleep 0.3
shot find-replace-composed
xdotool key alt+a
sleep 1.5
shot find-replace-message
# Return answers the messages: going on from the document's other end
# (when the caret was not at its start), then the count.
for _ in 1 2 3 4 5; do
  [ "$(count "find window replaced")" -gt 0 ] && break
  xdotool key Return
  sleep 1
done
wait_for "find window replaced" 0 || fail "Replace All did not end"
replaced="$(last_line "find window replaced" | sed 's/.*replaced \([0-9]*\) .*/\1/')"
[ "${replaced:-0}" -gt 0 ] || fail "Replace All replaced nothing"
xdotool key Escape
wait_for "find window hidden" 0 || fail "Esc did not close the window"
xdotool windowfocus --sync "$window" 2>/dev/null
sleep 0.3
press key ctrl+Home
shot find-replace-replaced

# One Ctrl+Z takes the document back to its state as opened: ending the
# program asks nothing, and the file is as it was copied.
xdotool key ctrl+z
sleep 0.8
shot find-replace-undone
kill -TERM "$program_pid"
asked=0
for _ in $(seq 1 200); do
  grep -qF "has been modified. Save changes?" "$work/log" && { asked=1; break; }
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.05
done
if [ "$asked" -eq 1 ]; then
  fail "after one Ctrl+Z the document still counts as changed"
  sleep 0.3
  xdotool key n
fi
for _ in $(seq 1 200); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
cmp -s "$source" "$document" || fail "the document's file changed"

if [ "$failures" -eq 0 ]; then
  echo "all find and replace checks passed ($replaced replaced)"
else
  cat "$work/log"
  exit 1
fi
