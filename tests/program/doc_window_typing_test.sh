#!/bin/bash
# The real program under Xvfb in a UTF-8 locale, with a copy of a corpus RTF
# open: text typed with Backspace and Enter, a dead key of the US
# international layout, a compose sequence (waited for until the program
# has taken it), Cyrillic and Greek letters. The
# program is then ended; its question to save is answered Yes, and the saved
# file is read back as text. The window's picture is left to be looked at.
# Usage: doc_window_typing_test.sh <program> <xqvconv> <rtf> [folder for the screenshot]
set -u
program="$1"
convert="$2"
source="$3"
shots="${4:-}"
[ -f "$source" ] || { echo "skipped: no $source (QUILMERE_SHARED_DIR)"; exit 77; }
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"
# Qt's own compose handling reads the table of the locale's language.
export QT_IM_MODULE=compose XCOMPOSEFILE=/usr/share/X11/locale/en_US.UTF-8/Compose
setxkbmap us

open_copy "$source" typed.rtf

xdotool type --delay 30 "Typed"
xdotool key --delay 30 BackSpace BackSpace Return
xdotool type --delay 30 "Ty "
# A layout switch applies to keys still queued: the first typed characters
# load the spellcheckers, so let the program catch up before each switch.
sleep 2
setxkbmap us intl
xdotool key --delay 60 dead_acute e
sleep 2
# The compose key gets a key code of its own (Right Alt). Without one,
# xdotool lends a spare key code to Multi_key for the moment of the press,
# and a program that reads the press after the loan ended, or after the
# next letters borrowed that code, sees no compose key and types "oc".
setxkbmap us -option compose:ralt
xdotool key --delay 60 space Multi_key o c
# The letters below borrow key codes again: only once the program reports
# the key after the sequence has it taken the sequence.
press key space
# Letters the layout lacks: xdotool maps a spare key to each in turn, so slowly.
xdotool type --delay 250 "Жук λόγος"
xdotool key --delay 30 Return
sleep 0.5
if [ -n "$shots" ]; then
  mkdir -p "$shots"
  if command -v import >/dev/null; then
    import -window root "$shots/document-window-typing.png"
    sleep 0.3
    import -window root "$shots/document-window-typing-blink.png"
  fi
fi

end_saving

"$convert" "$document" "$work/typed.txt" >/dev/null 2>&1 || fail "the saved file does not open"
first="$(head -c 200 "$work/typed.txt" 2>/dev/null | tr -d '\r')"
expected_start="$(printf 'Typ\nTy é © Жук λόγος\n')"
case "$first" in
  "$expected_start"*) ;;
  *) fail "the saved text begins: $(printf '%q' "${first:0:60}")" ;;
esac

if [ "$failures" -eq 0 ]; then
  echo "all document-window typing checks passed"
else
  cat "$work/log"
  exit 1
fi
