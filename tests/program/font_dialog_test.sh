#!/bin/bash
# The Font Format dialog, the language chooser and the question about a new
# dictionary word's capitals in the real program under Xvfb with a window
# manager, in one run. In a new document "Zorblax stays red." and a second
# paragraph are typed; "Zorblax" added from the spelling menu asks its
# capitals and is then no longer marked; Ctrl+D on the first word, Alt+B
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
  xdotool key --delay 80 "$@"
  sleep 0.25
}

xdotool type --delay 25 "Zorblax stays red."
keys Return
xdotool type --delay 25 "Second line."
sleep 0.5

# font_bold_red <shot>: the first word selected, Ctrl+D, Bold and red, OK.
font_bold_red() {
  keys ctrl+Home ctrl+shift+Right ctrl+d
  local dialog top
  dialog="$(visible_window '^Font Format$' "$program_pid")" || { fail "Ctrl+D: no Font Format dialog"; return; }
  sleep 0.5
  top="$(xdotool getwindowgeometry "$dialog" | grep -oP 'Position: [0-9]+,\K[0-9]+')"
  keys alt+b alt+c alt+Down
  shot "$1-grid"
  click_color ff0000 "$((top + 60))" || fail "no red in the font colour grid"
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

# ---- Spelling: "Zorblax" added asks its capitals, then is not marked ----
# The scan marks "Zorblax", the only word the dictionary lacks (the log
# tells the end of each scan with the words it marked).
wait_until '[ "$(count "spelling scan done: ")" -gt 0 ]' || fail "no spelling scan ended"
[[ "$(last_line "spelling scan done: ")" == *", 1 marked words" ]] ||
  fail "before adding it: $(last_line "spelling scan done: ")"
scans="$(count "spelling scan done: ")"
keys ctrl+Home Right Menu
sleep 0.5
shot font-dialog-spelling-menu
keys a
# A new home has no user dictionary yet: the program first asks to make one.
sleep 1
if [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" != "Add Word To Dictionary" ]; then
  shot font-dialog-new-dictionary
  keys Return
fi
if visible_window '^Add Word To Dictionary$' "$program_pid" >/dev/null; then
  sleep 0.5
  shot font-dialog-add-word
  keys Return
  wait_for "spelling scan done: " "$scans" || fail "no scan after adding \"Zorblax\""
  [[ "$(last_line "spelling scan done: ")" == *", 0 marked words" ]] ||
    fail "after adding \"Zorblax\": $(last_line "spelling scan done: ")"
else
  fail "adding \"Zorblax\" asked nothing about its capitals"
fi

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
keys ctrl+Home shift+End
language "German (Germany)" german
keys ctrl+z
# Back where the last save left it, the document may have nothing to save.
save_by_keys
rtf_body | grep -qP '\\lang(1031|2055|3079|4103|5127)(?![0-9])' && fail "after Ctrl+Z a German language is saved"
keys ctrl+Home shift+End
language "German (Germany)" german-again
keys ctrl+End shift+Home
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
  cat "$work/clicks" 2>/dev/null
  exit 1
fi
