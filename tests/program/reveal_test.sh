#!/bin/bash
# The Reveal Formatting panel in the real program under Xvfb with a window
# manager, on a corpus RTF: the board's Reveal tab reports the whole
# document, and every font it names is one of the file's; a bold word shows
# in the selection's report, whose "remove direct formatting" link takes the
# bold off (one Ctrl+Z brings it back); Compare formatting on the bold word
# and an italic one reports their difference. Screenshots are
# left to be looked at.
# Usage: reveal_test.sh <program> <rtf with a bold word starting its second
#        line and an italic one starting its fourth> [folder for the screenshots]
set -u
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/desktop_session.sh"

export QT_LOGGING_RULES="quilmere.shell.debug=true;quilmere.window.debug=true"

open_copy "$source" reveal.rtf
wait_for "control board 1 shown at the left" 0 || fail "the program shows no board"
click_board_tab 6 "Reveal formatting"
wait_for "reveal panel scope 0" 0 || fail "the Reveal tab shows no report of the document"

# click_link <id> <text before it in its line>: clicks the last logged link.
click_link() {
  local place
  place="$(grep -F "reveal panel link $1" "$work/log" | grep -F "after" | grep -- "$2" | tail -1 |
    sed 's/.* at \([0-9]*\),\([0-9]*\)$/\1 \2/')"
  [ -n "$place" ] || { fail "no link $1 after '$2' in the panel"; return 1; }
  read -r link_x link_y <<<"$place"
  xdotool mousemove $((X + link_x)) $((Y + link_y)) click 1
  sleep 0.6
}
texts() { count "reveal panel text:"; }

# Every value, not only the direct formatting: the fonts of the document.
before="$(texts)"
click_link "50:" "" && wait_for "reveal panel text:" "$before"
sleep 0.3
shot reveal-whole-document
report="$(last_line "reveal panel text:")"
fonts="$(grep -oP 'font: \K[^,>]*' <<<"$report" | tr '~' ' ' | sort -u)"
[ -n "$fonts" ] || fail "the report names no font: $report"
while read -r font; do
  [ -z "$font" ] && continue
  grep -qF "$font;" "$source" || fail "the report names $font, which the file does not have"
done <<<"$fonts"
echo "fonts reported: $(tr '\n' ',' <<<"$fonts")"
before="$(texts)"
click_link "50:" "" && wait_for "reveal panel text:" "$before"

# The report of a selection: the first word of the second line is bold,
# and the remove link after it takes the bold off in one step.
report_line() { grep "reveal panel scope [0-9]" "$work/log" | tail -1; }
xdotool key --delay 120 ctrl+Home Down ctrl+shift+Right
sleep 0.5
box="$(last_line "reveal panel scope box at" | sed 's/.* at \([0-9]*\),\([0-9]*\)$/\1 \2/')"
read -r box_x box_y <<<"${box:-0 0}"
xdotool mousemove $((X + box_x)) $((Y + box_y)) click 1
sleep 0.5
xdotool key --delay 150 Up Return
wait_until 'report_line | grep -q "scope 3 "' || fail "the scope box did not choose the selection"
sleep 0.5
last_line "reveal panel text:" | grep -q "|bold>" || fail "the bold word is not reported"
shot reveal-selection-bold
before="$(texts)"
click_link "6000:" "bold" && wait_for "reveal panel text:" "$before"
sleep 0.5
last_line "reveal panel text:" | grep -q "|bold>" && fail "the bold is still reported"
shot reveal-bold-removed
before="$(texts)"
xdotool key ctrl+z
wait_for "reveal panel text:" "$before"
sleep 0.5
last_line "reveal panel text:" | grep -q "|bold>" || fail "one Ctrl+Z did not bring the bold back"

# The bold word compared with the italic word of the fourth line.
button="$(last_line "reveal panel compare button at" | sed 's/.* at \([0-9]*\),\([0-9]*\)$/\1 \2/')"
if [ -n "$button" ]; then
  read -r button_x button_y <<<"$button"
  xdotool key --delay 120 ctrl+Home Down ctrl+shift+Right
  sleep 0.5
  before="$(texts)"
  xdotool mousemove $((X + button_x)) $((Y + button_y)) click 1
  wait_for "reveal panel text:" "$before"
  wait_until 'report_line | grep -q "comparison 2"' || fail "the first word was not recorded"
  # The button leaves the focus on the board: back into the text.
  xdotool mousemove $((X + 900)) $((Y + 700)) click 1
  sleep 0.3
  xdotool key --delay 120 ctrl+Home Down Down Down ctrl+shift+Right
  sleep 0.8
  before="$(texts)"
  click_link "20000:" "" && wait_for "reveal panel text:" "$before"
  sleep 0.5
  shot reveal-compared
  compared="$(last_line "reveal panel text:")"
  grep -q "Formatting differences:" <<<"$compared" || fail "no differences reported: $compared"
  grep -q "italic" <<<"$compared" || fail "the italic word's difference is missing: $compared"
else
  fail "the board shows no Compare formatting button"
fi

end_not_saving

if [ "$failures" -eq 0 ]; then
  echo "all reveal panel checks passed"
else
  grep "reveal panel" "$work/log" | tail -40
  exit 1
fi
