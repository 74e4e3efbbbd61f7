#!/bin/bash
# The real program under Xvfb: Ctrl+O opens the Open dialog in a folder
# holding a corpus DOCX; typing its name selects it and the preview beside
# the list shows the document (the program's log names the file previewed,
# and the screenshot is left to be looked at); Escape closes the dialog.
# Usage: file_preview_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap"
here="$(cd "$(dirname "$0")" && pwd)"
program="$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"
. "$here/xvfb_session.sh"

corpus="${QUILMERE_SHARED_DIR:-/work/shared}/corpus/docx/TestPoiXMLDocumentCorePropertiesGetKeywords.docx"
[ -f "$corpus" ] || { echo "skipped: the corpus document is not here"; exit 77; }
mkdir -p "$work/docs"
cp "$corpus" "$work/docs/keywords.docx"
printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs22 Start\\par}' >"$work/source.rtf"
setxkbmap us
start_window_manager
# The Open dialog starts in the program's working folder the first time.
cd "$work/docs" || exit 1
open_copy "$work/source.rtf" start.rtf
. "$here/dialog_steps.sh"

keys ctrl+o
sleep 1.5
open_dialog="$(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | tail -1)"
[ -n "$open_dialog" ] && [ "$open_dialog" != "$window" ] || fail "Ctrl+O showed no dialog"
xdotool type --delay 80 "keywords.docx"
for _ in $(seq 1 100); do
  grep -qF "file preview: $work/docs/keywords.docx" "$work/log" && break
  sleep 0.1
done
sleep 1
shot open-dialog-preview
grep -qF "file preview: $work/docs/keywords.docx mode 1" "$work/log" \
  || fail "the typed name did not preview the document"
# The first Escape closes the name box's completion list, the second the dialog.
keys Escape Escape
sleep 0.5
xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | grep -qx "$open_dialog" \
  && fail "Escape left the dialog open"

if [ "$failures" -eq 0 ]; then echo "all file preview checks passed"; else cat "$work/log"; exit 1; fi
