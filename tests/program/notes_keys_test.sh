#!/bin/bash
# The real program under Xvfb with a window manager, on a copy of a corpus RTF
# that holds a footnote and an endnote: Ctrl+Alt+F at the end of the first
# line starts a new footnote, whose typed text shows at the foot of the page;
# Ctrl+Alt+F inside it goes back to its reference. Ctrl+Enter at the end
# makes a second page, and Ctrl+Page Down from the top moves the caret onto
# it. Saved with Ctrl+S, the file holds the new text as a footnote. The
# window's log says where the caret is after each key; the screenshots are
# left to be looked at.
# Usage: notes_keys_test.sh <program> <xqvconv> <notes rtf> [folder for the screenshots]
set -u
program="$1"
convert="$2"
source="$3"
shots="${4:-}"
[ -f "$source" ] || { echo "skipped: no $source (QUILMERE_SHARED_DIR)"; exit 77; }
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"
start_window_manager
setxkbmap us
open_copy "$source" notes.rtf

caret_page() { last_view | sed -n 's/.*caret on page \([0-9]*\).*/\1/p'; }
page_count() { last_view | sed -n 's/^pages [0-9]*-[0-9]* of \([0-9+]*\),.*/\1/p'; }

# ---- A new footnote ----
press key ctrl+Home
press key End
press key ctrl+alt+f
xdotool type --delay 60 "Window footnote words"
sleep 0.5
press key End
shot notes-keys-footnote
[ "$(caret_page)" = 1 ] || fail "the new footnote is not on page 1: $(last_view)"
press key ctrl+alt+f
shot notes-keys-reference
[ "$(caret_page)" = 1 ] || fail "Ctrl+Alt+F in the footnote did not go back to page 1: $(last_view)"

# ---- Ctrl+Page Down moves a page ----
press key ctrl+End
press key ctrl+Return
xdotool type --delay 60 "Second page"
sleep 0.5
press key ctrl+Home
[ "$(caret_page)" = 1 ] || fail "Ctrl+Home: $(last_view)"
[ "$(page_count)" = 2 ] || fail "Ctrl+Enter made no second page: $(last_view)"
press key ctrl+Next
shot notes-keys-next-page
[ "$(caret_page)" = 2 ] || fail "Ctrl+Page Down did not move to page 2: $(last_view)"
press key ctrl+Prior
[ "$(caret_page)" = 1 ] || fail "Ctrl+Page Up did not move back to page 1: $(last_view)"

# ---- What was saved ----
save_by_keys || fail "Ctrl+S did not save $document"
"$convert" "$document" "$work/saved.txt" >/dev/null 2>&1 || fail "the saved file does not open"
body="$(tr -d '\r\n' <"$document")"
# The typed words stand in a footnote group that is no endnote.
grep -qP '\\footnote(?:(?!\\ftnalt|\\footnote).)*Window footnote words' <<<"$body" ||
  fail "the saved RTF holds no footnote with the typed words"
for words in "My note." "This is an endnote" "Second page"; do
  grep -qF "$words" <<<"$body" || fail "the saved RTF lost \"$words\""
done

# LibreOffice reads the typed words as a footnote of the saved file.
if command -v soffice >/dev/null; then
  (cd "$work" && soffice -env:UserInstallation="file://$work/lo-profile" --headless \
    --convert-to docx "$document" --outdir "$work/lo" >/dev/null 2>&1)
  footnotes="$(python3 -c 'import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).read("word/footnotes.xml").decode())' \
    "$work/lo/$(basename "${document%.*}").docx" 2>/dev/null)"
  grep -qF "Window footnote words" <<<"$footnotes" ||
    fail "LibreOffice's DOCX of the saved file has no footnote with the typed words"
else
  echo "LibreOffice is not installed: its reading is not checked"
fi

kill -TERM "$program_pid"
for _ in $(seq 1 200); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$program_pid" 2>/dev/null && fail "the program did not end after saving"

if [ "$failures" -eq 0 ]; then
  echo "all note-key checks passed"
else
  cat "$work/log"
  printf '%s' "$body" | tail -c 2000
  exit 1
fi
