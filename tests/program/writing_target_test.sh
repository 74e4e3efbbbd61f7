#!/bin/bash
# The real program under Xvfb: a click on the writing-target panel of the
# status bar opens the Writing Target dialog, a target of ten words is set
# there (the least the dialog takes), and typing ten words reaches it: the
# panel shows the whole amount.
# Usage: writing_target_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"

# The status bar's default panels and the writing target's (panel 13).
settings="$HOME/Documents/Quilmere/Quilmere.ini"
mkdir -p "$(dirname "$settings")"
printf '[View]\nSBarPanels3=%d\n' $((0x1FC075 | 1 << 13)) >"$settings"
start_on_empty_document target.rtf
. "$(dirname "$0")/dialog_steps.sh"

place="$(status_panel_place 13)"
if [ -z "$place" ]; then
  fail "the writing-target panel is not shown"
else
  xdotool mousemove $place click 1
  shown="$(dialog "Writing Target")"
  if [ -z "$shown" ]; then
    fail "a click on the panel did not open the Writing Target dialog"
  else
    # Tick "Set the target", then the amount: ten; the unit stays words.
    keys alt+s Tab ctrl+a
    xdotool type --delay 60 "10"
    shot writing-target-dialog
    keys Return
    xdotool windowfocus --sync "$window" 2>/dev/null
    sleep 0.5
    wait_until 'last_line "status bar:" | grep -qF "0 of 10 words"' \
      || fail "the panel does not show the new target: $(last_line "status bar:")"
    xdotool type --delay 60 "one two three four five six seven eight nine ten "
    wait_until 'last_line "status bar:" | grep -qF "10 of 10 words"' \
      || fail "ten words did not reach the target: $(last_line "status bar:")"
    sleep 0.3
    shot writing-target-reached
  fi
fi

if [ "$failures" -eq 0 ]; then echo "all writing target checks passed"; else exit 1; fi
