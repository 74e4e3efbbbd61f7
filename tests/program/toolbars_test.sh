#!/bin/bash
# The real program's tool band under Xvfb with a window manager: a first
# start shows the band at the top of the main window; a word selected by
# keys and the band's Bold button clicked with the mouse (where the log
# places it) make the word bold, and the button shows checked.
# Usage: toolbars_test.sh <program> <rtf> [folder for the screenshots]
set -u
program="$1"
source="$2"
shots="${3:-}"
[ -f "$source" ] || { echo "skipped: no $source (QUILMERE_SHARED_DIR)"; exit 77; }
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"
setxkbmap us
start_window_manager

cp "$source" "$work/one.rtf"
chmod u+w "$work/one.rtf"
QT_LOGGING_RULES="quilmere.shell.debug=true;quilmere.window.debug=true" \
  "$program" "$work/one.rtf" >"$work/log" 2>&1 &
program_pid=$!
pids+=("$program_pid")
window="$(visible_window '^Quilmere Word Processor( - \[.*\])?$' "$program_pid")" || {
  cat "$work/log"
  echo "FAIL: no main window"
  exit 1
}
for _ in $(seq 1 600); do
  grep -qF "document window: one.rtf" "$work/log" && grep -qF "first paint" "$work/log" &&
    grep -qF "tool band bar" "$work/log" && break
  sleep 0.05
done
sleep 1
xdotool windowfocus --sync "$window" 2>/dev/null
sleep 0.3
shot toolbars-start

# bold_line: the log's last line of the band bar that holds Bold (12120).
bold_line() { grep -P "tool band bar \d+ :.* 12120 at " "$work/log" | tail -1; }
line="$(bold_line)"
[ -n "$line" ] || fail "the log shows no band bar with Bold"
bold_place="$(grep -oP ' 12120 at \K[0-9]+,[0-9]+' <<<"$line" | tr ',' ' ')"
# At the top: the button lies in the upper part of the window, under the menu bar.
eval "$(xdotool getwindowgeometry --shell "$window")"
read -r bold_x bold_y <<<"${bold_place:-0 0}"
[ "$bold_y" -gt "$Y" ] && [ "$bold_y" -lt $((Y + 120)) ] ||
  fail "the Bold button is not in the band at the top: $bold_place (window at $X,$Y)"

xdotool key --delay 150 ctrl+Home ctrl+shift+Right
sleep 0.5
before="$(grep -c "tool band bar" "$work/log")"
# shellcheck disable=SC2086
[ -n "$bold_place" ] && xdotool mousemove $bold_place click 1
for _ in $(seq 1 100); do
  bold_line | grep -qP ' 12120 at [0-9]+,[0-9]+ checked' && break
  sleep 0.05
done
sleep 0.5
shot toolbars-bold
bold_line | grep -qP ' 12120 at [0-9]+,[0-9]+ checked' ||
  fail "the Bold button is not checked after its click: $(bold_line)"
[ "$(grep -c "tool band bar" "$work/log")" -gt "$before" ] || fail "no update after the click"

# The word is bold in the saved file.
xdotool key ctrl+s
sleep 1.5
rtf="$(tr -d '\r\n' <"$work/one.rtf")"
grep -qP '\\b(?![a-z0-9])(?:(?!\\b0).)*This' <<<"${rtf#*\\pard}" || fail "the saved RTF has no bold \"This\""

if [ "$failures" -eq 0 ]; then
  echo "all toolbar checks passed"
else
  tail -20 "$work/log"
  exit 1
fi
