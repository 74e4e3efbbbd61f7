#!/bin/bash
# Printing to a real spooler in the real program under Xvfb with a window
# manager: a CUPS scheduler of the test's own with a PDF queue. "-pt FILE
# QUEUE" prints every page of FILE there without a window and ends by
# itself; Ctrl+P on the same file with two pages per sheet side gives the
# queue a PDF of half as many sheets (rounded up), and leaves the view as it
# was; "-p" to a running copy prints there; two-sided printing by hand
# gives the queue two jobs, one per pass.
# Usage: print_queue_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap pdfinfo import convert compare"
. "$(dirname "$0")/xvfb_session.sh"
. "$(dirname "$0")/dialog_steps.sh"
. "$(dirname "$0")/../support/private_cups.sh"
corpus="${QUILMERE_SHARED_DIR:-/work/shared}/corpus/docx/0_level_headers.docx"
[ -f "$corpus" ] || { echo "skipped: $corpus is missing"; exit 77; }

start_private_cups
started=$?
[ "$started" = 0 ] || { [ "$started" = 77 ] && echo "skipped: no private CUPS scheduler"; exit "$started"; }
trap 'stop_private_cups; cleanup' EXIT
setxkbmap us
start_window_manager

# queue_pdf <n>: the queue's n-th PDF, oldest first.
queue_pdf() { ls -tr "$QM_CUPS_OUT"/*.pdf 2>/dev/null | sed -n "${1}p"; }
sheets_of() { pdfinfo "$1" 2>/dev/null | grep -oP '^Pages: +\K\d+'; }

cp "$corpus" "$work/headers.docx"
QT_LOGGING_RULES="quilmere.shell.debug=true" "$program" -pt "$work/headers.docx" "$QM_CUPS_QUEUE" \
  >"$work/print.log" 2>&1 &
pid=$!
pids+=("$pid")
for _ in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && { shot print-queue-stuck; fail "-pt to the queue did not end by itself"; }
wait_for_queue_pdfs 1 || fail "the queue wrote no PDF for -pt: $(cat "$work/print.log")"
pages="$(sheets_of "$(queue_pdf 1)")"
[ "${pages:-0}" -ge 3 ] || fail "-pt gave the queue ${pages:-no} pages: $(cat "$work/print.log")"
echo "note: -pt printed ${pages:-no} pages to $QM_CUPS_QUEUE"

open_copy "$corpus" headers.docx
shot print-queue-document
import -window root "$work/before.png"
if ! print_two_per_sheet print-queue-dialog; then
  fail "Ctrl+P showed no Print dialog"
else
  sleep 1
  # A printer met for the first time asks how it prints two-sided; the
  # answer it offers first is kept.
  for _ in 1 2 3; do
    asked="$(xdotool getactivewindow getwindowname 2>/dev/null)"
    case "$asked" in
      Quilmere\ Word\ Processor*) break ;;
      *) shot "print-queue-asked-$_"; keys Return; sleep 1 ;;
    esac
  done
  if wait_for_queue_pdfs 2; then
    sheets="$(sheets_of "$(queue_pdf 2)")"
    echo "note: two pages per sheet side printed ${sheets:-no} sheets"
    [ "$sheets" = $(((pages + 1) / 2)) ] || fail "$pages pages at two per sheet side gave ${sheets:-no} sheets"
  else
    fail "Ctrl+P gave the queue no PDF"
  fi
fi

# "-p" while the program runs: the running copy opens the file, asks with
# the Print dialog, prints to the default printer and closes the file again.
lpadmin -d "$QM_CUPS_QUEUE" 2>/dev/null
printf '%s' '{\rtf1\ansi\deff0{\fonttbl{\f0 DejaVu Sans;}}\f0\fs32 Handed over\par}' >"$work/handed.rtf"
"$program" -p "$work/handed.rtf" >"$work/handover.log" 2>&1 &
handing=$!
pids+=("$handing")
if ! print="$(dialog "Print")" || [ -z "$print" ]; then
  fail "-p to the running copy showed no Print dialog: $(cat "$work/handover.log")"
else
  shot print-queue-handed-over
  xdotool windowactivate --sync "$print" 2>/dev/null
  keys Return
  wait_for_queue_pdfs 3 || fail "-p to the running copy gave the queue no PDF"
  wait_for "printed $work/handed.rtf" 0 || fail "the running copy did not print $work/handed.rtf"
fi
for _ in $(seq 1 100); do kill -0 "$handing" 2>/dev/null || break; sleep 0.1; done
kill -0 "$handing" 2>/dev/null && fail "the copy that handed -p over did not end"

# Two-sided by hand on a printer that prints one side: the options the
# printer is asked for first keep their offered answers (one side, book),
# then a prompt before each pass; each pass is a job of its own.
keys ctrl+p
if ! print="$(dialog "Print")" || [ -z "$print" ]; then
  fail "the second Ctrl+P showed no Print dialog"
else
  xdotool windowactivate --sync "$print" 2>/dev/null
  keys alt+w
  shot print-queue-two-sided
  keys Return
  for step in 1 2 3 4 5 6 7 8; do
    sleep 1.5
    asked="$(xdotool getactivewindow getwindowname 2>/dev/null)"
    case "$asked" in
      Quilmere\ Word\ Processor*) [ "$(find "$QM_CUPS_OUT" -name '*.pdf' | wc -l)" -ge 5 ] && break ;;
      *) shot "print-queue-two-sided-$step"; keys Return ;;
    esac
  done
  wait_for_queue_pdfs 5 || fail "two-sided by hand did not give the queue two jobs"
  front="$(sheets_of "$(queue_pdf 4)")" back="$(sheets_of "$(queue_pdf 5)")"
  echo "note: two-sided by hand printed $front and $back sheets in two jobs"
  [ $((front + back)) -ge "$pages" ] || fail "the two passes printed $front and $back sheets for $pages pages"
fi
sleep 1
shot print-queue-after
import -window root "$work/after.png"
for name in before after; do convert "$work/$name.png" -crop 760x420+440+170 +repage "$work/$name-page.png"; done
moved="$(compare -metric AE "$work/before-page.png" "$work/after-page.png" null: 2>&1 | cut -d' ' -f1)"
[ "${moved%.*}" -lt 100 ] 2>/dev/null || fail "printing changed the view ($moved pixels differ)"

if [ "$failures" -eq 0 ]; then
  echo "all print queue checks passed"
else
  cat "$work/log"
  tail -40 "$QM_CUPS_LOG"
  exit 1
fi
