#!/bin/bash
# Printing from the command line and print preview in the real program
# under Xvfb with a window manager: "-pt FILE QUEUE" on a system without
# printers writes FILE's PDF beside it (each section on its paper) and ends
# by itself, also for a file that does not exist; Ctrl+F2 shows the
# document as it will print and Esc goes back to the view it left; Ctrl+P
# with two pages per sheet side prints a four-page document to a PDF file
# of two sheets, each with two pages side by side.
# Usage: print_mode_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap pdfinfo pdftotext import convert compare"
. "$(dirname "$0")/xvfb_session.sh"
. "$(dirname "$0")/dialog_steps.sh"

# Three sections: portrait, landscape, portrait, a word on each page.
rtf='{\rtf1\ansi\deff0{\fonttbl{\f0 DejaVu Sans;}}\paperw11906\paperh16838\f0\fs32'
rtf+=' Northern\par\sect\sectd\lndscpsxn\pgwsxn16838\pghsxn11906 Eastern\par'
rtf+='\sect\sectd\pgwsxn11906\pghsxn16838 Southern\par}'
printf '%s' "$rtf" >"$work/sections.rtf"
setxkbmap us
start_window_manager

# ends_alone <log> <arguments...>: the program run on the arguments ends by
# itself within a minute.
ends_alone() {
  local log="$1" pid
  shift
  QT_LOGGING_RULES="quilmere.shell.debug=true" "$program" "$@" >"$log" 2>&1 &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  shot print-mode-stuck
  return 1
}

ends_alone "$work/print.log" -pt "$work/sections.rtf" Queue || fail "-pt did not end by itself"
if grep -qF "no printer named" "$work/print.log"; then
  echo "note: this system has printers; the PDF checks need one without"
else
  pdf="$work/sections.pdf"
  grep -qF "printing to $pdf" "$work/print.log" || fail "-pt did not print to $pdf: $(cat "$work/print.log")"
  [ -s "$pdf" ] || fail "-pt wrote no $pdf"
  sizes="$(pdfinfo -f 1 -l 3 "$pdf" 2>/dev/null | grep -oP 'Page +\d+ size: +\K[\d.]+ x [\d.]+' | tr '\n' ';')"
  [ "$sizes" = "595.3 x 841.9;841.9 x 595.3;595.3 x 841.9;" ] ||
    [ "$sizes" = "595.25 x 841.9;841.9 x 595.25;595.25 x 841.9;" ] ||
    fail "the sheets are not A4 upright, across, upright: $sizes"
  text="$(pdftotext "$pdf" - | tr -s ' \n\f' '   ')"
  [ "$text" = "Northern Eastern Southern " ] || fail "the PDF's text is not the pages' words: $text"
fi
ends_alone "$work/missing.log" -pt "$work/missing.rtf" Queue || fail "-pt on a missing file waited"
grep -qF "nothing to print" "$work/missing.log" || fail "-pt on a missing file said nothing: $(cat "$work/missing.log")"

open_copy "$work/sections.rtf" preview.rtf
keys ctrl+Home
shot print-preview-before
import -window root "$work/before.png"
keys ctrl+F2
sleep 1.5
shot print-preview-on
import -window root "$work/preview.png"
changed="$(compare -metric AE "$work/before.png" "$work/preview.png" null: 2>&1 | cut -d' ' -f1)"
[ "${changed%.*}" -gt 5000 ] 2>/dev/null || fail "Ctrl+F2 changed the window little ($changed pixels)"
keys Escape
sleep 1.5
shot print-preview-off
import -window root "$work/after.png"
# The page as it was: its place, zoom and text (the bars around may differ).
for name in before after; do convert "$work/$name.png" -crop 760x420+440+170 +repage "$work/$name-page.png"; done
back="$(compare -metric AE "$work/before-page.png" "$work/after-page.png" null: 2>&1 | cut -d' ' -f1)"
[ "${back%.*}" -lt 100 ] 2>/dev/null || fail "Esc did not bring the page back as it was ($back pixels differ)"

# Ctrl+P: two pages per sheet side, to a file (the only choice here).
end_not_saving
printf '%s' '{\rtf1\ansi\deff0{\fonttbl{\f0 DejaVu Sans;}}\f0\fs32 One\page Two\page Three\page Four\par}' \
  >"$work/four.rtf"
open_copy "$work/four.rtf" four.rtf
if ! print_two_per_sheet print-dialog-two-per-sheet; then
  fail "Ctrl+P showed no Print dialog"
else
  if [ -z "$(dialog "Print to File")" ]; then
    fail "OK with no printer did not ask for a PDF file"
  else
    sleep 0.5
    xdotool type --delay 20 "$work/two-up.pdf"
    keys Return
    for _ in $(seq 1 100); do [ -s "$work/two-up.pdf" ] && break; sleep 0.1; done
    sleep 1
    sheets="$(pdfinfo "$work/two-up.pdf" 2>/dev/null | grep -oP '^Pages: +\K\d+')"
    [ "$sheets" = 2 ] || fail "four pages at two per sheet side gave ${sheets:-no} sheets"
    first="$(pdftotext -layout -f 1 -l 1 "$work/two-up.pdf" - 2>/dev/null | tr -s ' \n' '  ')"
    [[ "$first" =~ One\ +Two ]] || fail "the first sheet does not hold One and Two side by side: $first"
  fi
fi

if [ "$failures" -eq 0 ]; then
  echo "all print mode checks passed"
else
  cat "$work/log"
  exit 1
fi
