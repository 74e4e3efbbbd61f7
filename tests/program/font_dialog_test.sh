#!/bin/bash
# The Font Format dialog and the language chooser in the real program under
# Xvfb with a window manager, in one run. In a new document "Zorblax stays
# red." and a second paragraph are typed; Ctrl+D on the first word, Alt+B
# and red from the colour grid make it bold and red; the language chooser
# (Tools, Language...) sets the first paragraph to German, and opened on the
# second paragraph it offers German first (Home, Return takes it). Each
# change is undone with Ctrl+Z and the file saved then holds none of it;
# made again, the saved file holds it. Pictures are left to be looked at.
# Usage: font_dialog_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap xprop import python3"
. "$(dirname "$0")/xvfb_session.sh"
start_on_empty_document font.rtf

keys() {
  xdotool key --delay 120 "$@"
  sleep 0.4
}

xdotool type --delay 40 "Zorblax stays red."
keys Return
xdotool type --delay 40 "Second line."
sleep 0.5

# click_color <B G R in hex>: a click on the first pixel of the colour on
# the screen, a few pixels into the swatch (the dropped colour grid).
click_color() {
  local place
  import -window root "$work/screen.ppm"
  place="$(python3 - "$work/screen.ppm" "$1" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
parts = data.split(b'\n', 3)  # P6, size, maximum, pixels
width, height = map(int, parts[1].split())
pixels = parts[3]
want = bytes.fromhex(sys.argv[2])
at = pixels.find(want)
while at >= 0 and at % 3:
    at = pixels.find(want, at + 1)
if at >= 0:
    at //= 3
    print(at % width + 4, at // width + 4)
PY
)"
  [ -n "$place" ] || return 1
  xdotool mousemove $place click 1
  sleep 0.5
}

# font_bold_red <shot>: the first word selected, Ctrl+D, Bold and red, OK.
font_bold_red() {
  keys ctrl+Home ctrl+shift+Right ctrl+d
  visible_window '^Font Format$' "$program_pid" >/dev/null || { fail "Ctrl+D: no Font Format dialog"; return; }
  sleep 0.5
  keys alt+b alt+c alt+Down
  click_color ff0000 || fail "no red in the font colour grid"
  shot "$1"
  keys Return
  sleep 0.5
}

# language <keys>: Tools, Language..., the keys in the chooser, Return.
language() {
  keys alt+t l
  visible_window '^Language$' "$program_pid" >/dev/null || { fail "no language chooser"; return; }
  sleep 0.5
  xdotool type --delay 60 "$1"
  sleep 0.3
  shot "font-dialog-language-$2"
  keys Return
}

rtf_body() { tr -d '\r\n' <"$document"; }

# ---- Font Format: bold and red ----
font_bold_red font-dialog-font
shot font-dialog-bold-red
keys ctrl+z
shot font-dialog-undone
save_by_keys || fail "Ctrl+S did not save after Ctrl+Z"
rtf_body | grep -qP '\\b(?![a-z0-9])' && fail "after Ctrl+Z the saved text is still bold"
font_bold_red font-dialog-font-again
save_by_keys || fail "Ctrl+S did not save the bold red word"
rtf_body | grep -qP '\\b(?![a-z0-9])[^}]*Zorblax' || fail "Ctrl+D, Alt+B: \"Zorblax\" is not bold"
rtf_body | grep -qP '\\red255\\green0\\blue0;' || fail "Ctrl+D, red: no red in the colour table"
rtf_body | grep -qP 'stays' || fail "the text is gone"

# ---- Language: German, then offered first ----
keys ctrl+Home
language "German" german
keys ctrl+z
save_by_keys || fail "Ctrl+S did not save after the language's Ctrl+Z"
rtf_body | grep -qP '\\lang(1031|2055|3079|4103|5127)(?![0-9])' && fail "after Ctrl+Z a German language is saved"
keys ctrl+Home
language "German" german-again
keys ctrl+End
# The first entry is the history's newest: Home picks it.
keys alt+t l
if visible_window '^Language$' "$program_pid" >/dev/null; then
  sleep 0.5
  keys Home
  shot font-dialog-language-first
  keys Return
else
  fail "no language chooser on the second paragraph"
fi
save_by_keys || fail "Ctrl+S did not save the German paragraphs"
german="$(rtf_body | grep -oP '\\lang(1031|2055|3079|4103|5127)(?![0-9])' | wc -l)"
[ "$german" -ge 2 ] || fail "German set and then offered first: $german German runs saved"

if [ "$failures" = 0 ]; then
  echo "all Font Format dialog checks passed"
else
  cat "$work/log" | tail -20
  exit 1
fi
