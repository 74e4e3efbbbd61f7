#!/bin/bash
# The real program under Xvfb on a two-line RTF, the formatting dialogs
# opened through keys the settings file gives their commands: a box border
# and grey shading through Paragraph Borders & Shading (its "Set outside
# borders" button and a grey of the shading grid), a
# three-line drop cap, the first word scaled 150 %, and a size the settings
# add to the offered font sizes (11.5 pt) reached by "Grow font size to the
# nearest predefined". Saving forgets the undo steps, so each is done
# twice: once undone by Ctrl+Z, the saved file then equal to the start,
# and once saved, the RTF read for what it did.
# Usage: borders_dialog_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"

# Command, key count, keys (modifiers 6 = Ctrl+Alt, then the key), 32-bit
# little-endian: 9285 Ctrl+Alt+J, 3595 Ctrl+Alt+K, 12300 Ctrl+Alt+Q,
# 12280 Ctrl+Alt+G. The sizes add 23 half-points to a few of the defaults.
settings="$HOME/Documents/Quilmere/Quilmere.ini"
mkdir -p "$(dirname "$settings")"
{
  printf '[General]\n'
  printf 'HotKeyOverridesEx=4524000001000000064A0000%s%s%s\n' 0B0E000001000000064B0000 \
    0C3000000100000006510000 F82F00000100000006470000
  printf 'FontSizes=10000000140000001600000017000000180000001C000000\n'
} >"$settings"
printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs22\\lang1033 Hello world\\par Second line\\par}' >"$work/source.rtf"
setxkbmap us
start_window_manager
open_copy "$work/source.rtf" borders.rtf

. "$(dirname "$0")/dialog_steps.sh"
# twice <what> <action> <check...>: the action, Ctrl+Z and the start; then
# the action again, saved, and the check.
twice() {
  local what="$1" action="$2"
  shift 2
  "$action"
  keys ctrl+z
  expect_start "$what"
  "$action"
  save "$what"
  "$@"
}

# The program's own RTF of the start.
keys x BackSpace
save "the start"

# The settings' font sizes: 11 pt grows to the 11.5 pt they add.
grow_word() { keys ctrl+Home Down ctrl+shift+Right ctrl+alt+g; }
cp "$document" "$work/start.rtf"
twice "growing" grow_word expect_rtf '\\fs23 ?Second' "Second at 11 pt grown to the 11.5 pt of the settings"

# The first word by 150 %: 11 pt becomes 16.5 pt.
scale_word() {
  keys ctrl+Home ctrl+shift+Right ctrl+alt+q
  [ -n "$(dialog 'Proportional Font Scaling')" ] ||
    { fail "Ctrl+Alt+Q did not open Proportional Font Scaling"; return; }
  keys ctrl+a
  xdotool type --delay 60 "150"
  keys Return
}
cp "$document" "$work/start.rtf"
twice "scaling" scale_word expect_rtf '\\fs33(?![0-9])' "Hello scaled 150 %"

cp "$document" "$work/start.rtf"
box_border() {
  keys ctrl+Home ctrl+alt+j
  local id
  id="$(dialog 'Paragraph Borders & Shading')"
  [ -n "$id" ] || { fail "Ctrl+Alt+J did not open Paragraph Borders & Shading"; return; }
  eval "$(xdotool getwindowgeometry --shell "$id")"
  # "Set outside borders": the third of the four buttons under the preview
  # (139, 302 of 248 x 445 at the design font size).
  xdotool mousemove --window "$id" $((139 * WIDTH / 248)) $((302 * HEIGHT / 445)) click 1
  sleep 0.3
  # Sha&ding: a light grey of the drop-down grid's first row, on the
  # right.
  xdotool mousemove --window "$id" $((124 * WIDTH / 248)) $((385 * HEIGHT / 445)) click 1
  sleep 0.5
  shot borders-shading-grid
  xdotool mousemove_relative -- 43 57 click 1
  sleep 0.3
  shot borders-dialog
  keys Return
}
box_checks() {
  expect_rtf '\\brdrt\\brdrs' "box border, top"
  expect_rtf '\\brdrl\\brdrs' "box border, left"
  expect_rtf '\\cbpat[0-9]' "grey shading"
  expect_rtf '\\red(1[6-9]\d|2[0-3]\d)\\green\1\\blue\1;' "a light grey in the colour table"
}
twice "box border" box_border box_checks

# The remembered settings: dropped, three lines.
drop_cap() {
  keys ctrl+Home ctrl+alt+k
  [ -n "$(dialog 'Drop Cap')" ] || { fail "Ctrl+Alt+K did not open Drop Cap"; return; }
  shot drop-cap-dialog
  keys Return
  sleep 0.5
}
drop_cap_checks() {
  shot drop-cap-document
  expect_rtf '\\dropcapli3' "three-line drop cap"
}
cp "$document" "$work/start.rtf"
twice "drop cap" drop_cap drop_cap_checks

if [ "$failures" -eq 0 ]; then echo "all borders and drop cap checks passed"; else exit 1; fi
