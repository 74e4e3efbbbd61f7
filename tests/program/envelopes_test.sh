#!/bin/bash
# Envelopes in the real program under Xvfb with a window manager: three
# addresses chosen from a book become three envelopes at the end of the
# document, which one Ctrl+Z takes back whole; then an envelope for a typed
# address is printed to a PDF file, one page the envelope's size; last, a
# letter with envelopes attached is printed, and Yes to printing them too
# opens Envelopes on them. The dialogs' buttons are clicked where their pictures at scale 1 place them.
# Usage: envelopes_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap pdfinfo"
. "$(dirname "$0")/xvfb_session.sh"
. "$(dirname "$0")/dialog_steps.sh"
# click_in <caption> <x> <y>: a click at that place of the Envelopes
# dialog's design, 592 pixels wide, scaled to the dialog as shown.
click_in() {
  local id
  id="$(dialog "$1")"
  [ -n "$id" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$id")"
  xdotool mousemove $((X + $2 * WIDTH / 592)) $((Y + $3 * WIDTH / 592)) click 1
  sleep 0.5
}
open_envelopes() {
  open_menu alt+t
  local place
  place="$(item_place "$(last_line "menu Tools shown")" '&?Envelopes\.\.\.')"
  [ -n "$place" ] || { fail "the Tools menu has no Envelopes: $(last_line "menu Tools shown")"; return 1; }
  # shellcheck disable=SC2086
  xdotool mousemove $place click 1
  sleep 1
  shown Envelopes || { fail "Tools > Envelopes showed no dialog"; return 1; }
}

export QT_LOGGING_RULES="quilmere.shell.debug=true;quilmere.window.debug=true"
start_on_empty_document envelopes.rtf
# The books lie in the user data folder, beside its Templates.
books="$(dirname "$(find "$HOME" -type d -name Templates | head -1)")/Address Books"
mkdir -p "$books"
printf 'Ann\r\nAnn Smith\r\n1 Main St\r\n\r\nCid\r\nCid Brown\r\n3 Hill Rd\r\n\r\nEve\r\nEve White\r\n5 Lake Ave\r\n' \
  >"$books/Friends.txt"

# Three envelopes from the book, added to the document.
if open_envelopes; then
  keys alt+m
  click_in Envelopes 278 111
  if ! shown "Choose Addresses"; then
    fail "Select delivery addresses showed no choice"
    shot no-choice
    keys Escape
  else
    keys ctrl+a
    shot choose-three
    keys Return
    sleep 0.5
    click_in Envelopes 150 280
    keys ctrl+a
    xdotool type --delay 40 "Bob Jones"
    shot three-addressees
    keys alt+a
    sleep 1.5
    shot three-envelopes
    keys ctrl+z
    sleep 0.5
    shot envelopes-undone
    xdotool type --delay 40 "Undone"
    save "Ctrl+Z"
    body | grep -qF "Undone" || fail "the word typed after Ctrl+Z was not saved"
    for text in "Ann Smith" "Cid Brown" "Eve White"; do
      body | grep -qF "$text" && fail "one Ctrl+Z left $text in the document"
    done
  fi
fi

# An envelope for a typed address, printed to a PDF file.
pdf="$work/envelope.pdf"
if open_envelopes; then
  xdotool type --delay 40 "Dan Green"
  keys Return
  xdotool type --delay 40 "7 Park Rd"
  shot typed-address
  click_in Envelopes 524 20
  if ! shown "Print Envelopes"; then
    fail "Print showed no Print Envelopes dialog"
    shot no-print-dialog
    keys Escape
  else
    # With printers on the system, printing to a file is a choice.
    if lpstat -e 2>/dev/null | grep -q .; then keys alt+l; fi
    shot print-envelopes
    keys Return
    if shown "Print to File"; then
      sleep 0.5
      keys ctrl+a
      xdotool type --delay 30 "$pdf"
      keys Return
    else
      fail "OK showed no file dialog"
    fi
    answer_box "$work/log" "You have just created an envelope" offer-new-address Escape
    for _ in $(seq 1 100); do [ -s "$pdf" ] && break; sleep 0.1; done
    if [ -s "$pdf" ]; then
      info="$(pdfinfo "$pdf")"
      grep -qP '^Pages:\s+1$' <<<"$info" || fail "the PDF has not one page: $info"
      grep -qP '^Page size:\s+468 x 261 pts' <<<"$info" || fail "the page is not 468 x 261 pt: $info"
    else
      fail "no PDF was written"
    fi
  fi
fi

# Printing a document with envelopes attached: the pages before them print,
# then the question whether to print the envelopes too; Yes opens Envelopes
# on the attached envelope pages.
sleep 1
shot before-attached-envelopes
xdotool windowactivate --sync "$window" 2>/dev/null
if open_envelopes; then
  keys alt+m
  click_in Envelopes 278 111
  if shown "Choose Addresses"; then
    keys ctrl+a Return
    sleep 0.5
    keys alt+a
    sleep 1.5
    shot attached-envelopes-added
    # The keyboard goes back to the document (a click on its page).
    xdotool windowactivate --sync "$window" 2>/dev/null
    xdotool mousemove 1000 450 click 1
    sleep 0.3
    keys ctrl+p
    if shown "Print"; then
      if lpstat -e 2>/dev/null | grep -q .; then keys alt+l; fi
      keys Return
      if shown "Print to File"; then
        sleep 0.5
        keys ctrl+a
        xdotool type --delay 30 "$work/letter.pdf"
        keys Return
      fi
      pid="$program_pid" answer_box "$work/log" "The active document has envelope(s) attached" \
        attached-envelopes-question Return
      if shown Envelopes; then
        shot attached-envelopes
        keys Escape
      else
        fail "Yes to the attached envelopes showed no Envelopes dialog"
      fi
      [ -s "$work/letter.pdf" ] || fail "the letter before its envelopes was not printed"
    else
      fail "Ctrl+P showed no Print dialog"
    fi
  else
    fail "Select delivery addresses showed no choice the second time"
    keys Escape
  fi
fi

if [ "$failures" -eq 0 ]; then
  echo "all envelope checks passed"
else
  cat "$work/log"
  exit 1
fi
