#!/bin/bash
# The spelling timer in the real program under Xvfb with a window manager:
# a document with misspelt words on its third page is opened, the caret
# stays on page 1, where an Enter starts the scan; after a short rest
# Ctrl+End shows the words of page 3 underlined (the pictures are left to
# be looked at).
# Usage: spell_scan_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"
setxkbmap us
start_window_manager

{
  printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24\\lang1033 '
  printf 'The first page holds correct words only.\\par\\page '
  printf 'The second page is correct as well.\\par\\page '
  printf 'On the thrid page thsi sentense has mistakes.\\par}'
} >"$work/source.rtf"
open_copy "$work/source.rtf" scanned.rtf

# An edit on page 1 (Enter at the start) starts the scan of the opened
# document; the caret stays there while the timer marks page 3.
xdotool key ctrl+Home Return
sleep 3
shot spell-scan-page1
xdotool key ctrl+End
sleep 1
shot spell-scan-page3

if [ "$failures" -eq 0 ]; then
  echo "all spell scan checks passed"
else
  cat "$work/log"
  exit 1
fi
