#!/bin/bash
# The real program under Xvfb on a fresh home: the first start offers to set
# the program up; Yes opens the Quick Personalization wizard at its first
# step; its Text Cursor Options with a 4-pixel red caret make the document's
# caret a red bar 4 pixels wide; Finish with Liberation Serif 12 pt writes
# that font into the default template, which LibreOffice reads, and the next
# start keeps it without offering again. On another fresh home No tells
# where to find the wizard later and opens none; on a third the session
# ends while the wizard is open, which ends the program as on Cancel.
# Usage: personalize_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap import python3 soffice"
. "$(dirname "$0")/xvfb_session.sh"
. "$(dirname "$0")/dialog_steps.sh"
# This check is about the offer that the other checks switch off.
unset QUILMERE_NO_FIRST_RUN_OFFER

# red_bar_width: the width of the widest pure red vertical bar at least 10
# pixels high on the screen (the caret blinks: a few looks); 0 when none.
red_bar_width() {
  local width
  for _ in 1 2 3 4 5 6; do
    import -window root -depth 8 "$work/caret.ppm"
    width="$(python3 - "$work/caret.ppm" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
parts = data.split(b'\n', 3)
width, height = map(int, parts[1].split())
pixels = parts[3]
def red(x, y):
    i = (y * width + x) * 3
    return pixels[i:i + 3] == b'\xff\x00\x00'
tall = set()
for x in range(width):
    run = 0
    for y in range(height):
        run = run + 1 if red(x, y) else 0
        if run >= 10:
            tall.add(x)
            break
best = run = 0
for x in range(width):
    run = run + 1 if x in tall else 0
    best = max(best, run)
print(best)
PY
)"
    [ "${width:-0}" -gt 0 ] && { echo "$width"; return; }
    sleep 0.25
  done
  echo 0
}

setxkbmap us
start_window_manager
start_program
pid="$program_pid"
answer_box "$work/log" "Thanks for installing Quilmere Word Processor." personalize-offer Return
wizard="$(dialog "Quick Personalization")"
if [ -z "$wizard" ]; then
  cat "$work/log"
  fail "Yes did not open the Quick Personalization wizard"
  exit 1
fi
sleep 1.5
shot personalize-step-1

# The font page comes first, its font box in focus.
xdotool type --delay 30 "Liberation Serif"
keys Tab
xdotool type --delay 30 "12"
sleep 0.5
shot personalize-font-chosen

opens alt+c "Text Cursor Options" || exit 1
keys alt+t 4
keys alt+c alt+Down
sleep 0.8
eval "$(xdotool getwindowgeometry --shell "$shown")"
# The palette drops below the colour box, under the overwrite caret's red.
click_color FF0000 "$((Y + 100))" || fail "no red swatch in the dropped palette"
sleep 0.5
shot personalize-caret-options
keys Return
sleep 0.5

for _ in 1 2 3 4 5 6 7 8; do keys alt+n; sleep 0.3; done
shot personalize-last-step
keys alt+f
# English, the user's language, has no spellchecker here: its offer comes first.
answer_box "$work/log" "No spellchecker is installed for language" personalize-spellchecker Return
answer_box "$work/log" "Quilmere Word Processor is ready to be used." personalize-ready Return
sleep 1
xdotool windowactivate --sync "$window" 2>/dev/null
# A click into the document gives it the focus and its caret.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + WIDTH * 2 / 3)) $((Y + HEIGHT / 2)) click 1
sleep 1
shot personalize-red-caret
bar="$(red_bar_width)"
[ "$bar" = 4 ] || fail "the document's caret is a red bar $bar pixels wide, not 4"

# The default template holds the font, as LibreOffice reads it.
template="$(find "$HOME" -name Normal.rtf -path '*emplates*' | head -1)"
if [ -z "$template" ]; then
  fail "no default template was written"
else
  (cd "$work" && timeout 120 soffice -env:UserInstallation="file://$work/lo" --headless \
    --convert-to fodt --outdir "$work/lo-out" "$template" >/dev/null 2>&1)
  fodt="$work/lo-out/Normal.fodt"
  grep -q 'Liberation Serif' "$fodt" 2>/dev/null || fail "LibreOffice finds no Liberation Serif in the template"
  grep -q 'fo:font-size="12pt"' "$fodt" 2>/dev/null || fail "LibreOffice finds no 12 pt in the template"
fi

end_cleanly
grep -q '^CaretFlags=' "$HOME/Documents/Quilmere/Quilmere.ini" || fail "the caret choice was not saved"
start_program
sleep 2
[ "$(grep -c "message: Thanks for installing" "$work/log")" = 0 ] || fail "the second start offered again"
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool type --delay 30 "Serif after the restart"
sleep 1
shot personalize-after-restart
bar="$(red_bar_width)"
[ "$bar" = 4 ] || fail "after the restart the caret is a red bar $bar pixels wide, not 4"
# The typed document is not wanted: the run ends without saving it.
kill -KILL "$program_pid"
wait "$program_pid" 2>/dev/null

# Another fresh home: No.
export HOME="$work/home2" XDG_CONFIG_HOME="$work/home2/.config" XDG_DATA_HOME="$work/home2/.local/share"
export XDG_STATE_HOME="$work/home2/.local/state" XDG_CACHE_HOME="$work/home2/.cache"
mkdir -p "$HOME"
start_program
pid="$program_pid"
answer_box "$work/log" "Thanks for installing Quilmere Word Processor." personalize-offer-no Escape
answer_box "$work/log" "To set up Quilmere later" personalize-later Return
sleep 1
[ -z "$(xdotool search --onlyvisible --name '^Quick Personalization$' 2>/dev/null)" ] \
  || fail "No opened the wizard"
end_cleanly
untouched="$HOME/Documents/Quilmere/Quilmere.ini"

# A third fresh home: the session ends while the wizard shows classic
# toolbars. The program ends at once, asking nothing, with the settings
# as they were before the wizard.
export HOME="$work/home3" XDG_CONFIG_HOME="$work/home3/.config" XDG_DATA_HOME="$work/home3/.local/share"
export XDG_STATE_HOME="$work/home3/.local/state" XDG_CACHE_HOME="$work/home3/.cache"
mkdir -p "$HOME"
start_program
pid="$program_pid"
answer_box "$work/log" "Thanks for installing Quilmere Word Processor." personalize-offer-term Return
[ -n "$(dialog "Quick Personalization")" ] || fail "Yes did not open the wizard on the third home"
sleep 1
keys alt+n
keys alt+c
sleep 1
shot personalize-before-term
end_cleanly
grep -qF "message: Are you sure that you want to cancel" "$work/log" && fail "the end of the session asked to cancel"
[ "$(grep -a '^Toolbars=' "$HOME/Documents/Quilmere/Quilmere.ini")" = "$(grep -a '^Toolbars=' "$untouched")" ] \
  || fail "the classic toolbars chosen in the wizard outlived the end of the session"

if [ "$failures" -eq 0 ]; then echo "all personalization checks passed"; else exit 1; fi
