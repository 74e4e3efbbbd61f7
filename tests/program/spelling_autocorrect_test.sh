#!/bin/bash
# Spelling learns from AutoCorrect in the real program under Xvfb with a
# window manager. In "I saw a qzxw at the zoo. The archæology museum." the
# pair "qzxw" -> "kangaroo" is added in AutoCorrect Options; F7 then stops
# at "qzxw" offering "kangaroo" first, and Change puts it in. The ligature
# word is checked written out, so the check ends with its report without
# stopping there. The saved text is read back; pictures are left to be
# looked at.
# Usage: spelling_autocorrect_test.sh <program> <xqvconv> [folder for the screenshots]
set -u
program="$1"
convert="$2"
shots="${3:-}"
xvfb_tools="xdotool setxkbmap xprop fvwm import"
. "$(dirname "$0")/xvfb_session.sh"
. "$(dirname "$0")/dialog_steps.sh"
export QT_LOGGING_RULES="quilmere.shell.debug=true;quilmere.window.debug=true"
setxkbmap us
start_window_manager
printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24\\lang1033 I saw a qzxw at the zoo. The arch\\'"'"'e6ology museum.\\par}' >"$work/source.rtf"
open_copy "$work/source.rtf" learned.rtf

# ---- "qzxw" -> "kangaroo" added in AutoCorrect Options ----
open_menu alt+t
place="$(item_place "$(last_line "menu Tools shown")" 'AutoCorrect &Options\.\.\.')"
if [ -z "$place" ]; then
  fail "the Tools menu has no AutoCorrect Options item"
else
  # shellcheck disable=SC2086
  xdotool mousemove $place click 1
  if options="$(visible_window '^AutoCorrect Options: .*' "$program_pid")"; then
    xdotool windowfocus --sync "$options" 2>/dev/null
    sleep 0.5
    xdotool key alt+r
    xdotool type --delay 60 "qzxw"
    xdotool key alt+w
    xdotool type --delay 60 "kangaroo"
    xdotool key alt+a
    sleep 0.3
    shot spelling-autocorrect-pair
    xdotool key Return
    for _ in $(seq 1 100); do
      xdotool search --onlyvisible --name '^AutoCorrect Options: ' >/dev/null 2>&1 || break
      sleep 0.05
    done
  else
    fail "no AutoCorrect Options dialog"
  fi
fi
xdotool windowfocus --sync "$window" 2>/dev/null
sleep 0.4

# ---- F7: the pair is offered, Change takes it, the check ends ----
xdotool key ctrl+Home F7
if visible_window '^Spellcheck - English' >/dev/null; then
  sleep 0.5
  shot spelling-autocorrect-offered
  xdotool key Return
  for _ in $(seq 1 300); do
    grep -qF "message: Spellchecking complete." "$work/log" && break
    sleep 0.1
  done
  grep -qF "message: Spellchecking complete." "$work/log" ||
    fail "the check did not end with its report: the ligature word stopped it"
  sleep 0.5
  shot spelling-autocorrect-complete
  xdotool key Return
  sleep 0.5
else
  fail "F7 opened no Spelling dialog"
fi

save_by_keys || fail "Ctrl+S did not save"
[ "$(saved_text)" = "I saw a kangaroo at the zoo. The archæology museum." ] ||
  fail "after Change the text is: $(saved_text)"

if [ "$failures" -eq 0 ]; then
  echo "all spelling-from-AutoCorrect checks passed"
else
  cat "$work/log"
  exit 1
fi
