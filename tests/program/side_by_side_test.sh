#!/bin/bash
# The real program under Xvfb with a window manager, on two copies of a long
# RTF: Window, View Side by Side puts the two document windows into the two
# halves of the document area (the program's log places them); Close Side
# by Side gives them back their maximised places. The browse button under
# the vertical scroll bar opens the "Select object" toolbar beside it; a
# choice hides it again. The screenshots are left to be looked at.
# Usage: side_by_side_test.sh <program> <rtf> [folder for the screenshots]
set -u
xvfb_tools="xdotool"
. "$(dirname "$0")/desktop_session.sh"

QT_LOGGING_RULES="quilmere.shell.debug=true;quilmere.window.debug=true;quilmere.sidebyside.debug=true;quilmere.floating.debug=true" \
  open_copies "$source" one two

# ---- Window, View Side by Side ----
before="$(count "side by side: ")"
open_menu alt+w
window_menu="$(last_line "menu Window shown")"
side_by_side="$(item_place "$window_menu" 'View Side by Side[^|]*')"
[ -n "$side_by_side" ] || fail "the Window menu has no View Side by Side: $window_menu"
# shellcheck disable=SC2086
xdotool mousemove $side_by_side click 1
wait_for "side by side: " "$before" || { cat "$work/log"; fail "View Side by Side arranged nothing"; exit 1; }
sleep 1
shot side-by-side-halves
# "side by side: <title> x,y wxh | <title> x,y wxh in <W>x<H>"
arranged="$(last_line "side by side: " | sed 's/.*side by side: //')"
echo "arranged: $arranged"
pattern='^[^ ]+ 0,0 ([0-9]+)x([0-9]+) \| [^ ]+ ([0-9]+),0 ([0-9]+)x([0-9]+) in ([0-9]+)x([0-9]+)$'
if [[ "$arranged" =~ $pattern ]]; then
  left="${BASH_REMATCH[1]}" height="${BASH_REMATCH[2]}" second_x="${BASH_REMATCH[3]}"
  right="${BASH_REMATCH[4]}" area_w="${BASH_REMATCH[6]}" area_h="${BASH_REMATCH[7]}"
  [ "$left" = "$right" ] || fail "the halves are $left and $right wide"
  [ "$second_x" = "$left" ] || fail "the second half starts at $second_x, not $left"
  [ $((left * 2)) -ge $((area_w - 1)) ] || fail "two halves of $left do not fill $area_w"
  [ "$height" = "$area_h" ] || fail "the halves are $height high in an area $area_h high"
else
  fail "the log does not show two halves: $arranged"
fi

# ---- Close Side by Side: both maximised again ----
before="$(count "side by side ended")"
open_menu alt+w
window_menu="$(last_line "menu Window shown")"
close_place="$(item_place "$window_menu" 'Close Side by Side')"
[ -n "$close_place" ] || fail "the Window menu has no Close Side by Side: $window_menu"
# shellcheck disable=SC2086
xdotool mousemove $close_place click 1
wait_for "side by side ended" "$before" || fail "Close Side by Side ended nothing"
sleep 1
shot side-by-side-closed
after="$(last_line "active document window: " | sed 's/.*active document window: [^ ]* //')"
[[ "$after" =~ maximized$ ]] || fail "after the view the active window stands at $after"

# ---- The browse button opens "Select object" ----
# A page down has the window report where its bar stands now. Under the
# track: the arrow, previous, browse and next, each as high as the bar is
# wide; the log gives the track's end and the next button's centre.
before="$(count "scroll bar: ")"
xdotool key Next
wait_for "scroll bar: " "$before" || fail "Page Down moved nothing"
sleep 0.5
bar_line="$(last_line "scroll bar: ")"
track_end="$(sed -n 's/.*track [0-9-]*-\([0-9-]*\);.*/\1/p' <<<"$bar_line")"
next_x="$(sed -n 's/.*next at \([0-9-]*\),\([0-9-]*\).*/\1/p' <<<"$bar_line")"
next_y="$(sed -n 's/.*next at \([0-9-]*\),\([0-9-]*\).*/\2/p' <<<"$bar_line")"
[ -n "$track_end" ] && [ -n "$next_y" ] || fail "the log does not place the scroll bar: $bar_line"
side=$(( (next_y - track_end) * 2 / 7 ))
browse_y=$(( next_y - side ))
before="$(count "floating toolbar Select object shown")"
xdotool mousemove "$next_x" "$browse_y" click 1
wait_for "floating toolbar Select object shown" "$before" || fail "the browse button at $next_x,$browse_y opened no Select object toolbar"
sleep 0.5
shot side-by-side-select-object
toolbar="$(last_line "floating toolbar Select object shown" | sed 's/.*shown at //')"
echo "Select object: $toolbar"
toolbar_x="${toolbar%%,*}"
toolbar_w="$(sed 's/.* \([0-9]*\)x.*/\1/' <<<"$toolbar")"
[ $((toolbar_x + toolbar_w)) -le "$next_x" ] || fail "the toolbar at $toolbar covers the scroll bar at $next_x"
xdotool search --onlyvisible --name '^Select object$' >/dev/null || fail "no visible window titled Select object"

# A click into the document hides it.
before="$(count "floating toolbar hidden")"
xdotool mousemove $((next_x - 300)) $((browse_y - 200)) click 1
wait_for "floating toolbar hidden" "$before" || fail "a click into the document left the toolbar open"
sleep 0.5
shot side-by-side-select-object-gone

kill -KILL "$program_pid"
if [ "$failures" -eq 0 ]; then
  echo "all side-by-side checks passed"
else
  grep -F -e "side by side" -e "floating" -e "scroll bar: " "$work/log" | tail -10
  exit 1
fi
