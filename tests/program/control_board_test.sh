#!/bin/bash
# The real program under Xvfb with a window manager: a first start shows one
# board at the left of the document area, whose Format Palette tab shows that
# panel; the board's own menu (a right
# click on it) with "Position", "Left & Right" adds the second board at the
# right, and the next start shows both again from the settings file.
# Screenshots of each state are left to be looked at.
# Usage: control_board_test.sh <program> <rtf> [folder for the screenshots]
set -u
xvfb_tools="xdotool"
. "$(dirname "$0")/desktop_session.sh"

export QT_LOGGING_RULES="quilmere.shell.debug=true;quilmere.window.debug=true"
settings="$HOME/Documents/Quilmere/Quilmere.ini"
wait_for_log() {
  for _ in $(seq 1 100); do
    grep -qF "$1" "$work/log" && return 0
    sleep 0.05
  done
  return 1
}
stop_program() {
  kill -TERM "$program_pid"
  for _ in $(seq 1 200); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
}

open_copy "$source" boards.rtf
wait_for_log "control board 1 shown at the left" || fail "the first start shows no board at the left"
grep -qF "control board 2 shown" "$work/log" && fail "the first start shows a second board"
shot control-board-first-start

# The Format Palette's tab brings its panel into the board.
eval "$(xdotool getwindowgeometry --shell "$window")"
places="$(grep "control board 1 in the window:" "$work/log" | tail -1)"
tab="$(sed -n 's/.* 9 at \([0-9]*\),\([0-9]*\).*/\1 \2/p' <<<"$places")"
caption="$(sed -n 's/.* caption at \([0-9]*\),\([0-9]*\);.*/\1 \2/p' <<<"$places")"
if [ -n "$tab" ]; then
  read -r tab_x tab_y <<<"$tab"
  xdotool mousemove $((X + tab_x)) $((Y + tab_y)) click 1
  wait_for_log "control board 1 panel 9 refreshed" || fail "the Format Palette's tab did not show its panel"
  sleep 0.3
  shot control-board-format-palette
else
  fail "the first board has no Format Palette tab"
fi

# A right click on the board's caption opens the board menu.
read -r caption_x caption_y <<<"${caption:-60 40}"
xdotool mousemove $((X + caption_x)) $((Y + caption_y)) click 3
sleep 0.5
shot control-board-menu
xdotool key p
sleep 0.3
xdotool key e
wait_for_log "control board 2 shown at the right" || fail "\"Left & Right\" shows no second board at the right"
sleep 0.5
shot control-board-left-and-right

stop_program
tr -d '\r' <"$settings" | grep -qx 'ControlBoard=513' || fail "the settings file does not keep two boards: $(grep '^ControlBoard' "$settings")"
open_copy "$source" again.rtf
wait_for_log "control board 2 shown at the right" || fail "after a restart there is no second board"
grep -qF "control board 1 shown at the left" "$work/log" || fail "after a restart there is no first board at the left"
sleep 0.5
shot control-board-after-restart
stop_program

if [ "$failures" -eq 0 ]; then
  echo "all control board checks passed"
else
  cat "$work/log"
  exit 1
fi
