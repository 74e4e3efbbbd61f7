#!/bin/bash
# Paste Special in the real program under Xvfb with a window manager: bold
# text copied in the program is on the clipboard as text, RTF and HTML; the
# dialog lists "Plain Text" first, and choosing it pastes the words in the
# formatting at the caret, not bold. The dialog's picture is left to be
# looked at.
# Usage: paste_special_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"

# Command 3400 gets Ctrl+Alt+J (command, key count and key, 32-bit
# little-endian, in hex).
hot_key_overrides 480D000001000000064A0000
printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24\\lang1033 {\\b Strong words}\\par Plain line\\par}' \
  >"$work/source.rtf"
setxkbmap us
start_window_manager
open_copy "$work/source.rtf" paste.rtf
. "$(dirname "$0")/dialog_steps.sh"

# The bold first line copied; the caret at the end of the plain one.
keys ctrl+Home shift+End ctrl+c
sleep 0.5
keys ctrl+End
keys ctrl+alt+j
special="$(dialog "Paste Special")"
if [ -z "$special" ]; then
  fail "Ctrl+Alt+J showed no Paste Special dialog"
else
  sleep 0.5
  # The list has the focus: its first item is the plain text.
  keys End Home
  shot paste-special-dialog
  keys Return
  sleep 0.5
  xdotool search --onlyvisible --name '^Paste Special$' >/dev/null && fail "Return left Paste Special open"
  save "Paste Special"
  shot paste-special-pasted
  # Pasted as plain text the words join the plain line's run (smart paste
  # may put a space before them); as rich text they would come bold.
  expect_rtf 'Plain line ?Strong words' "the plain paste"
  [ "$(body | grep -o 'Strong words' | wc -l)" -eq 2 ] || fail "the words are not in the document twice"
fi

if [ "$failures" -eq 0 ]; then
  echo "all Paste Special checks passed"
else
  cat "$work/log"
  exit 1
fi
