#!/bin/bash
# The real program under Xvfb with a window manager, on a long corpus DOCX:
# Ctrl+Shift+K then 1 zooms to the whole page and Page Down then shows the
# next page alone; Ctrl with the wheel makes the pages larger; F9 gives the
# main window the whole screen without its frame and F9 again gives back its
# place. The window's log says what it shows after each move; the
# screenshots are left to be looked at.
# Usage: view_keys_test.sh <program> <corpus folder> [folder for screenshots]
set -u
program="$1"
corpus="$2"
shots="${3:-}"
long="$corpus/docx/bug65649.docx"
[ -f "$long" ] || { echo "skipped: no $long (QUILMERE_SHARED_DIR)"; exit 77; }
xvfb_tools="xdotool xwininfo"
. "$(dirname "$0")/xvfb_session.sh"
start_window_manager

first_page() { last_view | sed -n 's/^pages \([0-9]*\)-.*/\1/p'; }
last_page() { last_view | sed -n 's/^pages [0-9]*-\([0-9]*\) .*/\1/p'; }
last_zoom() { grep "zoom: " "$work/log" | tail -1 | sed 's/.*zoom: \([0-9]*\)%, fit \([0-9]\).*/\1 \2/'; }
# The main window's frame as the server sees it: "x y width height".
main_geometry() {
  xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ *Width/ {w=$NF} /^ *Height/ {h=$NF} END {print x, y, w, h}'
}

open_copy "$long" long.docx
press key ctrl+Home

# The whole page: one page in view, with its fit kind; Page Down the next.
press key ctrl+shift+k 1
shot view-whole-page
read -r zoom fit <<<"$(last_zoom)"
[ "${fit:-}" = 3 ] || fail "Ctrl+Shift+K, 1 left the fit mode ${fit:-none}: $(last_zoom)"
# The next page may peek in below the whole first page.
[ "$(first_page)" = 1 ] && [ "${zoom:-100}" -lt 100 ] || fail "the whole page shows: $(last_view) at $zoom%"
press key Next
shot view-whole-page-next
# The next page fills the view: at most the bottom edge of the first peeks
# in above the gap left over its top.
caret_page=$(last_view | sed -n 's/.*caret on page \([0-9]*\).*/\1/p')
first_top=$(last_view | sed -n 's/.* at [0-9-]*,\([0-9-]*\).*/\1/p')
[ "$caret_page" = 2 ] && { [ "$(first_page)" = 2 ] || [ "${first_top:-0}" -lt -300 ]; } ||
  fail "Page Down from the whole page: $(last_view)"

# Ctrl with the wheel over the page: larger by a tenth a notch, no fit mode.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT / 2))
before="$zoom"
press keydown ctrl click --repeat 3 --delay 100 4 keyup ctrl
shot view-ctrl-wheel
read -r zoom fit <<<"$(last_zoom)"
[ "${zoom:-0}" -gt "${before:-0}" ] 2>/dev/null || fail "Ctrl+wheel left the zoom at ${zoom:-none} (was $before)"
[ "${fit:-}" = 0 ] || fail "Ctrl+wheel kept the fit mode $fit"

# F8 shows the Daderu Vavi's window, F8 again hides it.
xdotool key F8
sleep 1.5
shot view-daderu-vavi
grep -q "Daderu Vavi window shown" "$work/log" || fail "F8 showed no Daderu Vavi window"
xdotool key F8
sleep 1
shot view-daderu-vavi-hidden
grep -q "Daderu Vavi window hidden" "$work/log" || fail "F8 again left the Daderu Vavi window"
xdotool windowfocus --sync "$window" 2>/dev/null

# F9: the whole screen without a frame; F9 again: the place it had.
placed="$(main_geometry)"
xdotool key F9
sleep 1.5
shot view-full-screen
full="$(main_geometry)"
[ "$full" = "0 0 1280 800" ] || fail "in Full Screen the main window stands at $full"
xdotool key F9
sleep 1.5
shot view-full-screen-left
[ "$(main_geometry)" = "$placed" ] || fail "after Full Screen the main window stands at $(main_geometry), not $placed"
kill -KILL "$program_pid"

if [ "$failures" -eq 0 ]; then
  echo "all view-key checks passed"
else
  cat "$work/log"
  exit 1
fi
