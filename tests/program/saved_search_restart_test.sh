#!/bin/bash
# A saved search outlives the program under Xvfb with a window manager: the
# find panel's options menu saves the typed search under a name, the program
# ends, and at the next start the menu's saved searches list it; choosing it
# puts its text back into Find what, which lists the matches. Screenshots
# are left to be looked at.
# Usage: saved_search_restart_test.sh <program> <rtf> [folder for the screenshots]
set -u
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/desktop_session.sh"
. "$(dirname "$0")/dialog_steps.sh"
setxkbmap us

export QT_LOGGING_RULES="quilmere.shell.debug=true;quilmere.window.debug=true"
settings="$HOME/Documents/Quilmere/Quilmere.ini"
name="Our cats $$"

# at <log line start>: the screen point the line ends with, in the window.
at() {
  last_line "$1" | sed 's/.* at \([0-9]*\),\([0-9]*\)$/\1 \2/'
}
click_at() {
  local place
  place="$(at "$1")"
  [ -n "$place" ] || { fail "no place for: $1"; return 1; }
  read -r px py <<<"$place"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + px)) $((Y + py)) click 1
  sleep 0.4
}
# The board comes back with the panel it showed at the end.
show_find_panel() {
  wait_for "control board 1 shown at the left" 0 || fail "the program shows no board"
  sleep 1
  [ "$(count "find panel options at")" -gt 0 ] || click_board_tab 8 Find
  wait_for "find panel options at" 0 || fail "the find panel did not show"
  sleep 0.5
}
open_copy "$source" first.rtf
show_find_panel
click_at "find panel find box at"
xdotool type --delay 60 "the"
wait_for "find panel link 1000 0 at" 0 || fail "the typed text listed no matches"
# The options menu: Saved Searches, Save Current Search...
click_at "find panel options at"
keys s s
box="$(dialog "Save Search As...")"
if [ -n "$box" ]; then
  sleep 0.3
  keys ctrl+a
  xdotool type --delay 40 "$name"
  sleep 0.3
  shot saved-search-naming
  keys Return
else
  fail "Save Current Search... asked for no name"
fi
end_cleanly
grep -qF "$name" "$settings" 2>/dev/null || fail "the settings written at the end hold no saved search named $name"

mv "$work/log" "$work/first.log"
open_copy "$source" second.rtf
show_find_panel
click_at "find panel options at"
keys s
wait_for "find panel lists saved searches:" 0 || fail "the saved searches were not listed"
listed="$(last_line "find panel lists saved searches:" | sed 's/.*saved searches: //')"
[ "$listed" = "$name" ] || fail "after the restart the menu lists: $listed"
shot saved-search-listed
# The first item of the submenu is the saved search.
keys Return
wait_for "find panel applied saved search $name" 0 || fail "choosing the saved search applied nothing"
wait_for "find panel link 1000 0 at" 0 || fail "the applied search listed no matches"
sleep 0.5
shot saved-search-applied
end_cleanly

if [ "$failures" -eq 0 ]; then
  echo "all saved search checks passed"
else
  cat "$work/first.log" "$work/log" 2>/dev/null | grep -i "find panel\|error\|warn" | tail -40
  exit 1
fi
