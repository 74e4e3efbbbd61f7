#!/bin/bash
# A link to a local document followed in the real program under Xvfb, with
# "Open hyperlinks to supported documents in Quilmere" on: Ctrl+click on the
# link asks about the file first; No opens nothing, Yes opens the linked RTF
# in a window of the program. The question and the opened document are left
# to be looked at.
# Usage: linked_document_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"
. "$(dirname "$0")/dialog_steps.sh"

# The LoadSave flags' defaults with bit 8, the option, set.
settings="$HOME/Documents/Quilmere/Quilmere.ini"
mkdir -p "$(dirname "$settings")"
printf '[LoadSave]\nFlags=%d\n' $((0x5AB3 | 0x100)) >"$settings"
linked="$work/linked letter.rtf"
printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs28\\lang1033 The linked letter arrived.\\par}' \
  >"$linked"
printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs22\\lang1033 {\\field{\\*\\fldinst HYPERLINK "%s"}{\\fldrslt Open the linked letter}} now\\par}' \
  "$linked" >"$work/source.rtf"
setxkbmap us
start_window_manager
open_copy "$work/source.rtf" links.rtf
pid="$program_pid"

# follow <answer key> <shot>: Ctrl+click on the link, then the answer.
follow() {
  keys ctrl+Home
  read -r link_x link_y <<<"$(page_at 110 104)"
  local before
  before="$(count "message: Opening")"
  xdotool mousemove "$link_x" "$link_y" keydown ctrl click 1 keyup ctrl
  wait_for "message: Opening" "$before" || { fail "Ctrl+click on the link asked nothing"; return 1; }
  sleep 1
  local box
  box="$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tail -1)"
  [ -n "$box" ] && xdotool windowactivate --sync "$box" 2>/dev/null
  shot "$2"
  xdotool key "$1"
  sleep 2
}

follow Return linked-document-question
grep -A1 "message: Opening" "$work/log" | grep -qF "$linked" || fail "the question does not name the file"
grep -qF "document window: linked letter.rtf" "$work/log" && fail "No opened the linked document"
follow alt+y linked-document-question-again
wait_until 'grep -qF "document window: linked letter.rtf" "$work/log"' ||
  fail "Yes did not open the linked document in the program"
sleep 1
shot linked-document-opened
xdotool search --onlyvisible --name 'linked letter' >/dev/null 2>&1 ||
  grep -qF "linked letter.rtf" <(xdotool getwindowname "$window") ||
  fail "no window shows the linked document"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
kill -TERM "$program_pid"

if [ "$failures" -eq 0 ]; then
  echo "all linked document checks passed"
else
  cat "$work/log"
  exit 1
fi
