#!/bin/bash
# The Overused Words window in the real program under Xvfb with a window
# manager: opened by a key on a small document, its Frequencies page lists
# "very" three times; a double click on the row selects every occurrence;
# its Overlong Sentences page selects the sentences of five words or more
# in turn and shows the count in the status bar; entering the header closes the
# window. Screenshots are left to be looked at.
# Usage: overused_words_test.sh <program> <any existing file> [folder for the screenshots]
set -u
xvfb_tools="xdotool"
. "$(dirname "$0")/desktop_session.sh"

export QT_LOGGING_RULES="quilmere.shell.debug=true;quilmere.window.debug=true"

# Ctrl+Alt+O opens the window (890), Ctrl+Alt+H enters the header (7200).
hot_key_overrides 7A03000001000000064F0000 201C00000100000006480000
printf '[OverusedWords]\nSentSize=5\n' >>"$HOME/Documents/Quilmere/Quilmere.ini"
printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24\\lang1033 It was very cold and very dark.\\par The dog was very tired.\\par}' >"$work/fixture.rtf"
open_copy "$work/fixture.rtf" words.rtf
xdotool key ctrl+alt+o
visible_window "^Overused Words$" >/dev/null || fail "the window did not open"
wait_for "overused words tab 1 at" 0 || fail "the window logged no tabs"
tab="$(last_line "overused words tab 1 at" | sed 's/.* at \([0-9]*\),\([0-9]*\)$/\1 \2/')"
read -r tab_x tab_y <<<"$tab"
xdotool mousemove "$tab_x" "$tab_y" click 1
wait_for "overused words row 0 very 3 at" 0 || fail "the Frequencies page does not list very first"
sleep 0.3
shot overused-words-frequencies

row="$(last_line "overused words row 0 very 3 at" | sed 's/.* at \([0-9]*\),\([0-9]*\)$/\1 \2/')"
read -r row_x row_y <<<"$row"
xdotool mousemove "$row_x" "$row_y" click --repeat 2 --delay 80 1
wait_for "overused words selected 3 occurrences of row 0" 0 || fail "a double click selected nothing"
sleep 0.3
shot overused-words-selected

tab="$(last_line "overused words tab 2 at" | sed 's/.* at \([0-9]*\),\([0-9]*\)$/\1 \2/')"
read -r tab_x tab_y <<<"$tab"
xdotool mousemove "$tab_x" "$tab_y" click 1
sleep 0.3
# From the selected "very"s Next goes on to the next sentence, Previous back.
xdotool key alt+n
wait_for "overused words sentence: Words in sentence: 5 at 1 0" 0 ||
  fail "Next on the Overlong Sentences page did not select the second sentence"
sleep 0.5
shot overused-words-overlong
# Previous stands below the page's tab, at the page's left (alt+p is a hot
# key of the main window).
xdotool mousemove $((tab_x - 226)) $((tab_y + 62)) click 1
wait_for "overused words sentence: Words in sentence: 7 at 0 0" 0 ||
  fail "Previous did not go back to the first sentence"

# A click in the text gives the main window the keys again.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 700)) $((Y + 500)) click 1
sleep 0.5
xdotool key ctrl+alt+h
wait_for "overused words window closed" 0 || fail "entering the header left the window open"
sleep 0.3
shot overused-words-header
kill -TERM "$program_pid"

if [ "$failures" -eq 0 ]; then
  echo "all overused words checks passed"
else
  cat "$work/log"
  exit 1
fi
