#!/bin/bash
# The Bookmarks panel in the real program under Xvfb with a window manager:
# a corpus RTF with form-field bookmarks opened, the board's Bookmarks tab
# lists them; a double-click on one moves the caret there, where typed text
# lands (the program is ended, the save question answered Yes, and the saved
# file read). Screenshots are left to be looked at.
# Usage: bookmark_panel_test.sh <program> <rtf> [folder for the screenshots]
set -u
xvfb_tools="xdotool"
. "$(dirname "$0")/desktop_session.sh"

export QT_LOGGING_RULES="quilmere.shell.debug=true;quilmere.window.debug=true"

open_copy "$source" bookmarks.rtf
wait_for "control board 1 shown at the left" 0 || fail "the program shows no board"
click_board_tab 1 Bookmarks
wait_for "control board 1 panel 1 refreshed" 0 || fail "the Bookmarks tab did not show its panel"
wait_for "bookmark panel item 4 " 0 || fail "the panel logged no items"
sleep 0.3
shot bookmark-panel-listed

# The bookmarks in the order the file starts them, each name once.
expected="$(grep -o '\\bkmkstart [^}]*' "$source" | sed 's/.*kmkstart //' | awk '!seen[$0]++' |
  tr '\n' ' ' | sed 's/ $//')"
listed="$(last_line "bookmark panel lists" | sed 's/.*lists [0-9]* :  //')"
[ "$listed" = "$expected" ] || fail "the panel lists: $listed; the file has: $expected"

item="$(grep "bookmark panel item [0-9]* Check3 at" "$work/log" | tail -1 |
  sed 's/.* at \([0-9]*\),\([0-9]*\)$/\1 \2/')"
if [ -n "$item" ]; then
  read -r item_x item_y <<<"$item"
  xdotool mousemove $((X + item_x)) $((Y + item_y)) click --repeat 2 --delay 80 1
  wait_for "bookmark panel went to Check3" 0 || fail "a double-click on Check3 went nowhere"
  sleep 0.3
  xdotool type --delay 30 "QMARK"
  sleep 0.3
  shot bookmark-panel-went-to-check3
  end_saving
  # The typed text stands at the bookmark's start in the saved file.
  around="$(tr -d '\r\n' <"$document" | grep -o '.\{0,120\}QMARK.\{0,120\}' | head -1)"
  case "$around" in
    *"bkmkstart Check3"*) ;;
    *) fail "the typed text is not at Check3: ${around:-not saved}" ;;
  esac
else
  fail "no place for the item Check3"
  kill -TERM "$program_pid"
fi

if [ "$failures" -eq 0 ]; then
  echo "all bookmark panel checks passed"
else
  cat "$work/log"
  exit 1
fi
