#!/bin/bash
# The real program under Xvfb with a window manager, on a long document: a
# writing target set from its status bar panel counts the whole document's
# words first, and the status bar's progress display shows that count from
# its first block to its last and goes away at the end. The count takes a
# tenth of a second, too short to be caught on the screen: the program's log
# tells what the display did, and a screenshot after it is left to be looked
# at.
# Usage: status_progress_test.sh <program> <rtf> [folder for the screenshots]
set -u
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/desktop_session.sh"
. "$(dirname "$0")/dialog_steps.sh"

# The status bar's default panels and the writing target's (panel 13).
settings="$HOME/Documents/Quilmere/Quilmere.ini"
mkdir -p "$(dirname "$settings")"
printf '[View]\nSBarPanels3=%d\n' $((0x1FC075 | 1 << 13)) >"$settings"
open_copy "$source" long.rtf

# The display's end after the count began.
count_end() {
  grep -F -A 200 "progress shown: Preparing statistics..." "$work/log" | grep -m 1 -F "progress hidden at"
}

place="$(status_panel_place 13)"
[ -n "$place" ] || fail "the writing-target panel is not shown"
if [ -n "$place" ]; then
  xdotool mousemove $place click 1
  if [ -z "$(dialog "Writing Target")" ]; then
    fail "a click on the panel did not open the Writing Target dialog"
  else
    keys alt+s Tab ctrl+a
    xdotool type --delay 60 "10"
    xdotool key Return
    wait_for "progress shown: Preparing statistics..." 0 \
      || fail "counting the document showed no progress"
    wait_until 'count_end | grep -q "complete"' \
      || fail "the progress display did not end: $(count_end)"
    shown="$(last_line "progress shown: Preparing statistics..." | sed 's/.* up to //')"
    reached="$(count_end | sed 's/.*hidden at \([0-9]*\) of.*/\1/')"
    # The last paragraph's step stands one short of the end.
    [ "${shown:-0}" -gt 1000 ] || fail "the display counted ${shown:-no} paragraphs"
    [ "${reached:-0}" -eq $((shown - 1)) ] \
      || fail "the display stopped at ${reached:-nothing} of $shown"
    wait_until 'last_line "status bar:" | grep -qF "0 of 10 words"' \
      || fail "the panel does not show the new target: $(last_line "status bar:")"
    sleep 0.3
    shot status-progress-done
  fi
fi

if [ "$failures" -eq 0 ]; then echo "all status progress checks passed"; else exit 1; fi
