#!/bin/bash
# Text dragged from one document window of the real program into another,
# under Xvfb with a window manager: the two windows tiled side by side, a
# word of the first dragged into the middle of the second lands at the drop
# point and leaves the first (a move); a word dragged with Ctrl held lands
# at its drop point too and stays in the first (a copy). Both documents are
# saved and read back. The screenshots are left to be looked at.
# Usage: window_drag_test.sh <program> <xqvconv> [folder for the screenshots]
set -u
program="$1"
convert="$2"
shots="${3:-}"
xvfb_tools="xdotool"
. "$(dirname "$0")/xvfb_session.sh"
start_window_manager

{
  printf '{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 '
  printf 'MOVINGWORD starts the first line\\par COPIEDWORD\\par '
  for line in $(seq 3 40); do printf 'Line %s of the text\\par ' "$line"; done
  printf '}'
} >"$work/source.rtf"
QT_LOGGING_RULES="quilmere.shell.debug=true;quilmere.window.debug=true" open_copies "$work/source.rtf" one two

open_menu alt+w
tile="$(item_place "$(last_line "menu Window shown")" 'Tile &?Vertically[^|]*')"
[ -n "$tile" ] || { cat "$work/log"; echo "FAIL: the Window menu has no Tile Vertically"; exit 1; }
# shellcheck disable=SC2086
xdotool mousemove $tile click 1
sleep 1
shot window-drag-tiled

# corner_of <place> <title>: brings the window to the front and leaves the
# screen point of its first page's corner in `corner` (x y), read from its
# report after Ctrl+Home. The text begins 96 pixels into the page, the
# first line's middle 104 below its top, a line every 18 pixels.
corner_of() {
  to_front "$1" "$2" || fail "Alt+$1 did not bring $2 to the front"
  press key ctrl+Home
  corner="$(page_at 0 0)"
}
# at <corner x> <corner y> <x> <line>: the screen point x pixels into the
# page on that line.
at() { echo "$(($1 + $3)) $(($2 + 104 + ($4 - 1) * 18))"; }

# drag_word <line of the word in one.rtf> <line of the drop in two.rtf> [key]:
# a double click selects the word at the start of the line in the first
# window; it is dragged into the second window's line, 200 pixels into the
# page (inside "of the text").
drag_word() {
  local target word
  corner_of 2 two.rtf
  # shellcheck disable=SC2086
  target="$(at $corner 200 "$2")"
  corner_of 1 one.rtf
  # shellcheck disable=SC2086
  word="$(at $corner 140 "$1")"
  # shellcheck disable=SC2086
  xdotool mousemove $word click --repeat 2 --delay 80 1
  sleep 0.5
  # shellcheck disable=SC2086
  drag_pointer $word $target ${3:-}
}

drag_word 1 10
shot window-drag-moved
drag_word 2 16 ctrl
shot window-drag-copied

# save_as_text <place> <name>: saves the document by Ctrl+S in its window
# and reads it back as text into "$work/<name>.txt".
save_as_text() {
  document="$work/$2.rtf"
  to_front "$1" "$2.rtf" || fail "Alt+$1 did not bring $2.rtf to the front"
  save_by_keys || fail "$2.rtf was not saved"
  "$convert" "$document" "$work/$2.txt" >/dev/null 2>&1 || fail "$2.rtf does not open"
}
save_as_text 1 one
save_as_text 2 two
one="$(tr -d '\r' <"$work/one.txt")"
two="$(tr -d '\r' <"$work/two.txt")"
occurrences() { grep -o "$1" <<<"$2" | wc -l; }

[ "$(occurrences MOVINGWORD "$one")" -eq 0 ] || fail "the moved word is still in one.rtf: $(head -2 <<<"$one")"
[ "$(occurrences COPIEDWORD "$one")" -eq 1 ] || fail "the copied word left one.rtf: $(head -2 <<<"$one")"
[ "$(occurrences MOVINGWORD "$two")" -eq 2 ] || fail "two.rtf holds MOVINGWORD $(occurrences MOVINGWORD "$two") times"
[ "$(occurrences COPIEDWORD "$two")" -eq 2 ] || fail "two.rtf holds COPIEDWORD $(occurrences COPIEDWORD "$two") times"
# Each word went in where it was dropped, inside a line near the one aimed
# at, not at the caret at the document's start.
grep -qE "^Line ([89]|1[0-2]) .*MOVINGWORD" <<<"$two" ||
  fail "the moved word is not near line 10: $(grep -n MOVINGWORD <<<"$two")"
grep -qE "^Line 1[4-8] .*COPIEDWORD" <<<"$two" ||
  fail "the copied word is not near line 16: $(grep -n COPIEDWORD <<<"$two")"

if [ "$failures" -eq 0 ]; then
  echo "all window drag checks passed"
else
  cat "$work/log"
  exit 1
fi
