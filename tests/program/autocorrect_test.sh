#!/bin/bash
# AutoCorrect in the real program under Xvfb with a window manager. The
# AutoCorrect tool on "I saw teh cat" asks in its pop-up, centred at the
# bottom of the main window; Accept applies "the". In AutoCorrect Options
# the "teh" entry is deleted (typed "teh " stays), then "teh" -> "the" is
# added there (typed "teh " becomes "the "). "1. Apples", Enter, "Pears"
# numbers both lines. The saved text is read back; pictures are left to be
# looked at.
# Usage: autocorrect_test.sh <program> <xqvconv> [folder for the screenshots]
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
printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24\\lang1033 I saw teh cat\\par}' >"$work/source.rtf"
open_copy "$work/source.rtf" corrected.rtf

# tools_item <caption regex>: clicks the item of the Tools menu.
tools_item() {
  open_menu alt+t
  local place
  place="$(item_place "$(last_line "menu Tools shown")" "$1")"
  [ -n "$place" ] || { fail "the Tools menu has no item $1"; return 1; }
  # shellcheck disable=SC2086
  xdotool mousemove $place click 1
  sleep 0.5
}
options_dialog() {
  tools_item 'AutoCorrect &Options\.\.\.' || return 1
  options="$(visible_window '^AutoCorrect Options: .*' "$program_pid")" || {
    fail "no AutoCorrect Options dialog"
    return 1
  }
  xdotool windowfocus --sync "$options" 2>/dev/null
  sleep 0.5
}
options_closed() {
  for _ in $(seq 1 100); do
    xdotool search --onlyvisible --name '^AutoCorrect Options: ' >/dev/null 2>&1 || break
    sleep 0.05
  done
  xdotool windowfocus --sync "$window" 2>/dev/null
  sleep 0.4
}

# ---- The tool's pop-up ----
xdotool key ctrl+Home
tools_item 'Auto&Correct' || true
popup="$(visible_window '^AutoCorrect: .*' "$program_pid")" || fail "no AutoCorrect pop-up"
if [ -n "$popup" ]; then
  sleep 0.5
  shot autocorrect-popup
  eval "$(xdotool getwindowgeometry --shell "$window" | sed 's/^/MAIN_/')"
  eval "$(xdotool getwindowgeometry --shell "$popup" | sed 's/^/POP_/')"
  centre=$((MAIN_X + MAIN_WIDTH / 2 - POP_X - POP_WIDTH / 2))
  [ "${centre#-}" -le 12 ] || fail "the pop-up is not centred on the window ($centre pixels off)"
  below=$((MAIN_Y + MAIN_HEIGHT - POP_Y - POP_HEIGHT))
  [ "$below" -ge 0 ] && [ "$below" -le 60 ] ||
    fail "the pop-up's bottom is $below pixels above the window's bottom"
  # Accept each question the tool asks, then the closing message.
  for _ in 1 2 3 4; do
    xdotool search --onlyvisible --name '^AutoCorrect: ' >/dev/null 2>&1 || break
    xdotool windowactivate --sync "$popup" 2>/dev/null
    xdotool key alt+a
    sleep 1
  done
  sleep 0.5
  shot autocorrect-tool-done
  xdotool key Return
  sleep 0.5
  xdotool windowfocus --sync "$window" 2>/dev/null
fi

# ---- "teh" deleted in the options: typed, it stays ----
if options_dialog; then
  xdotool key alt+r
  xdotool type --delay 60 "teh"
  xdotool key Down
  sleep 0.3
  shot autocorrect-options-teh
  xdotool key alt+d
  sleep 0.3
  # The texts stay in the boxes; cleared, OK has no pair to ask about.
  xdotool key alt+r ctrl+a BackSpace
  sleep 0.3
  shot autocorrect-options-deleted
  xdotool key Return
  options_closed
fi
# A click into the text gives it the keyboard.
# shellcheck disable=SC2046
xdotool mousemove $(page_at 300 60) click 1
sleep 0.3
xdotool key ctrl+End
xdotool type --delay 80 " teh "
sleep 0.5

# ---- "teh" -> "the" added: typed, it is corrected ----
if options_dialog; then
  xdotool key alt+r
  xdotool type --delay 60 "teh"
  xdotool key alt+w
  xdotool type --delay 60 "the"
  xdotool key alt+a
  sleep 0.3
  shot autocorrect-options-added
  xdotool key Return
  options_closed
fi
# shellcheck disable=SC2046
xdotool mousemove $(page_at 300 60) click 1
sleep 0.3
xdotool key ctrl+End
xdotool type --delay 80 "teh end"
sleep 0.5
shot autocorrect-typed

# ---- A numbered list typed ----
xdotool key Return
xdotool type --delay 60 "1. Apples"
xdotool key Return
sleep 0.5
xdotool type --delay 60 "Pears"
sleep 0.5
shot autocorrect-list

end_saving
"$convert" "$document" "$work/text.txt" >/dev/null 2>&1 || fail "the saved file does not open"
text="$(tr -d '\r' <"$work/text.txt" 2>/dev/null)"
first="$(head -1 <<<"$text")"
[ "$first" = "I saw the cat teh the end" ] || fail "the first line reads: $(printf '%q' "$first")"
grep -qP '^\s*1\.\s*Apples$' <<<"$text" || fail "Apples is not numbered 1.: $(printf '%q' "$text")"
grep -qP '^\s*2\.\s*Pears$' <<<"$text" || fail "Pears is not numbered 2.: $(printf '%q' "$text")"

if [ "$failures" -eq 0 ]; then
  echo "all AutoCorrect checks passed"
else
  cat "$work/log"
  exit 1
fi
