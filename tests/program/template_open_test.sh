#!/bin/bash
# A template opened as any file, in the real program under Xvfb: a file of
# the templates folder named on the command line opens as a new untitled
# document holding the template's text; Ctrl+S asks for a name in the save
# dialog and writes the new file there, and the template stays as it was.
# Usage: template_open_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"

setxkbmap us
start_window_manager
templates="$HOME/Documents/Quilmere/Templates"
mkdir -p "$templates"
template="$templates/Invoice.rtf"
printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs28\\lang1033 Dear customer,\\par}' >"$template"
before="$(cksum <"$template")"
start_program "$template"
for _ in $(seq 1 600); do grep -qF "document window:" "$work/log" && break; sleep 0.05; done
sleep 1
xdotool windowfocus --sync "$window" 2>/dev/null
sleep 0.3
shot template-opened-as-new-document
[ -f "$templates/Normal.rtf" ] || fail "the start wrote no Normal.rtf: the templates folder is not $templates"
title="$(xdotool getwindowname "$window")"
grep -qF "Invoice" <<<"$title" && fail "the template itself was opened: $title"
grep -qE 'Doc[0-9]+' <<<"$title" || fail "no untitled document in the window: $title"

target="$work/invoice-1.rtf"
xdotool key ctrl+s
sleep 1.5
shot template-save-asks-for-a-name
xdotool key --delay 50 ctrl+a
xdotool type --delay 10 "$target"
xdotool key Return
for _ in $(seq 1 100); do [ -s "$target" ] && break; sleep 0.1; done
if [ -s "$target" ]; then
  grep -qF "Dear customer," "$target" || fail "the new file lacks the template's text"
else
  fail "Ctrl+S wrote no file under the name given"
fi
[ "$(cksum <"$template")" = "$before" ] || fail "the template changed"
grep -qF "invoice-1.rtf" <(xdotool getwindowname "$window") || fail "the document did not take its new name"

if [ "$failures" -eq 0 ]; then
  echo "all template opening checks passed"
else
  cat "$work/log"
  exit 1
fi
