#!/bin/bash
# Tables of contents and indexes in the real program under Xvfb with a
# window manager, on a corpus RTF with headings: a table of contents made
# through its dialog lists the headings and one Ctrl+Z takes it out; an
# entry marked with Alt+Shift+X shows on the board's Index tab; an index
# made through its dialog holds the entry and one Ctrl+Z takes it out.
# LibreOffice, when present, reads the saved table's entries. Screenshots
# are left to be looked at.
# Usage: toc_index_test.sh <program> <rtf with headings> [folder for the screenshots]
set -u
xvfb_tools="xdotool setxkbmap"
program="$1"
source="$2"
shots="${3:-}"
[ -f "$source" ] || { echo "skipped: no $source (QUILMERE_SHARED_DIR)"; exit 77; }
. "$(dirname "$0")/xvfb_session.sh"
. "$(dirname "$0")/dialog_steps.sh"

# 4600 Table Of Contents on Ctrl+Alt+J, 5295 Index on Ctrl+Alt+K (command,
# key count and key, 32-bit little-endian).
settings="$HOME/Documents/Quilmere/Quilmere.ini"
mkdir -p "$(dirname "$settings")"
printf '[General]\nHotKeyOverridesEx=%s%s\n' F811000001000000064A0000 AF14000001000000064B0000 \
  >"$settings"
setxkbmap us
start_window_manager
export QT_LOGGING_RULES="quilmere.shell.debug=true;quilmere.window.debug=true"
open_copy "$source" kurs.rtf
cp "$document" "$work/start.rtf"

# opens <keys> <caption>: the keys open the dialog, whose id is in $shown.
opens() {
  keys "$1"
  shown="$(dialog "$2")"
  [ -n "$shown" ] || { fail "$1 did not open $2"; return 1; }
}

# The table of contents at the start.
keys ctrl+Home
if opens ctrl+alt+j "Table Of Contents"; then
  sleep 0.5
  shot toc-dialog
  keys Return
  sleep 1
  shot toc-made
  keys ctrl+z
  expect_start "the table of contents"
  keys ctrl+y
  save "the table of contents"
  expect_rtf 'fldinst[^}]*TOC \\\\h \\\\o "1-3"' "the table of contents"
  [ "$(body | grep -o 'PAGEREF' | wc -l)" -ge 7 ] || fail "the table has too few page references"
  if command -v soffice >/dev/null; then
    mkdir -p "$work/lo"
    HOME="$work/lo" timeout 120 soffice --headless --convert-to txt:Text --outdir "$work/lo" \
      "$document" >/dev/null 2>&1
    text="$work/lo/kurs.txt"
    if [ -f "$text" ]; then
      head -c 4000 "$text" | grep -q "Table Of Contents" || fail "LibreOffice shows no table title"
      # Each of the headings an entry with its page number after a tab.
      [ "$(head -20 "$text" | grep -cP '\t[0-9]+\r?$')" -ge 7 ] ||
        fail "LibreOffice shows too few entries with page numbers"
      echo "LibreOffice text starts: $(head -c 300 "$text" | tr '\n' '|')"
    else
      fail "LibreOffice wrote no text"
    fi
  fi
fi
cp "$document" "$work/start.rtf"

# An entry marked at the first word (the table's title), listed on the
# Index tab.
wait_for "control board 1 shown at the left" 0 || fail "the program shows no board"
keys ctrl+Home
if opens alt+shift+x "Mark Index Entry"; then
  shot mark-entry-dialog
  keys Return
  sleep 0.5
  click_board_tab 2 Index
  wait_for "index panel lists 1" 0 || fail "the Index tab does not list the new entry"
  sleep 0.3
  shot index-panel-lists-entry
fi
save "the marked entry"
cp "$document" "$work/start.rtf"

# The index at the end, with the entry.
xdotool windowfocus --sync "$window" 2>/dev/null
keys ctrl+End
if opens ctrl+alt+k "Index"; then
  sleep 0.5
  shot index-dialog
  keys Return
  sleep 1
  shot index-made
  keys ctrl+z
  expect_start "the index"
  keys ctrl+y
  save "the index"
  expect_rtf 'fldinst[^}]*INDEX' "the index"
fi

if [ "$failures" -eq 0 ]; then
  echo "all table of contents and index checks passed"
else
  tail -50 "$work/log"
  exit 1
fi
