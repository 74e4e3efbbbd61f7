#!/bin/bash
# The real program under Xvfb on a short RTF, the section dialogs opened
# through keys the settings file gives their commands: Page Settings turns
# the page A4 landscape, Columns makes two, a footnote with a custom mark,
# line numbers every fifth line, Insert Page Numbers centred at the bottom
# and the numbering format lower roman. Each is undone by Ctrl+Z, the
# saved file then equal to the start, and redone by Ctrl+Y (Insert Page
# Numbers done again), saved, and the RTF read for what it did.
# Usage: page_settings_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"

# Command, key count, key (modifiers 6 = Ctrl+Alt, then the key), 32-bit
# little-endian: 260 Ctrl+Alt+J, 15600 Ctrl+Alt+K, 5050 Ctrl+Alt+Q,
# 15750 Ctrl+Alt+G, 15700 Ctrl+Alt+Y, 7200 (headers and footers) Ctrl+Alt+H.
settings="$HOME/Documents/Quilmere/Quilmere.ini"
mkdir -p "$(dirname "$settings")"
{
  printf '[General]\n'
  printf 'HotKeyOverridesEx=%s%s%s%s%s%s\n' 0401000001000000064A0000 F03C000001000000064B0000 \
    BA1300000100000006510000 863D00000100000006470000 543D00000100000006590000 \
    201C00000100000006480000
} >"$settings"
printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs22\\lang1033 Hello world\\par Second line\\par}' >"$work/source.rtf"
setxkbmap us
start_window_manager
open_copy "$work/source.rtf" pages.rtf

. "$(dirname "$0")/dialog_steps.sh"
# tab <n>: a click on Page Settings' tab n (0..2) of 504 x 338 at the
# design font size.
tab() {
  eval "$(xdotool getwindowgeometry --shell "$shown")"
  xdotool mousemove --window "$shown" $(((40 + 80 * $1) * WIDTH / 504)) $((20 * HEIGHT / 338)) click 1
  sleep 0.3
}

keys x BackSpace
save "the start"

a4_landscape() {
  opens ctrl+alt+j "Page Settings" || return
  tab 1
  keys alt+f
  xdotool type --delay 60 "A4"
  keys alt+l
  shot page-settings-a4-landscape
  keys Return
  sleep 0.5
}
twice "A4 landscape" a4_landscape expect_rtf '\\lndscpsxn' "landscape" \
  && expect_rtf '\\pgwsxn16838|\\paperw16838' "A4 lying, 16838 twips wide"

two_columns() {
  opens ctrl+alt+k "Columns" || return
  keys alt+w
  shot columns-two
  keys Return
  sleep 0.5
}
twice "two columns" two_columns expect_rtf '\\cols2(?![0-9])' "two columns"


line_numbers() {
  opens ctrl+alt+j "Page Settings" || return
  tab 2
  keys alt+n
  [ -n "$(dialog "Line Numbers")" ] || { fail "Line Numbers did not open"; keys Escape; return; }
  keys alt+e alt+b ctrl+a
  xdotool type --delay 60 '5'
  shot line-numbers
  keys Return Return
  sleep 0.5
}
twice "line numbers" line_numbers expect_rtf '\\linemod5(?![0-9])' "line numbers every fifth line"

page_numbers() {
  opens ctrl+alt+g "Insert Page Numbers" || return
  keys alt+a
  xdotool type --delay 60 'C'
  shot insert-page-numbers
  keys Return
  sleep 0.8
  # Back to the body text.
  keys ctrl+alt+h
}
page_number_checks() {
  shot page-number-document
  expect_rtf '\\footerr[^{}]*\\qc[^{}]*\{\{\\field\{\\\*\\fldinst\{ *PAGE' "a centred page number in the footer"
}
# Insert Page Numbers is done again: it leaves the footer it went into.
redo=again twice "page numbers" page_numbers page_number_checks

roman_numbers() {
  opens ctrl+alt+y "Page Numbering Format" || return
  keys alt+f
  xdotool type --delay 60 'i'
  shot page-numbering-format
  keys Return
  sleep 0.5
}
twice "numbering format" roman_numbers expect_rtf '\\pgnlcrm' "lower roman page numbers"

# Last: the caret stays in the note.
custom_footnote() {
  opens ctrl+alt+q "Footnote & Endnote" || return
  keys alt+c
  xdotool type --delay 60 '#'
  shot footnote-custom-mark
  keys Return
  sleep 0.5
}
footnote_checks() {
  shot footnote-document
  expect_rtf '#\{\\footnote' "a footnote after its custom mark"
}
twice "custom footnote" custom_footnote footnote_checks

if [ "$failures" -eq 0 ]; then echo "all page settings checks passed"; else exit 1; fi
