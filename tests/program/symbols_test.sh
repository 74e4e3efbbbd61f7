#!/bin/bash
# The Symbols & Characters window and the Selected fragments panel in the
# real program under Xvfb with a window manager, on a new document holding
# "One two three": the window opened from the Insert menu puts in the
# character of the typed code 169 at the caret and one Ctrl+Z takes it out
# (in the saved file); on the board's Selected fragments tab "One" is locked
# and "two" added, the panel lists both, a double-click on the second takes
# the caret to it, and one Ctrl+Z unlocks "two" again. Screenshots are left
# to be looked at.
# Usage: symbols_test.sh <program> <xqvconv> [folder for the screenshots]
set -u
program="$1"
convert="$2"
shots="${3:-}"
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"
export QT_LOGGING_RULES="quilmere.shell.debug=true;quilmere.window.debug=true"
start_on_empty_document symbols.rtf

xdotool type --delay 40 "One two three"
sleep 0.5

# ---- The Symbols window ----
# insert_copyright: the window from Insert > Symbol, the code typed, Enter.
insert_copyright() {
  local before
  before="$(count "symbols window inserted a9")"
  open_menu alt+i
  xdotool key s
  symbols="$(visible_window '^Symbols & Characters$')" || { fail "no Symbols window"; return 1; }
  sleep 0.5
  xdotool key alt+c
  xdotool key ctrl+a
  xdotool type --delay 40 "169"
  xdotool key Return
  wait_for "symbols window inserted a9" "$before" || fail "Enter in the Symbols window inserted nothing"
}
insert_copyright
sleep 0.5
shot symbols-window-inserted
xdotool key Escape
sleep 0.3
xdotool windowfocus --sync "$window" 2>/dev/null
sleep 0.3
xdotool key ctrl+z
sleep 0.5
save_by_keys || fail "Ctrl+S did not save after the undo"
[ "$(saved_text)" = "One two three" ] || fail "after Ctrl+Z the text is: $(saved_text)"
insert_copyright
xdotool key Escape
xdotool windowfocus --sync "$window" 2>/dev/null
sleep 0.3
save_by_keys || fail "Ctrl+S did not save the symbol"
[ "$(saved_text)" = "One two three©" ] || fail "with the symbol the text is: $(saved_text)"

# ---- The Selected fragments panel ----
places="$(last_line "control board 1 in the window:")"
tab="$(sed -n 's/.* 7 at \([0-9]*\),\([0-9]*\).*/\1 \2/p' <<<"$places")"
[ -n "$tab" ] || fail "the board has no Selected fragments tab"
eval "$(xdotool getwindowgeometry --shell "$window")"
read -r tab_x tab_y <<<"${tab:-0 0}"
xdotool mousemove $((X + tab_x)) $((Y + tab_y)) click 1
wait_for "fragments panel button 5351 at" 0 || fail "the panel shows no Lock buttons"
# button_place <command>: where the panel's button of the command stands.
button_place() {
  last_line "fragments panel button $1 at" | sed 's/.* at \([0-9]*\),\([0-9]*\)$/\1 \2/'
}
# lock_word <index of its first character> <command>: selects three
# characters from there and presses the panel's button of the command.
lock_word() {
  local x y
  read -r x y <<<"$(button_place "$2")"
  xdotool windowfocus --sync "$window" 2>/dev/null
  xdotool key Home
  for _ in $(seq 1 "$1"); do xdotool key Right; done
  xdotool key shift+Right shift+Right shift+Right
  sleep 0.3
  xdotool mousemove $((X + ${x:-0})) $((Y + ${y:-0})) click 1
  sleep 0.5
}
lock_word 0 5350
lock_word 4 5351
wait_for "fragments panel row 1 two at" 0 || fail "the panel does not list two locked fragments"
shot fragments-panel-two-locked
row="$(last_line "fragments panel row 1 two at" | sed 's/.* at \([0-9]*\),\([0-9]*\)$/\1 \2/')"
read -r row_x row_y <<<"${row:-0 0}"
xdotool mousemove $((X + row_x)) $((Y + row_y)) click --repeat 2 --delay 80 1
wait_for "fragments panel went to row 1 at paragraph 0 offset 4" 0 ||
  fail "a double-click on the second row did not take the caret to it"
sleep 0.3
shot fragments-panel-went
before="$(count "fragments panel lists")"
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key ctrl+z
wait_for "fragments panel lists" "$before" || fail "the panel was not refreshed after Ctrl+Z"
sleep 0.5
shot fragments-panel-undone
listed="$(last_line "fragments panel lists" | sed 's/.*lists //')"
[ "$listed" = "1 locked" ] || fail "after Ctrl+Z the panel lists: $listed"

if [ "$failures" -eq 0 ]; then
  echo "all symbols and fragments checks passed"
else
  cat "$work/log"
  exit 1
fi
