#!/bin/bash
# The bookmark popup, the one-line editor and a drawn metafile in the real
# program under Xvfb with a window manager. On a corpus RTF with bookmarks:
# Insert > Show Bookmarks opens the popup, typed letters pick Check3 and
# Enter goes there, where typed text lands; a new bookmark named in the
# one-line editor is taken back by Ctrl+Z, a second one is kept and then
# renamed from the Bookmarks panel in the same editor (the program is
# ended, the save question answered Yes, and the saved file read). Then
# a document holding a corpus enhanced metafile is opened: the picture is
# drawn, not the grey-framed stand-in. Screenshots are left to be looked at.
# Usage: editors_popup_test.sh <program> <rtf with bookmarks> <enhanced metafile> [folder for the screenshots]
set -u
metafile="$3"
set -- "$1" "$2" "${4:-}"
xvfb_tools="xdotool setxkbmap import convert"
. "$(dirname "$0")/desktop_session.sh"

export QT_LOGGING_RULES="quilmere.shell.debug=true;quilmere.window.debug=true"
open_copy "$source" bookmarks.rtf
# Insert > Show Bookmarks, clicked where the menu's report puts it.
open_menu alt+i
place="$(item_place "$(last_line "menu Insert shown")" 'Sho&?w Book&?marks')"
[ -n "$place" ] || fail "the Insert menu has no Show Bookmarks: $(last_line "menu Insert shown")"
# shellcheck disable=SC2086
[ -n "$place" ] && xdotool mousemove $place click 1
sleep 1
xdotool type --delay 60 "check3"
sleep 0.3
shot popup-check3
xdotool key Return
sleep 0.5
xdotool type --delay 30 "QPOP"
sleep 0.3

# Alt+Shift+B: the one-line editor asks for the new bookmark's name.
new_bookmark() {
  xdotool key alt+shift+b
  sleep 1
  xdotool key ctrl+a
  xdotool type --delay 30 "$1"
  sleep 0.3
  shot "one-line-editor-$1"
  xdotool key Return
  sleep 0.5
}
new_bookmark Fresh
xdotool key ctrl+z
sleep 0.5
new_bookmark Kept

# The Bookmarks panel: Kept chosen there and renamed through the board's
# Rename button, in the same one-line editor.
click_board_tab 1 Bookmarks
wait_until "grep -q 'bookmark panel item [0-9]* Kept at' \"\$work/log\"" ||
  fail "the panel does not list Kept"
item="$(grep "bookmark panel item [0-9]* Kept at" "$work/log" | tail -1 |
  sed 's/.* at \([0-9]*\),\([0-9]*\)$/\1 \2/')"
button="$(last_line "control board 1 panel buttons in the window:" |
  sed -n 's/.* 4532 at \([0-9]*\),\([0-9]*\).*/\1 \2/p')"
[ -n "$button" ] || fail "the Bookmarks panel has no Rename button"
if [ -n "$item" ] && [ -n "$button" ]; then
  read -r item_x item_y <<<"$item"
  xdotool mousemove $((X + item_x)) $((Y + item_y)) click 1
  sleep 0.3
  read -r button_x button_y <<<"$button"
  xdotool mousemove $((X + button_x)) $((Y + button_y)) click 1
  sleep 1
  xdotool key ctrl+a
  xdotool type --delay 30 "Renamed"
  sleep 0.3
  shot one-line-editor-rename
  xdotool key Return
  sleep 0.5
fi
shot bookmarks-done
end_saving
saved="$(tr -d '\r\n' <"$document")"
around="$(grep -o '.\{0,160\}QPOP' <<<"$saved" | head -1)"
case "$around" in
  *"bkmkstart Check3"*) ;;
  *) fail "the typed text is not at Check3: ${around:-not saved}" ;;
esac
grep -qF 'bkmkstart Renamed' <<<"$saved" || fail "the bookmark renamed in the one-line editor was not saved"
grep -qF 'bkmkstart Kept' <<<"$saved" && fail "the bookmark kept its old name"
grep -qF 'bkmkstart Fresh' <<<"$saved" && fail "Ctrl+Z did not take the first new bookmark back"

# The metafile's picture: a small RTF made here holds the corpus EMF at
# half size. Drawn, its black arrows fill thousands of pixels; its
# placeholder (a frame with a word) has a few hundred black ones.
if [ -f "$metafile" ]; then
  {
    printf '{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Before the picture\\par\n'
    printf '{\\pict\\emfblip\\picw18680\\pich15293\\picwgoal5295\\pichgoal4335\n'
    od -An -v -tx1 "$metafile" | tr -d ' '
    printf '}\\par After the picture\\par}\n'
  } >"$work/metafile-source.rtf"
  open_copy "$work/metafile-source.rtf" metafile.rtf
  sleep 1
  shot_file="$work/metafile.png"
  import -window "$window" "$shot_file"
  [ -n "$shots" ] && cp "$shot_file" "$shots/metafile-drawn.png"
  black="$(convert "$shot_file" -alpha off -fill white +opaque "#000000" \
    -format "%[fx:round((1-mean)*w*h)]" info:)"
  [ "${black:-0}" -gt 5000 ] || fail "only ${black:-no} black pixels: the metafile was not drawn"
  kill -TERM "$program_pid"
else
  fail "no $metafile"
fi

if [ "$failures" -eq 0 ]; then
  echo "all editors and popup checks passed"
else
  cat "$work/log"
  exit 1
fi
