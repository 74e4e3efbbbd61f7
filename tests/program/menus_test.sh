#!/bin/bash
# The real program's menu bar under Xvfb with a window manager, on three
# copies of a corpus RTF. File: with two of them closed by Ctrl+W, Alt+F
# lists the closed documents, the last closed first, and Enter on the first
# opens it again. Format: a word selected by keys, the Format menu and its
# Bold item clicked with the mouse (where the log places them) make it bold,
# and Format opened again shows Bold checked; Ctrl+S saves it, and
# LibreOffice's DOCX of the file has the word bold when LibreOffice is
# installed. Window: Alt+W then 2 brings the second listed window to the
# front. Pictures after each step are left to be looked at.
# Usage: menus_test.sh <program> <rtf> [folder for the screenshots]
set -u
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/desktop_session.sh"

QT_LOGGING_RULES="quilmere.shell.debug=true;quilmere.window.debug=true" \
  open_copies "$source" one two three

# active: the title of the document window the log last told active.
active() { grep -F "active document window: " "$work/log" | tail -1 | sed 's/.*active document window: \([^ ]*\) .*/\1/'; }

# ---- File: the recently closed documents ----
first="$(active)"
xdotool key ctrl+w
sleep 1
second="$(active)"
xdotool key ctrl+w
sleep 1
[ "$first" != "$second" ] || fail "Ctrl+W twice closed one window: $first"
before="$(count "menu list recently closed")"
open_menu alt+f
wait_for "menu list recently closed" "$before" || fail "Alt+F did not fill the recently closed list"
closed="$(last_line "menu list recently closed" | sed 's/.*recently closed: //')"
[ "$closed" = "$second | $first" ] || fail "the recently closed list is \"$closed\", not \"$second | $first\""
# The submenu by its letter, its first entry by Enter.
closed_item="$(last_line "menu File shown" | grep -oP '[^|:]*Recently Clos[^|]*at' | head -1)"
letter="$(grep -oP '&\K.' <<<"$closed_item" | tr 'A-Z' 'a-z')"
[ -n "$letter" ] || fail "the Recently Closed item has no letter: $closed_item"
xdotool key --delay 300 "${letter:-e}"
sleep 0.5
shot menus-recently-closed
before="$(count "document window: $second")"
xdotool key Return
wait_for "document window: $second" "$before" || fail "Enter on $second did not open it again"
sleep 1
[ "$(active)" = "$second" ] || fail "after the reopening the active window is $(active)"
xdotool search --onlyvisible --name "\[$second\]" >/dev/null 2>&1 ||
  xdotool getwindowname "$window" | grep -qF "$second" ||
  fail "the main window's title does not name $second: $(xdotool getwindowname "$window")"
shot menus-reopened

# ---- Format: Bold by the mouse ----
xdotool key --delay 150 ctrl+Home ctrl+shift+Right
sleep 0.5
word_bar="$(last_line "menu bar item Format" | grep -oP 'at \K[0-9]+,[0-9]+' | tr ',' ' ')"
[ -n "$word_bar" ] || word_bar="$(grep -F "menu bar item " "$work/log" | grep -i 'format' | tail -1 | grep -oP 'at \K[0-9]+,[0-9]+' | tr ',' ' ')"
[ -n "$word_bar" ] || fail "the log does not place the Format menu"
click_format() {
  local before
  before="$(count "menu Format shown")"
  # shellcheck disable=SC2086
  xdotool mousemove --window "$window" $word_bar click 1
  wait_for "menu Format shown" "$before" || fail "the click did not open Format"
  sleep 0.5
}
click_format
format_line="$(last_line "menu Format shown")"
bold_place="$(item_place "$format_line" '&?B&?o&?l&?d(?:\t[^ ]*)?')"
[ -n "$bold_place" ] || fail "the Format menu has no Bold item: $format_line"
shot menus-format-open
# shellcheck disable=SC2086
[ -n "$bold_place" ] && xdotool mousemove $bold_place click 1
sleep 1
shot menus-format-bold
click_format
format_line="$(last_line "menu Format shown")"
grep -qP '(?:: | \| )&?B&?o&?l&?d(?:\t[^ ]*)? at [0-9]+,[0-9]+ checked' <<<"$format_line" ||
  fail "Format opened again does not show Bold checked: $format_line"
shot menus-format-checked
xdotool key Escape
sleep 0.3
xdotool key Escape
sleep 0.3
document="$work/$second"
save_by_keys || fail "Ctrl+S did not save $document"
rtf="$(tr -d '\r\n' <"$document")"
grep -qP '\\b(?![a-z0-9])(?:(?!\\b0).)*This' <<<"${rtf#*\\pard}" || fail "the saved RTF has no bold \"This\""

if command -v soffice >/dev/null; then
  (cd "$work" && soffice -env:UserInstallation="file://$work/lo-profile" --headless \
    --convert-to docx "$document" --outdir "$work/lo" >/dev/null 2>&1)
  xml="$(python3 -c 'import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).read("word/document.xml").decode())' \
    "$work/lo/$(basename "$document" .rtf).docx" 2>/dev/null)"
  grep -qP '<w:b/>(?:(?!</w:r>).)*<w:t[^>]*>This' <<<"$xml" || fail "LibreOffice's DOCX: \"This\" is not bold"
  grep -qP '<w:b/>(?:(?!</w:r>).)*<w:t[^>]*>[^<]*is a test' <<<"$xml" && fail "LibreOffice's DOCX: more than the word is bold"
else
  echo "LibreOffice is not installed: its reading is not checked"
fi

# ---- Window: Alt+W, 2 ----
# The first listed window in front, so that the second is not.
xdotool key alt+1
sleep 1
before="$(count "menu list windows")"
open_menu alt+w
wait_for "menu list windows" "$before" || fail "Alt+W did not fill the window list"
windows="$(last_line "menu list windows" | sed 's/.*menu list windows: //')"
target="$(tr '|' '\n' <<<"$windows" | sed -n '2s/^ *&2 \([^ ]*\).*/\1/p')"
target="$(sed 's/.*\[\(.*\)\].*/\1/' <<<"$target")"
[ -n "$target" ] || fail "the window list has no second entry: $windows"
[ "$target" != "$(active)" ] || fail "the second listed window, $target, is in front already"
shot menus-window-list
before="$(count "active document window: $target ")"
xdotool key 2
wait_for "active document window: $target " "$before" || fail "Alt+W, 2 did not bring $target to the front"
sleep 0.5
[ "$(active)" = "$target" ] || fail "after Alt+W, 2 the active window is $(active), not $target"
shot menus-window-2

if [ "$failures" -eq 0 ]; then
  echo "all menu checks passed"
else
  cat "$work/log"
  exit 1
fi
