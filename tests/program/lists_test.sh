#!/bin/bash
# Lists in the real program under Xvfb, by the keyboard. Ctrl+Shift+B puts
# bullets on three paragraphs selected by Shift+Down and Ctrl+Z takes them
# off again (the text area looks as before); "1. First" and Enter starts a numbered list
# through AutoCorrect, Ctrl+Z twice gives back the typed line as it was,
# and Enter again with "Second" typed on the new line numbers it "2." (the
# saved RTF holds both in the numbered list); the Lists panel
# then lists the document's two lists, and a double-click on one selects its
# paragraphs. Last a small picture, a blank and "First" with Enter start a
# list with the picture as its bullet, and in the header being edited
# (Ctrl+Alt+H) the header's bulleted paragraph is selected from the panel. Pictures
# are left to be looked at.
# Usage: lists_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap xprop fvwm import compare convert xxd"
. "$(dirname "$0")/xvfb_session.sh"
setxkbmap us
start_window_manager
# "Header & Footer" (7200) gets Ctrl+Alt+H (a record of command, key count
# and keys, 32-bit little-endian, in hex).
mkdir -p "$HOME/Documents/Quilmere"
printf '[General]\nHotKeyOverridesEx=201C00000100000006480000\n' >"$HOME/Documents/Quilmere/Quilmere.ini"
printf '%s' '{\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24 one\par two\par three\par}' >"$work/plain.rtf"
open_copy "$work/plain.rtf" lists.rtf

# show_lists_panel: a click on the board's Lists tab; leaves the main
# window's place in X and Y.
show_lists_panel() {
  local places tab
  places="$(last_line "control board 1 in the window:")"
  tab="$(sed -n 's/.* 5 at \([0-9]*\),\([0-9]*\).*/\1 \2/p' <<<"$places")"
  [ -n "$tab" ] || fail "the board has no Lists tab"
  read -r tab_x tab_y <<<"${tab:-0 0}"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + tab_x)) $((Y + tab_y)) click 1
}

# open_panel_item <index> <shot> <text area before> <what>: a double-click
# on the panel's item ("Select list in document") changes the text area.
open_panel_item() {
  local item
  item="$(last_line "lists panel item $1 at" | sed 's/.* at \([0-9]*\),\([0-9]*\)$/\1 \2/')"
  [ -n "$item" ] || { fail "no place for item $1 of the panel"; return; }
  read -r item_x item_y <<<"$item"
  xdotool mousemove $((X + item_x)) $((Y + item_y)) click --repeat 2 --delay 80 1
  sleep 0.5
  shot "$2"
  changed_from "$3" "$4"
}

# ---- Bullets on three paragraphs selected by Shift+Down, and off again by
# Ctrl+Z ----
press key End
xdotool key ctrl+Home
text_area start
xdotool key --delay 150 shift+Down shift+Down shift+Down
sleep 0.3
text_area selected
xdotool key ctrl+shift+b
sleep 0.3
shot lists-bulleted
changed_from selected "Ctrl+Shift+B"
xdotool key ctrl+z
back_to selected "Ctrl+Z after the bullets"
xdotool key ctrl+Home

# ---- "1. First" and Enter: a numbered list ----
xdotool key ctrl+End Return
xdotool type --delay 60 "1. First"
text_area typed
xdotool key Return
sleep 0.5
shot lists-numbered
changed_from typed "Enter after 1. First"
xdotool key ctrl+z ctrl+z
back_to typed "Ctrl+Z twice after the numbered list"
xdotool key Return
xdotool type --delay 60 "Second"
sleep 0.3
shot lists-numbered-again
save_by_keys || fail "Ctrl+S did not save"
body="$(tr -d '\r\n' <"$document")"
grep -qP '\\levelnfc0' <<<"$body" || fail "the saved document has no numbered list"
grep -qP '\\ls[0-9]+[^}]*First' <<<"$body" || fail "First is not a list paragraph in the saved RTF"
grep -qP '\\listtext[^}]* 2\.[^}]*\}Second' <<<"$body" ||
  fail "the line after First is not numbered 2. in the saved RTF"

# ---- The Lists panel: the document's two lists; "Select list in document" ----
xdotool key --delay 150 ctrl+Home shift+Down shift+Down ctrl+shift+b
sleep 0.3
show_lists_panel
wait_for "lists panel lists 2" 0 || fail "the Lists panel does not list the two lists"
sleep 0.5
shot lists-panel
# The caret goes to "two", outside both lists: in a list the panel would
# scroll to that list and the first item would not stay where it was told.
xdotool key ctrl+Home Down
text_area unselected
open_panel_item 0 lists-panel-selected unselected "Select list in document"

# The two paragraphs Shift+Down took in carry a bullet's label (a tab
# after it), the third does not.
save_by_keys || fail "Ctrl+S did not save the bullets"
body="$(tr -d '\r\n' <"$document")"
for word in one two; do
  grep -qP "\\\\'09\\}[^{}]*\\b$word\\\\" <<<"$body" || fail "$word has no bullet in the saved RTF"
done
grep -qP "\\\\'09\\}[^{}]*\\bThree" <<<"$body" && fail "Three has a bullet in the saved RTF"

# ---- A small picture, a blank and a word, then Enter: a picture-bullet list ----
kill -KILL "$program_pid" 2>/dev/null
convert -size 16x16 xc:'#C02020' -fill white -draw 'circle 8,8 8,3' "$work/dot.png"
printf '{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 {\\*\\listtable{\\list\\listsimple{\\listlevel\\levelnfc23\\levelstartat1{\\leveltext\\'\''01-;}{\\levelnumbers;}\\fi-360\\li720}\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}{\\header \\pard\\ls1\\fi-360\\li720 Head\\par\\pard Plain\\par}{\\pict\\pngblip\\picwgoal240\\pichgoal240 %s} First}' \
  "$(xxd -p "$work/dot.png" | tr -d '\n')" >"$work/picture.rtf"
open_copy "$work/picture.rtf" picture.rtf
xdotool key ctrl+End
text_area typed
xdotool key Return
sleep 0.5
shot lists-picture-bullet
changed_from typed "Enter after a picture and First"
save_by_keys || fail "Ctrl+S did not save the picture list"
body="$(tr -d '\r\n' <"$document")"
grep -qP '\\levelpicture0' <<<"$body" || fail "the typed picture is no list's bullet in the saved RTF"

# ---- "Select list in document" inside the header being edited ----
# The caret on the header's plain line, outside the list: the panel does
# not scroll to it.
xdotool key ctrl+alt+h
sleep 0.5
xdotool key ctrl+End
show_lists_panel
wait_for "lists panel lists 2" 0 || fail "the Lists panel does not list the header's list"
sleep 0.5
text_area header
windows="$(xdotool search --onlyvisible --pid "$program_pid" | wc -l)"
open_panel_item 1 lists-header-selected header "Select list in document in the header"
[ "$(xdotool search --onlyvisible --pid "$program_pid" | wc -l)" = "$windows" ] ||
  fail "selecting the header's list brought up a message"

if [ "$failures" -eq 0 ]; then
  echo "all list checks passed"
else
  cat "$work/log"
  exit 1
fi
