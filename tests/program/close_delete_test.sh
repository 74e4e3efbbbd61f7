#!/bin/bash
# Close and Delete in the real program under Xvfb: a document opened from a
# file, File > Close && Delete... asks about its path; Yes moves the file to
# the desktop's trash (with its .trashinfo naming where it was) and closes
# its window. The question is left to be looked at.
# Usage: close_delete_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"
export QT_LOGGING_RULES="quilmere.shell.debug=true;quilmere.window.debug=true"
setxkbmap us
start_window_manager
printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24 Words to throw away\\par}' >"$work/source.rtf"
open_copy "$work/source.rtf" trashme.rtf
pid="$program_pid"

open_menu alt+f
place="$(item_place "$(last_line "menu File shown")" 'Close && &?Delete\.\.\.')"
if [ -n "$place" ]; then
  # shellcheck disable=SC2086
  xdotool mousemove $place click 1
  answer_box "$work/log" "Are you sure that you want to close and delete the following document(s)?" \
    close-and-delete-question Return
  trash="$HOME/.local/share/Trash"
  for _ in $(seq 1 200); do [ -f "$trash/files/trashme.rtf" ] && break; sleep 0.05; done
  [ -f "$trash/files/trashme.rtf" ] || fail "the file is not in the trash"
  [ -e "$document" ] && fail "the file is still where it was"
  grep -qxF "Path=$document" "$trash/info/trashme.rtf.trashinfo" 2>/dev/null ||
    fail "the trash info does not name the file's place: $(cat "$trash/info/trashme.rtf.trashinfo" 2>&1)"
  grep -qF "message: Are you sure that you want to close and delete the following document(s)?" "$work/log" &&
    grep -qF "$document" <(grep -A2 "message: Are you sure" "$work/log") ||
    fail "the question does not name the file"
  sleep 1
  shot close-and-delete-done
  xdotool search --onlyvisible --name 'trashme' >/dev/null 2>&1 && fail "a window still shows the document"
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
else
  fail "the File menu has no item Close && Delete..."
fi
kill -TERM "$program_pid"

if [ "$failures" -eq 0 ]; then
  echo "all close and delete checks passed"
else
  cat "$work/log"
  exit 1
fi
