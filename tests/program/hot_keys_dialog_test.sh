#!/bin/bash
# The Hot Keys dialog in the real program under Xvfb, by the keyboard:
# Tools, Hot Keys; the Font category, Bold, Ctrl+Shift+Q typed into the
# box, Assign, OK. The key then makes a selection bold, and still does after
# the program was ended and started again. Pictures are left to be looked at.
# Usage: hot_keys_dialog_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap xprop fvwm"
. "$(dirname "$0")/xvfb_session.sh"
setxkbmap us
start_window_manager
printf '%s' '{\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24 Plain words here\par}' >"$work/plain.rtf"

# bold_by_key <name>: a copy of the plain document, everything selected,
# Ctrl+Shift+Q, saved; true when the saved text is bold.
bold_by_key() {
  xdotool key --delay 150 ctrl+a ctrl+shift+q
  sleep 0.5
  shot "hot-keys-dialog-$1"
  save_by_keys || fail "$1: the document was not saved"
  grep -qP '\\b(?![a-z0-9])' "$document"
}

end_program() {
  kill -TERM "$program_pid"
  for _ in $(seq 1 200); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$program_pid" 2>/dev/null && fail "the program did not end"
}

open_copy "$work/plain.rtf" first.rtf
open_menu alt+t
tools="$(last_line "menu Tools shown")"
place="$(item_place "$tools" '&?H&?o&?t &?K&?e&?y&?s\.\.\.')"
[ -n "$place" ] || { fail "the Tools menu has no Hot Keys item: $tools"; exit 1; }
# shellcheck disable=SC2086
xdotool mousemove $place click 1
dialog="$(visible_window '^Hot Keys$' "$program_pid")" || { cat "$work/log"; fail "no Hot Keys dialog"; exit 1; }
sleep 1
shot hot-keys-dialog-open
# The categories have the focus: File, Edit, Font. Then the command list,
# Bold by its name, the Assigned list and the hot-key box.
xdotool key --delay 200 Down Down Tab
xdotool type --delay 100 Bold
xdotool key --delay 200 Tab Tab ctrl+shift+q
sleep 0.5
shot hot-keys-dialog-typed
# Remove, "...", Assign.
xdotool key --delay 200 Tab Tab Tab space
sleep 0.5
shot hot-keys-dialog-assigned
# Assign gave its focus to Restore Original Hot Keys; Restore All, Show
# All Assigned Hot Keys, OK.
xdotool key --delay 200 Tab Tab Tab space
for _ in $(seq 1 100); do xdotool search --onlyvisible --name '^Hot Keys$' >/dev/null 2>&1 || break; sleep 0.05; done
xdotool search --onlyvisible --name '^Hot Keys$' >/dev/null 2>&1 && fail "the dialog did not close"
xdotool windowfocus --sync "$window" 2>/dev/null
sleep 0.3
bold_by_key first || fail "Ctrl+Shift+Q did not make the selection bold"
end_program

open_copy "$work/plain.rtf" second.rtf
bold_by_key second || fail "after a restart Ctrl+Shift+Q did not make the selection bold"
grep -q "HotKeyOverridesEx" -r "$home" || fail "no settings file holds the overrides"
end_program

if [ "$failures" -eq 0 ]; then
  echo "all Hot Keys dialog checks passed"
else
  cat "$work/log"
  exit 1
fi
