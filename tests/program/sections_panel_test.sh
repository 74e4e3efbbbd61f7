#!/bin/bash
# The Sections panel in the real program under Xvfb with a window manager,
# on a three-section RTF: the board's Sections tab lists three sections;
# the second one highlighted and its "Page Settings" group expanded, the
# paper link opens Page Settings on the section, landscape chosen there is
# described as the section's orientation, and one Ctrl+Z takes it back; the
# break link's menu makes the break after it continuous, Ctrl+Z again.
# Screenshots are left to be looked at.
# Usage: sections_panel_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"
. "$(dirname "$0")/dialog_steps.sh"

printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs22\\lang1033 %s\\par}' \
  'First section\sect\sectd\sbkpage Second section\sect\sectd\sbkpage Third section' \
  >"$work/three.rtf"
setxkbmap us
start_window_manager
export QT_LOGGING_RULES="quilmere.shell.debug=true;quilmere.window.debug=true"
open_copy "$work/three.rtf" sections.rtf
wait_for "control board 1 shown at the left" 0 || fail "the program shows no board"
eval "$(xdotool getwindowgeometry --shell "$window")"
places="$(last_line "control board 1 in the window:")"
tab="$(sed -n 's/.* 3 at \([0-9]*\),\([0-9]*\).*/\1 \2/p' <<<"$places")"
[ -n "$tab" ] || fail "the board has no Sections tab"
read -r tab_x tab_y <<<"${tab:-0 0}"
xdotool mousemove $((X + tab_x)) $((Y + tab_y)) click 1
wait_for "sections panel row 2 at" 0 || fail "the Sections tab lists no third section"

texts() { count "sections panel text:"; }
# point_at <log line start>: at_x and at_y of the place the last such line
# gives.
point_at() {
  local place
  place="$(last_line "$1" | sed 's/.* at \([0-9]*\),\([0-9]*\)$/\1 \2/')"
  [ -n "$place" ] || { fail "nothing logged as '$1'"; return 1; }
  read -r at_x at_y <<<"$place"
}
# refreshed <command...>: runs it and waits for the panel's next text.
refreshed() {
  local before
  before="$(texts)"
  "$@"
  wait_for "sections panel text:" "$before"
  sleep 0.8
}
click_at() { point_at "$1" && refreshed xdotool mousemove $((X + at_x)) $((Y + at_y)) click 1; }
# describes <pattern> <what is wrong otherwise>
describes() {
  last_line "sections panel text:" | grep -q "$1" || fail "$2: $(last_line "sections panel text:")"
}

click_at "sections panel row 1 at"
last_line "sections panel text:" | grep -q "<47 \|<47|" \
  && fail "the second section links to itself"
click_at "sections panel link 1 at"
describes "portrait orientation" "the Page Settings group shows no orientation"
shot sections-panel-expanded

# The paper link opens Page Settings on its Page Format tab.
point_at "sections panel link 10 at" && xdotool mousemove $((X + at_x)) $((Y + at_y)) click 1
shown="$(dialog "Page Settings")"
if [ -n "$shown" ]; then
  sleep 0.5
  keys alt+l
  shot sections-panel-page-settings
  refreshed keys Return
  describes "landscape orientation" "the section is not described as landscape"
  shot sections-panel-landscape
  xdotool mousemove $((X + 700)) $((Y + 400)) click 1
  sleep 0.3
  refreshed keys ctrl+z
  describes "portrait orientation" "one Ctrl+Z did not bring portrait back"
else
  fail "the paper link opened no Page Settings dialog"
fi

# The break link shows the section break menu; Continuous changes the
# break after the section, and Ctrl+Z takes it back.
click_at "sections panel link 0 at"
describes "<8|Next page section break> after" "the Breaks group shows no next page break after"
point_at "sections panel link 8 at" && xdotool mousemove $((X + at_x)) $((Y + at_y)) click 1
sleep 1
shot sections-panel-break-menu
refreshed keys c
describes "<8|Continuous section break> after" "the menu did not make the break continuous"
refreshed keys ctrl+z
describes "<8|Next page section break> after" "one Ctrl+Z did not bring the next page break back"

end_not_saving

if [ "$failures" -eq 0 ]; then
  echo "all sections panel checks passed"
else
  grep "sections panel" "$work/log" | tail -30
  exit 1
fi
