#!/bin/bash
# The find panel in the real program under Xvfb with a window manager: a
# corpus RTF opened, the board's find panel shown, "the" typed into its
# Find what box lists the matches in context; a click on the first match
# selects it in the document; resting on a match hints its page; Esc in
# Find what gives the keys back to the document. Screenshots are left to
# be looked at.
# Usage: find_panel_test.sh <program> <rtf> [folder for the screenshots]
set -u
xvfb_tools="xdotool"
. "$(dirname "$0")/desktop_session.sh"

export QT_LOGGING_RULES="quilmere.shell.debug=true;quilmere.window.debug=true"

open_copy "$source" search.rtf
wait_for "control board 1 shown at the left" 0 || fail "the program shows no board"
click_board_tab 8 Find
wait_for "find panel find box at" 0 || fail "the find panel did not show"
sleep 0.3
box="$(last_line "find panel find box at" | sed 's/.* at \([0-9]*\),\([0-9]*\)$/\1 \2/')"
read -r box_x box_y <<<"$box"
xdotool mousemove $((X + box_x)) $((Y + box_y)) click 1
sleep 0.2
xdotool type --delay 60 "the"
wait_for "find panel link 1000 0 at" 0 || fail "the typed text listed no matches"
sleep 0.5
shot find-panel-listed

label="$(last_line "find panel results:" | sed 's/.*results: //')"
case "$label" in
  "Results ("*"):") ;;
  *) fail "the results label reads: $label" ;;
esac

link="$(last_line "find panel link 1000 1 at" | sed 's/.* at \([0-9]*\),\([0-9]*\)$/\1 \2/')"
if [ -n "$link" ]; then
  read -r link_x link_y <<<"$link"
  xdotool mousemove $((X + link_x)) $((Y + link_y)) click 1
  wait_for "find panel selected match 1 of document 0" 0 || fail "a click on the second match selected nothing"
  sleep 0.5
  shot find-panel-selected
else
  fail "no place for the second match"
fi

# Resting on the first match shows where it lies as the link's hint.
link="$(last_line "find panel link 1000 0 at" | sed 's/.* at \([0-9]*\),\([0-9]*\)$/\1 \2/')"
read -r link_x link_y <<<"$link"
xdotool mousemove $((X + link_x + 6)) $((Y + link_y))
sleep 0.3
xdotool mousemove $((X + link_x + 8)) $((Y + link_y))
sleep 1.5
shot find-panel-hint

# Esc in the Find what box hands the keys back to the document: the next
# key moves its caret, and the window reports its view.
xdotool mousemove $((X + box_x)) $((Y + box_y)) click 1
sleep 0.3
views="$(count "view: pages")"
xdotool key Escape
sleep 0.3
xdotool key Right
wait_for "view: pages" "$views" || fail "after Esc a key did not reach the document"
sleep 0.3
shot find-panel-escaped
kill -TERM "$program_pid"

if [ "$failures" -eq 0 ]; then
  echo "all find panel checks passed"
else
  cat "$work/log"
  exit 1
fi
