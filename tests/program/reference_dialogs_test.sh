#!/bin/bash
# The real program under Xvfb on a three-page RTF with a bookmark on page
# three: a link to the bookmark made in the Hyperlink dialog, opened again on
# the link as Edit Hyperlink, and followed by Ctrl+click, Ctrl+G to page 3,
# a PAGE field through the Field dialog (whose page reference entry shows
# its number formats and bookmarks), a long date from the Date & Time dialog
# and a title in Document Properties.
# Each change is taken back by Ctrl+Z (the saved file then equal to the
# start), redone by Ctrl+Y, saved and read from the RTF. Screenshots are
# left to be looked at.
# Usage: reference_dialogs_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"

# Command, key count, key (modifiers 6 = Ctrl+Alt, then the key), 32-bit
# little-endian: 3630 Ctrl+Alt+F, 4540 Ctrl+Alt+L, 3520 Ctrl+Alt+D and
# 240 Ctrl+Alt+P.
hot_key_overrides 2E0E00000100000006460000 BC11000001000000064C0000 C00D00000100000006440000 \
  F00000000100000006500000
printf '%s' '{\rtf1\ansi\deff0{\fonttbl{\f0 DejaVu Sans;}}\f0\fs22\lang1033 Hello world\par ' \
  'Second line\page Page two\page {\*\bkmkstart target}Target{\*\bkmkend target} on page three\par}' \
  >"$work/source.rtf"
setxkbmap us
start_window_manager
open_copy "$work/source.rtf" references.rtf

. "$(dirname "$0")/dialog_steps.sh"
# twice <what> <action> <check...>: the action, Ctrl+Z and the start; then
# Ctrl+Y, saved, and the check.
twice() {
  local what="$1" action="$2"
  shift 2
  cp "$document" "$work/start.rtf"
  "$action"
  keys ctrl+z
  expect_start "$what"
  keys ctrl+y
  save "$what"
  "$@"
}
opens() {
  keys "$1"
  shown="$(dialog "$2")"
  [ -n "$shown" ] || { fail "$1 did not open $2"; return 1; }
}
# lands_on_page_3 <what>: a letter typed where the caret went stands on page
# three; Ctrl+Z takes it back before the next step.
lands_on_page_3() {
  xdotool type --delay 60 'Z'
  save "$1"
  expect_rtf 'Page two.*Z' "$1 went to page 3"
  keys ctrl+z
}

keys x BackSpace
save "the start"

bookmark_link() {
  keys ctrl+Home shift+ctrl+Right
  opens ctrl+alt+l "Insert Hyperlink" || return
  xdotool type --delay 60 '#target'
  shot hyperlink-dialog
  keys Return
  sleep 0.5
}
twice "link to a bookmark" bookmark_link expect_rtf 'HYPERLINK[^}]*target' "a link to the bookmark"
# The same command on the link edits it.
keys ctrl+Home Right
opens ctrl+alt+l "Edit Hyperlink" && {
  shot hyperlink-dialog-editing
  keys Escape
}
keys ctrl+Home
read -r link_x link_y <<<"$(page_at 110 104)"
xdotool mousemove "$link_x" "$link_y" keydown ctrl click 1 keyup ctrl
sleep 1
shot link-followed
lands_on_page_3 "Ctrl+click on the link"

keys ctrl+Home
opens ctrl+g "Go To" && {
  xdotool type --delay 60 '3'
  shot go-to-window
  keys Return
  sleep 0.5
  shot go-to-page-3
  keys Escape
  lands_on_page_3 "Go To 3"
}

page_field() {
  keys ctrl+End
  opens ctrl+alt+f "Field" || return
  keys Home
  for _ in $(seq 1 18); do xdotool key Down; done
  sleep 0.3
  shot field-dialog-page
  keys Return
  sleep 0.5
}
twice "PAGE field" page_field expect_rtf '\\fldinst[^}]*PAGE' "a PAGE field"

# Page Reference: the number formats above the document's bookmark.
keys ctrl+End
opens ctrl+alt+f "Field" && {
  keys Home
  for _ in $(seq 1 21); do xdotool key Down; done
  sleep 0.3
  shot field-dialog-page-reference
  keys Escape
}

long_date() {
  keys ctrl+End
  opens ctrl+alt+d "Date & Time" || return
  keys Home Down
  shot date-time-dialog
  keys Return
  sleep 0.5
}
twice "long date" long_date expect_rtf 'three.*(Mon|Tues|Wednes|Thurs|Fri|Satur|Sun)day' \
  "a long date at the end"

title() {
  opens ctrl+alt+p "Document Properties" || return
  xdotool type --delay 60 'Quarterly report'
  shot document-properties
  keys Return
  sleep 0.5
}
twice "title" title expect_rtf '\\title Quarterly report' "the title"
shot references-document

if [ "$failures" -eq 0 ]; then echo "all reference dialog checks passed"; else cat "$work/log"; exit 1; fi
