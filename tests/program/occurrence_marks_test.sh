#!/bin/bash
# The real program under Xvfb with a window manager: a word selected with
# Shift+Right has its other occurrences marked as whole words, in any case,
# while the user rests; with the Edit option that lets Enter take them,
# Enter selects every one and a typed letter replaces them all, which the
# saved file shows. The marks are left to be looked at.
# Usage: occurrence_marks_test.sh <program> <xqvconv> [folder for the screenshots]
set -u
program="$1"
convert="$2"
shots="${3:-}"
xvfb_tools="xdotool setxkbmap fvwm"
. "$(dirname "$0")/xvfb_session.sh"
setxkbmap us
start_window_manager
# The Edit flags as they come, with "Enter selects the highlighted instances".
settings="$HOME/Documents/Quilmere/Quilmere.ini"
mkdir -p "$(dirname "$settings")"
printf '[Edit]\nFlags=%d\n' $((0x2095BF | 1 << 18)) >"$settings"
printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs32 red apple, red pear, RED and reddish\\par}' \
  >"$work/words.rtf"
open_copy "$work/words.rtf" marks.rtf

xdotool key --delay 100 ctrl+Home shift+Right shift+Right shift+Right
sleep 2
shot occurrence-marks
xdotool key Return
sleep 0.5
xdotool type --delay 100 "X"
sleep 1
shot occurrence-marks-replaced
save_by_keys || fail "Ctrl+S did not save $document"
text="$(saved_text)"
[ "$text" = "X apple, X pear, X and reddish" ] ||
  fail "Enter and a letter after selecting \"red\": the saved text is \"$text\""

if [ "$failures" -eq 0 ]; then
  echo "all occurrence-mark checks passed"
else
  cat "$work/log"
  exit 1
fi
