#!/bin/bash
# Text typed in the wrong keyboard layout, converted in the real program
# under Xvfb with the layouts "us" and "de" configured: "yebra" typed on the
# American layout, Convert Between Keyboard Layouts (Ctrl+Alt+Q) names both
# layouts in both lists and OK makes it "zebra"; typed again, converting to
# the other layout without asking (Ctrl+Alt+G) does the same. The Default
# Language dialog (Ctrl+Alt+K) is shown as well. Pictures are left to be
# looked at.
# Usage: layouts_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"

# 3960 on Ctrl+Alt+Q, 3940 on Ctrl+Alt+G, 12445 on Ctrl+Alt+K.
hot_key_overrides 780F00000100000006510000 640F00000100000006470000 9D30000001000000064B0000
printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24\\lang1033 \\par}' >"$work/empty.rtf"
setxkbmap -layout us,de
start_window_manager
open_copy "$work/empty.rtf" layouts.rtf
. "$(dirname "$0")/dialog_steps.sh"

xdotool type --delay 60 "yebra"
sleep 0.5
keys shift+Home ctrl+alt+q
shown="$(dialog "Convert Between Keyboard Layouts")"
if [ -z "$shown" ]; then
  fail "Ctrl+Alt+Q opened no layout question"
else
  shot keyboard-layouts
  keys Return
  sleep 0.5
  save "converted in the dialog"
  expect_rtf 'zebra' "yebra typed on the American layout is zebra on the German one"
fi

# Back on the first layout; the word converted without a question.
setxkbmap -layout us,de
keys End
xdotool type --delay 60 " yebra"
sleep 0.5
keys ctrl+shift+Left ctrl+alt+g
sleep 0.5
shot layouts-converted
save "converted to the next layout"
expect_rtf '(?i)zebra zebra' "both words converted (the first capitalised as a sentence start)"

keys ctrl+alt+k
if [ -z "$(dialog "Default Language")" ]; then
  fail "Ctrl+Alt+K opened no Default Language dialog"
else
  shot default-language
  keys Escape
fi

if [ "$failures" -eq 0 ]; then echo "all keyboard layout checks passed"; else exit 1; fi
