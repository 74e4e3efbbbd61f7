#!/bin/bash
# Save Selection As in the real program under Xvfb with a window manager:
# the selected words, and only they, are written to the file named in the
# save dialog, and the document keeps its own name.
# Usage: save_selection_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"

printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24\\lang1033 First line\\par Second words\\par}' \
  >"$work/source.rtf"
setxkbmap us
start_window_manager
open_copy "$work/source.rtf" whole.rtf
. "$(dirname "$0")/dialog_steps.sh"

target="$work/part.rtf"
keys ctrl+Home Down shift+End ctrl+shift+F12
sleep 1.5
shot save-selection-dialog
xdotool key --delay 50 ctrl+a
xdotool type --delay 10 "$target"
xdotool key Return
for _ in $(seq 1 100); do [ -s "$target" ] && break; sleep 0.1; done
if [ ! -s "$target" ]; then
  fail "Ctrl+Shift+F12 wrote no $target"
else
  sleep 0.5
  text="$(tr -d '\r\n' <"$target")"
  grep -qF "Second words" <<<"$text" || fail "the saved selection lacks its words"
  grep -qF "First line" <<<"$text" && fail "the saved selection holds the unselected line"
fi
grep -qF "Quilmere Word Processor - [whole.rtf]" <(xdotool getwindowname "$window") ||
  fail "the document took another name"

if [ "$failures" -eq 0 ]; then
  echo "all Save Selection As checks passed"
else
  cat "$work/log"
  exit 1
fi
