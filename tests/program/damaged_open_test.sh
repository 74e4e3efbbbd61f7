#!/bin/bash
# The real program under Xvfb asked to open a DOCX whose ZIP directory is cut
# short: it says why the file cannot be opened and shows no document of it,
# so nothing could be saved over the file; the file keeps its bytes through
# Ctrl+S and the end of the program. The message is left to be looked at.
# Usage: damaged_open_test.sh <program> <damaged DOCX> [folder for the screenshot]
set -u
xvfb_tools="xdotool xprop"
. "$(dirname "$0")/desktop_session.sh"

document="$work/damaged.docx"
cp "$source" "$document"
chmod u+w "$document"
QT_LOGGING_RULES="quilmere.shell.debug=true" "$program" "$document" >"$work/log" 2>&1 &
program_pid=$!
pids+=("$program_pid")

message="$(visible_window '^Error$' "$program_pid")" || fail "no error message"
sleep 0.5
shot damaged-docx-refused
grep -qF "The file is damaged: the central directory of the ZIP archive is cut short" "$work/log" ||
  fail "the message does not name the damage: $(grep 'message:' "$work/log")"
[ -n "$message" ] && xdotool windowactivate --sync "$message" key Return 2>/dev/null
sleep 1
grep -q "document window: .*damaged" "$work/log" && fail "a document window shows the damaged file"

# Whatever window is left has no file of its own: Ctrl+S asks for a name.
main="$(visible_window '^Quilmere Word Processor( - \[.*\])?$' "$program_pid")" || fail "no main window"
xdotool windowfocus --sync "$main" key ctrl+s 2>/dev/null
if save_as="$(visible_window 'Save' "$program_pid")"; then
  sleep 0.5
  shot damaged-docx-save-asks-a-name
  xdotool windowactivate --sync "$save_as" key Escape 2>/dev/null
fi
kill -TERM "$program_pid"
for _ in $(seq 1 200); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
cmp -s "$source" "$document" || fail "the damaged file was changed"

if [ "$failures" -eq 0 ]; then
  echo "all damaged-file checks passed"
else
  cat "$work/log"
  exit 1
fi
