#!/bin/bash
# The Paragraph Format and Tabs dialogs in the real program under Xvfb, by
# the keyboard. Ctrl+Shift+G opens Paragraph Format: Centered and 1.5 lines,
# Return; Paragraph, Tabs: Add at 3 in, right, dots, Return, then End, a
# typed Tab and "x" that lands on the dots. Each changes the text on the
# screen, and Ctrl+Z brings back the picture it had before (and for the
# tabs the saved file); a second visit saved with Ctrl+S shows the values
# in the RTF (saving forgets the steps). Pictures are left to be looked at.
# Usage: paragraph_dialog_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap xprop fvwm import compare"
. "$(dirname "$0")/xvfb_session.sh"
setxkbmap us
start_window_manager
printf '%s' '{\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24 Set this line\par}' >"$work/plain.rtf"
open_copy "$work/plain.rtf" para.rtf

# The saved RTF from its first paragraph on, on one line.
rtf_body() {
  local rtf
  rtf="$(tr -d '\r\n' <"$document")"
  printf '%s' "${rtf#*\\pard}"
}
# saved_holds <Perl regex>: Ctrl+S, then whether the saved body matches.
saved_holds() { rtf_body | grep -qP "$1"; }
save() { save_by_keys || fail "Ctrl+S did not save: $1"; }

# dialog_up <title>: waits for the dialog and gives it a moment to settle.
dialog_up() {
  visible_window "^$1\$" "$program_pid" >/dev/null || { fail "no $1 dialog"; return 1; }
  sleep 0.5
}
dialog_gone() {
  for _ in $(seq 1 100); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || break
    sleep 0.05
  done
  xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 && fail "the $1 dialog did not close"
  xdotool windowfocus --sync "$window" 2>/dev/null
  sleep 0.3
}

# paragraph_format: Ctrl+Shift+G; Alt+A, the alignment list, C for
# Centered; Alt+S, the line-spacing list, one down from Single; Return.
paragraph_format() {
  xdotool key ctrl+shift+g
  dialog_up "Paragraph Format" || return
  xdotool key --delay 200 alt+a c alt+s Down
  sleep 0.3
  shot paragraph-dialog-set
  xdotool key Return
  dialog_gone "Paragraph Format"
}
# right_dot_tab [type]: Paragraph, Tabs; Add, 3 (inches), Return; right,
# dots, Return; with "type", then End, a typed Tab and "x" (three steps:
# the stop, the Tab, the word).
right_dot_tab() {
  open_menu alt+p
  xdotool key t
  dialog_up "Tabs" || return
  xdotool key alt+a
  if dialog_up "Tab position"; then
    xdotool type --delay 100 3
    xdotool key Return
    sleep 0.5
  fi
  xdotool key --delay 200 alt+r alt+2
  sleep 0.3
  shot tabs-dialog-set
  xdotool key Return
  dialog_gone "Tabs"
  [ "${1:-}" = type ] || return
  xdotool key End Tab
  xdotool type --delay 100 x
  sleep 0.3
}

# ---- Paragraph Format: centred, 1.5 lines ----
# End: the caret where the typing goes later, and a report of the view.
press key End
text_area start
paragraph_format
shot paragraph-dialog-centred
changed_from start "centred"
xdotool key ctrl+z
back_to start "centred"
shot paragraph-dialog-undone
# Saving forgets the steps: the values are read from a second visit.
paragraph_format
save "centred"
saved_holds '\\qc(?![a-z])' || fail "the paragraph is not centred"
saved_holds '\\sl360\\slmult1' || fail "the paragraph has not 1.5 lines"

# ---- Tabs: a right stop with dots at 3 in, then a typed Tab ----
press key End
text_area centred
saved_start="$(rtf_body)"
right_dot_tab type
shot tabs-dialog-typed-tab
changed_from centred "tab"
xdotool key --delay 300 ctrl+z ctrl+z ctrl+z
back_to centred "tab"
shot tabs-dialog-undone
# Back at the saved state Ctrl+S may have nothing to write; either way the
# file must be as it was.
xdotool key ctrl+s
sleep 1.5
[ "$(rtf_body)" = "$saved_start" ] || fail "after Ctrl+Z the document is not as before the tabs: $(rtf_body | head -c 400)"
right_dot_tab
save "tab"
saved_holds '\\tqr\\tldot\\tx4320' || fail "no right dot-leader stop at 3 in: $(rtf_body | head -c 400)"

kill -TERM "$program_pid"
for _ in $(seq 1 200); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
# The document is saved: the program ends without a question.
kill -0 "$program_pid" 2>/dev/null && fail "the program did not end"

if [ "$failures" -eq 0 ]; then
  echo "all paragraph dialog checks passed"
else
  cat "$work/log"
  exit 1
fi
