#!/bin/bash
# A Windows-1251 text file opened in the real program under Xvfb with a
# window manager: the "File Conversion" dialog asks its encoding with the
# Cyrillic one chosen and the text previewed; Escape opens nothing and says
# nothing, Return opens the document. Screenshots are left to be looked at.
# Usage: text_encoding_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool python3"
. "$(dirname "$0")/xvfb_session.sh"
start_window_manager

document="$work/russian.txt"
python3 -c 'import sys; open(sys.argv[1], "wb").write(
  "Привет, мир!\nЭто вторая строка текста.\nИ третья, последняя.\n".encode("cp1251"))' "$document"

opened() { grep -qF "document window: russian.txt" "$work/log"; }

# open_asking: starts the program on the file and waits for the dialog.
open_asking() {
  QT_LOGGING_RULES="quilmere.shell.debug=true" "$program" "$document" >"$work/log" 2>&1 &
  program_pid=$!
  pids+=("$program_pid")
  dialog="$(visible_window '^File Conversion$' "$program_pid")" || return 1
  sleep 1
  xdotool windowfocus --sync "$dialog" 2>/dev/null
  sleep 0.3
}

if open_asking; then
  shot text-encoding-asked
  xdotool key Escape
  sleep 2
  opened && fail "Escape opened the document"
  xdotool search --onlyvisible --name '^File Conversion$' >/dev/null && fail "Escape left the dialog open"
  kill -TERM "$program_pid" 2>/dev/null
  wait "$program_pid" 2>/dev/null
else
  fail "no File Conversion dialog for a Windows-1251 file"
fi

if open_asking; then
  xdotool key Return
  for _ in $(seq 1 600); do opened && break; sleep 0.05; done
  opened || fail "Return did not open the document"
  sleep 1.5
  shot text-encoding-opened
  kill -TERM "$program_pid" 2>/dev/null
  wait "$program_pid" 2>/dev/null
else
  fail "no File Conversion dialog the second time"
fi

if [ "$failures" -eq 0 ]; then
  echo "all text encoding checks passed"
else
  cat "$work/log"
  exit 1
fi
