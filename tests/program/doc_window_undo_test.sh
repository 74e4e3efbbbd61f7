#!/bin/bash
# The real program under Xvfb with a window manager, twice: with the stored
# Edit options (Group undo and Smart Cut & Paste on) and with both switched
# off in the settings file. Each run drags the word "Brown" out of "dog.
# Brown my" to the end of its line, types "ab cd" and undoes once at the end
# of one line, types "ef gh" and undoes twice at the end of the next, saves
# with Ctrl+S, and reads the file back as text. Grouped, an undo takes back a
# word with the space before it; otherwise one character. With smart spacing
# the moved word leaves one space behind and gets one before it; without,
# it leaves two and gets none. The pictures of each run are left to be
# looked at.
# Usage: doc_window_undo_test.sh <program> <xqvconv> [folder for the screenshots]
set -u
program="$1"
convert="$2"
shots="${3:-}"
xvfb_tools="xdotool"
. "$(dirname "$0")/xvfb_session.sh"
start_window_manager

printf '%s\n' '{\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24' \
  'The lazy dog. Brown my cat sleeps.\par' 'First: \par' 'Second: \par}' >"$work/words.rtf"
settings="$home/Documents/Quilmere/Quilmere.ini"
# The stored default of the Edit flags, and the same without bit 1 (Group
# undo) and bit 5 (Smart Cut & Paste).
edit_defaults=2135487
edit_plain=$((edit_defaults & ~2 & ~32))

# run <name> <expected text, one line a paragraph, trailing blanks dropped>
run() {
  open_copy "$work/words.rtf" "$1.rtf"
  # The first line's middle stands 106 pixels down the page, its text from
  # 96 pixels in: "Brown" at 196 to 241, the line's end at 345.
  press key ctrl+Home
  xdotool mousemove $(page_at 218 106)
  sleep 0.1
  xdotool click --repeat 2 --delay 60 1
  # A press soon after a double click would be a triple click.
  sleep 1
  xdotool mousemove $(page_at 216 106) mousedown 1
  for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $(page_at $((216 + step * 17)) 107)
    sleep 0.05
  done
  xdotool mousemove $(page_at 352 106)
  sleep 0.2
  xdotool mouseup 1
  sleep 0.3
  xdotool key --delay 50 ctrl+Home Down End
  xdotool type --delay 60 "ab cd"
  xdotool key --delay 100 ctrl+z Down End
  xdotool type --delay 60 "ef gh"
  xdotool key --delay 100 ctrl+z ctrl+z
  sleep 0.5
  shot "undo-$1"
  save_by_keys
  "$convert" "$document" "$work/$1.txt" >/dev/null 2>&1 || fail "$1: the saved file does not open"
  local text
  text="$(tr -d '\r' <"$work/$1.txt" | sed 's/[[:blank:]]*$//' | sed '/^$/d')"
  [ "$text" = "$2" ] || fail "$1: the saved text is $(printf '%q' "$text"), not $(printf '%q' "$2")"
  kill -KILL "$program_pid"
  wait "$program_pid" 2>/dev/null
}

mkdir -p "$(dirname "$settings")"
run grouped "$(printf '%s\n' 'The lazy dog. my cat sleeps. Brown' 'First: ab' 'Second:')"
rm -f "$settings"
printf '[Edit]\nFlags=%s\n' "$edit_plain" >"$settings"
run by-character "$(printf '%s\n' 'The lazy dog.  my cat sleeps.Brown' 'First: ab c' 'Second: ef')"

if [ "$failures" -eq 0 ]; then
  echo "all undo and smart-spacing checks passed"
else
  cat "$work/log"
  exit 1
fi
