#!/bin/bash
# The real program under Xvfb with a window manager: the settings file gives
# "Daderu Vavi collects clipboard data" a key; pressing it and then copying
# a text in another program (xclip) puts that text into the Daderu Vavi,
# which F8 shows; Ctrl+A, Ctrl+B make it bold there. The program is ended; the bank's file, written at the end,
# must hold the text. The picture after F8 is left to be looked at.
# Usage: clip_bank_keys_test.sh <program> <rtf> [folder for the screenshots]
set -u
xvfb_tools="xdotool setxkbmap xclip"
. "$(dirname "$0")/desktop_session.sh"
setxkbmap us

# Command 3485 gets Ctrl+Alt+J (records of command, key count and keys,
# 32-bit little-endian, in hex).
settings="$HOME/Documents/Quilmere/Quilmere.ini"
mkdir -p "$(dirname "$settings")"
printf '[General]\nHotKeyOverridesEx=9D0D000001000000064A0000\n' >"$settings"
open_copy "$source" bank.rtf

text="Collected from elsewhere $$"
xdotool key --delay 100 ctrl+alt+j
sleep 0.5
# Another program owns the clipboard now; xclip stays to serve it.
printf '%s' "$text" | xclip -selection clipboard -loops 5 &
pids+=($!)
sleep 1.5
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --delay 100 F8
sleep 1
shot clip-bank-collected
# Commands act on the Daderu Vavi while its window is the active one.
xdotool key --delay 100 ctrl+a ctrl+b
sleep 0.5
# Closing its window only hides it, as often as the user likes.
bank_window() { grep -o "Daderu Vavi window [a-z]*" "$work/log" | tail -1 | cut -d' ' -f4; }
for round in 1 2; do
  xdotool key --delay 100 ctrl+w
  sleep 0.5
  [ "$(bank_window)" = hidden ] || fail "Ctrl+W (round $round) left the Daderu Vavi shown"
  xdotool key --delay 100 F8
  sleep 0.5
  [ "$(bank_window)" = shown ] || fail "F8 (round $round) did not show the Daderu Vavi again"
done

# The program ends cleanly on SIGTERM, the bank's window freed with it.
end_cleanly
bank="$(find "$HOME" -name 'Daderu Vavi.rtf' | head -1)"
if [ -z "$bank" ]; then
  fail "no Daderu Vavi file was written at the end"
elif ! grep -qF "$text" "$bank"; then
  fail "the Daderu Vavi file does not hold the copied text"
elif ! grep -qP '\\b(?![a-z])[^}]*'"$text" <(tr -d '\r\n' <"$bank"); then
  fail "Ctrl+B did not make the Daderu Vavi's text bold"
fi

if [ "$failures" -eq 0 ]; then
  echo "all clip-bank checks passed"
else
  echo "FAILED: $failures clip-bank checks"
  exit 1
fi
