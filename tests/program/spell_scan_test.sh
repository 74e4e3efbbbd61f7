#!/bin/bash
# The spelling timer in the real program under Xvfb with a window manager:
# a document with misspelt words on its third page is opened, the caret
# stays on page 1, where an Enter starts the scan; after a short rest the
# program's log tells that the scan marked the three misspelt words, and
# Ctrl+End shows them underlined on page 3 (the pictures are left to be
# looked at).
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
before="$(count "spelling scan done: ")"
xdotool key ctrl+Home Return
sleep 3
shot spell-scan-page1
# The log tells how the scan ended: misspellings found (state 4), the three
# words of page 3 marked. Loading the spellchecker takes seconds in the
# sanitizer build.
for _ in $(seq 1 300); do
  [ "$(count "spelling scan done: ")" -gt "$before" ] && break
  sleep 0.1
done
scan_end="$(last_line "spelling scan done: " | sed 's/.*spelling scan done: //')"
[ "$scan_end" = "state 4, 3 marked words" ] || fail "the scan ended with: ${scan_end:-nothing}"
xdotool key ctrl+End
sleep 1
shot spell-scan-page3

if [ "$failures" -eq 0 ]; then
  echo "all spell scan checks passed"
else
  cat "$work/log"
  exit 1
fi
