#!/bin/bash
# The Headings panel in the real program under Xvfb with a window manager,
# on the long benchmark document whose chapter titles are made level-1
# headings in the working copy (the file only makes them big and bold):
# the map lists the sixty chapters; "Chapter 1" dragged below "Chapter 2"
# moves with its text, one Ctrl+Z puts it back, and done again the move is
# read from the saved file. Screenshots of the map before, after the drag
# and after Ctrl+Z are left to be looked at.
# Usage: document_map_test.sh <program> <long.rtf> <xqvconv> [folder for the screenshots]
set -u
convert="$3"
set -- "$1" "$2" "${4:-}"
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/desktop_session.sh"

export QT_LOGGING_RULES="quilmere.shell.debug=true;quilmere.window.debug=true"

sed 's/\\keepn\\f1\\fs32\\b Chapter/\\keepn\\outlinelevel0\\f1\\fs32\\b Chapter/' "$source" >"$work/headings.rtf"
open_copy "$work/headings.rtf" map.rtf
wait_for "control board 1 shown at the left" 0 || fail "the program shows no board"
eval "$(xdotool getwindowgeometry --shell "$window")"
places="$(last_line "control board 1 in the window:")"
tab="$(sed -n 's/.* 0 at \([0-9]*\),\([0-9]*\).*/\1 \2/p' <<<"$places")"
[ -n "$tab" ] || fail "the board has no Headings tab"
read -r tab_x tab_y <<<"${tab:-0 0}"
xdotool mousemove $((X + tab_x)) $((Y + tab_y)) click 1
wait_until 'last_line "document map rows" | grep -q "rows 60$"' ||
  fail "the map does not list the sixty chapters: $(last_line "document map rows")"
sleep 0.5
shot document-map

# row <n>: "x y text" of the map's row as last laid out.
row() { last_line "document map row $1 " | sed 's/.* at \([0-9]*\),\([0-9]*\) text \(.*\)$/\1 \2 \3/'; }
# order: the line numbers of the chapter titles and of the first chapter's
# first words in the saved file's text.
order() {
  "$convert" "$document" "$work/text.txt" >/dev/null 2>&1 || return 1
  local one two three body
  one="$(grep -n '^Chapter 1$' "$work/text.txt" | cut -d: -f1)"
  two="$(grep -n '^Chapter 2$' "$work/text.txt" | cut -d: -f1)"
  three="$(grep -n '^Chapter 3$' "$work/text.txt" | cut -d: -f1)"
  body="$(grep -nF "$first_words" "$work/text.txt" | head -1 | cut -d: -f1)"
  echo "$one $two $three $body"
}
"$convert" "$source" "$work/source.txt" >/dev/null 2>&1 || fail "the converter cannot read the source"
first_words="$(grep -A1 '^Chapter 1$' "$work/source.txt" | tail -1 | cut -c1-30)"
[ -n "$first_words" ] || fail "no first words of chapter 1 in the source"

read -r x0 y0 text0 <<<"$(row 0)"
read -r x1 y1 text1 <<<"$(row 1)"
[ "$text0" = "Chapter 1" ] && [ "$text1" = "Chapter 2" ] ||
  fail "the map does not start with Chapter 1 and Chapter 2: '$text0' '$text1'"

# map_after <what> <first row> <second row> <command...>: runs the command,
# waits for the map to be laid out again and checks its first two rows.
map_after() {
  local what=$1 first=$2 second=$3 before shown0 shown1
  shift 3
  before="$(count "document map rows")"
  "$@"
  wait_for "document map rows" "$before" || fail "the map was not laid out again after $what"
  sleep 0.5
  read -r _ _ shown0 <<<"$(row 0)"
  read -r _ _ shown1 <<<"$(row 1)"
  [ "$shown0" = "$first" ] && [ "$shown1" = "$second" ] ||
    fail "after $what the map starts with '$shown0' '$shown1'"
}

# Chapter 1 dragged to the boundary below Chapter 2.
map_after "the drag" "Chapter 2" "Chapter 1" \
  drag_pointer $((X + x0)) $((Y + y0)) $((X + x0)) $((Y + y1 + (y1 - y0) / 2))
shot document-map-moved
# One Ctrl+Z (the keys go to the text: a click into it first) puts it back.
xdotool mousemove $((X + WIDTH * 2 / 3)) $((Y + HEIGHT / 2)) click 1
sleep 0.3
map_after "Ctrl+Z" "Chapter 1" "Chapter 2" xdotool key ctrl+z
shot document-map-undone

# Done again, the move is saved: Chapter 1 and its text stand between
# Chapter 2 and Chapter 3.
map_after "Ctrl+Y" "Chapter 2" "Chapter 1" xdotool key ctrl+y
save_by_keys || fail "the moved document was not saved"
read -r one two three body <<<"$(order)"
echo "saved: Chapter 1 on line $one, Chapter 2 on $two, Chapter 3 on $three, its text on $body"
[ -n "$one" ] && [ -n "$body" ] && [ "$two" -lt "$one" ] && [ "$one" -lt "$body" ] && [ "$body" -lt "$three" ] ||
  fail "Chapter 1 and its text do not stand between Chapter 2 and Chapter 3"

if [ "$failures" -eq 0 ]; then
  echo "all document map checks passed"
else
  grep "document map" "$work/log" | tail -20
  exit 1
fi
