#!/bin/bash
# The tool band's place in the real program under Xvfb with a window
# manager: a right click on the band opens its menu, and Position, Left
# moves the band to the window's left edge (the Bold button's place in the
# log says where it went); View, Toolbars, Hide Toolbars takes the band
# away and Show Toolbars brings it back at the left; with Autohide it goes
# while the pointer is away and floats in when it reaches the left edge,
# and goes again when it leaves. Pictures after each
# step are left to be looked at.
# Usage: toolbar_position_test.sh <program> <rtf> [folder for the screenshots]
set -u
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/desktop_session.sh"

# The side board would take the left of the window that the checks below
# measure from: it stays hidden.
mkdir -p "$HOME/Documents/Quilmere"
printf '[View]\nControlBoard=0\n' >"$HOME/Documents/Quilmere/Quilmere.ini"
open_copy "$source" one.rtf

# bold_place: where the log last placed the band's Bold button (12120).
bold_place() {
  grep -P "tool band bar \d+ :.* 12120 at " "$work/log" | tail -1 |
    grep -oP ' 12120 at \K[0-9]+,[0-9]+' | tr ',' ' '
}
last_band() { grep -F "tool band " "$work/log" | grep -vF "tool band bar" | tail -1; }

wait_for "tool band bar" 0
shot position-start
eval "$(xdotool getwindowgeometry --shell "$window")"
read -r bold_x bold_y <<<"$(bold_place)"
[ -n "${bold_y:-}" ] && [ "$bold_y" -lt $((Y + 120)) ] ||
  fail "at the start the Bold button is not in the band at the top: ${bold_x:-?},${bold_y:-?}"

# ---- The band's menu: Position, Left ----
before="$(count "tool band menu shown")"
xdotool mousemove "${bold_x:-100}" "${bold_y:-100}" click 3
wait_for "tool band menu shown" "$before" || fail "a right click on the band opened no menu"
sleep 0.5
shot position-menu
shown_before="$(count "tool band shown: left")"
# Show, Hide, Autohide, then Position; its first item Top, then Left.
xdotool key --delay 200 Down Down Down Down Right Down Return
wait_for "tool band shown: left" "$shown_before" || fail "Position, Left did not move the band: $(last_band)"
sleep 1
shot position-left
read -r left_x left_y <<<"$(bold_place)"
# At the left the button stands near the window's left edge, below where
# the top band was.
[ -n "${left_x:-}" ] && [ "$left_x" -lt $((X + 200)) ] && [ "$left_y" -gt "$bold_y" ] ||
  fail "after Position, Left the Bold button is at ${left_x:-?},${left_y:-?} (window at $X,$Y)"

# ---- View, Toolbars: Hide, then Show ----
before="$(count "tool band hidden")"
xdotool key --delay 300 alt+v t h
wait_for "tool band hidden" "$before" || fail "View, Toolbars, Hide Toolbars left the band: $(last_band)"
sleep 1
shot position-hidden
shown_before="$(count "tool band shown: left")"
xdotool key --delay 300 alt+v t s
wait_for "tool band shown: left" "$shown_before" || fail "Show Toolbars did not bring the band back: $(last_band)"
sleep 1
shot position-shown-again

# ---- Autohide: gone while the pointer is away, back at the left edge ----
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
sleep 0.3
before="$(count "tool band hidden")"
xdotool key --delay 300 alt+v t a
wait_for "tool band hidden" "$before" || fail "with Autohide and the pointer away the band stays: $(last_band)"
sleep 0.5
shot position-autohidden
before="$(count "tool band shown: left floating")"
xdotool mousemove $((X + 10)) $((Y + HEIGHT / 2))
wait_for "tool band shown: left floating" "$before" ||
  fail "the pointer at the left edge did not bring the auto-hidden band: $(last_band)"
sleep 0.5
shot position-autohide-shown
before="$(count "tool band hidden")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
wait_for "tool band hidden" "$before" || fail "the band stays after the pointer left it: $(last_band)"

if [ "$failures" -eq 0 ]; then
  echo "all toolbar position checks passed"
else
  grep -v "tool band bar" "$work/log" | tail -25
  exit 1
fi
