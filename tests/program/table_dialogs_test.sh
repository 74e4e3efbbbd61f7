#!/bin/bash
# The real program under Xvfb on a table of three columns and four rows,
# the table dialogs opened through keys the settings file gives their
# commands: Table Properties makes the table 50 % wide, centred, with 3 pt
# outer borders (the pointer then resting on the border sample's left
# border, tinted); Split Cells splits a cell in two; Sort Table Rows sorts
# the rows by the first column; Delete Cells deletes a cell shifting the
# cells below up; Insert Cells puts an empty cell before the first, shifting
# the row right. Each is undone by Ctrl+Z, the saved file then equal to
# the start, redone by Ctrl+Y, saved, and the RTF read for what it did.
# Usage: table_dialogs_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"

# 16000 Table properties Ctrl+Alt+J, 15930 Insert cells Ctrl+Alt+I; the
# other commands through the Table section of the document's context menu.
hot_key_overrides 803E000001000000064A0000 3A3E00000100000006490000
row() { printf '\\trowd\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl %s\\cell %s\\cell %s\\cell\\row\n' "$@"; }
{
  printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs22\\lang1033\n'
  row dog red one
  row bat tan two
  row cat sky six
  row ant sea ten
  printf '\\pard after\\par}'
} >"$work/source.rtf"
setxkbmap us
start_window_manager
open_copy "$work/source.rtf" tables.rtf

. "$(dirname "$0")/dialog_steps.sh"
# opens_from_menu <caption> <key>...: the context menu's Table section,
# then the item the keys reach.
opens_from_menu() {
  local caption="$1"
  shift
  xdotool key Menu
  sleep 0.5
  keys a "$@"
  shown="$(dialog "$caption")"
  [ -n "$shown" ] || { fail "the context menu did not open $caption"; keys Escape Escape Escape; return 1; }
}
# at <x> <y>: a click in the shown dialog at design coordinates of a
# <w> x <h> dialog.
at() {
  eval "$(xdotool getwindowgeometry --shell "$shown")"
  xdotool mousemove --window "$shown" $(($1 * WIDTH / $3)) $(($2 * HEIGHT / $4)) click 1
  sleep 0.4
}
# The first cell, ready.
first_cell() { keys ctrl+Home; }

first_cell
keys x BackSpace
save "the start"

properties() {
  first_cell
  opens ctrl+alt+j "Table Properties" || return
  # Table page: the width in per cent, 50; centred.
  keys alt+w
  keys Home
  sleep 0.3
  keys Tab ctrl+a
  xdotool type --delay 60 "50"
  keys alt+c
  shot table-properties-table
  # Borders page: the whole table, 3 pt, outside borders.
  keys ctrl+Tab ctrl+Tab ctrl+Tab ctrl+Tab
  keys alt+m End alt+i
  keys End Up Up
  at 194 278 356 336
  # Resting on the sample's left border tints it and names it in a hint.
  eval "$(xdotool getwindowgeometry --shell "$shown")"
  xdotool mousemove --window "$shown" $((95 * WIDTH / 356)) $((210 * HEIGHT / 336))
  sleep 1.5
  shot table-properties-borders
  keys Return
  sleep 0.8
  shot table-properties-document
}
properties_checks() {
  expect_rtf '\\trqc' "a centred table"
  expect_rtf '\\trftsWidth2\\trwWidth2500' "a table 50 % wide"
  expect_rtf '\\clbrdrt\\brdrs\\brdrw60' "3 pt outer borders"
}
twice "table properties" properties properties_checks

split() {
  first_cell
  opens_from_menu "Split Cells" t || return
  shot split-cells
  keys Return
  sleep 0.5
}
split_checks() {
  body | grep -qP 'dog(\\[a-z]+-?[0-9]* ?)*\\cell(\\[a-z]+-?[0-9]* ?|\{[^{}]*\}| )*\\cell(\\[a-z]+-?[0-9]* ?|\{[^{}]*\}| )*red' ||
    fail "split: no empty cell after dog"
}
twice "split cells" split split_checks

sorted() {
  first_cell
  keys shift+Down shift+Down shift+Down
  opens_from_menu "Sort Table Rows" o || return
  shot sort-table-rows
  keys Return
  sleep 0.5
}
sorted_checks() {
  body | grep -qP 'ant.*bat.*cat.*dog' || fail "sort: the rows are not ant, bat, cat, dog"
}
twice "sort rows" sorted sorted_checks

deleted() {
  first_cell
  opens_from_menu "Delete Cells" Down Down Down Return || return
  keys alt+u
  shot delete-cells
  keys Return
  sleep 0.5
}
deleted_checks() {
  # The sort left "ant" in the first cell.
  body | grep -qP 'bat.*sea' || fail "delete: bat did not move up before sea"
  ! body | grep -qP '\bant\b' || fail "delete: ant is still there"
}
twice "delete cells" deleted deleted_checks

inserted() {
  first_cell
  opens ctrl+alt+i "Insert Cells" || return
  keys alt+r
  shot insert-cells
  keys Return
  sleep 0.5
}
inserted_checks() {
  # The delete left "bat" in the first cell; an empty cell now comes first.
  body | grep -qP '\\intbl(\\[a-z]+-?[0-9]* ?|\{[^{}]*\}| )*\\cell(\\[a-z]+-?[0-9]* ?|\{[^{}]*\}| )*bat' ||
    fail "insert: no empty cell before bat"
}
twice "insert cells" inserted inserted_checks

if [ "$failures" -eq 0 ]; then echo "all table dialog checks passed"; else exit 1; fi
