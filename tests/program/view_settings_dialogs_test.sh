#!/bin/bash
# The real program under Xvfb with a window manager, in a fresh home:
# - Customize Status Bar...: unticking Zoom takes its panel off the status
#   bar while the dialog is still open;
# - View > Zoom > Zoom Settings... at 200 %: the page is twice as wide on the
#   screen as at 100 %;
# - the first View > Spotlight shows the notice, then the settings; Cancel
#   leaves the Spotlight off and the settings file no longer asks for the
#   dialog; in a fresh home OK dims everything but the caret's line;
# - a message switched off with "No" in the settings file (Tools >
#   Calculate without a selection) answers without a window.
# Usage: view_settings_dialogs_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap import xprop python3"
. "$(dirname "$0")/xvfb_session.sh"
. "$(dirname "$0")/dialog_steps.sh"
export QT_LOGGING_RULES="quilmere.shell.debug=true;quilmere.window.debug=true"

settings="$home/Documents/Quilmere/Quilmere.ini"
# A small page of three inches square with a few paragraphs, so that the
# page fits the screen at 200 %.
sample="$work/sample.rtf"
{
  printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\paperw4320\\paperh4320'
  printf '\\margl360\\margr360\\margt360\\margb360\\f0\\fs20 '
  for n in 1 2 3 4 5 6 7 8; do printf 'Line %s of the sample text.\\par ' "$n"; done
  printf '}'
} >"$sample"

end_program() {
  kill -TERM "$program_pid"
  for _ in $(seq 1 200); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$program_pid" 2>/dev/null && fail "the program did not end"
  sleep 0.5
}

# From a fresh screenshot: screen_rows white-run <y>, the longest run of
# white pixels on the row; screen_rows column <x> <top> <bottom>, the counts
# of white and of dimmed (grey) pixels down the column.
screen_rows() {
  import -window root -depth 8 "$work/screen.ppm"
  python3 - "$work/screen.ppm" "$@" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
parts = data.split(b'\n', 3)
width, height = map(int, parts[1].split())
pixels = parts[3]
mode = sys.argv[2]
def px(x, y):
    i = (y * width + x) * 3
    return pixels[i], pixels[i + 1], pixels[i + 2]
if mode == 'white-run':
    # The longest run of white pixels on the row.
    y = int(sys.argv[3])
    best = run = 0
    for x in range(width):
        run = run + 1 if px(x, y) == (255, 255, 255) else 0
        best = max(best, run)
    print(best)
elif mode == 'column':
    # Down a column from top to bottom: rows white, rows dimmed (grey paper).
    x, top, bottom = map(int, sys.argv[3:6])
    white = dim = 0
    for y in range(top, bottom):
        r, g, b = px(x, y)
        if (r, g, b) == (255, 255, 255): white += 1
        elif r == g == b and r < 240: dim += 1
    print(white, dim)
PY
}

# ---- Status bar items ----
setxkbmap us
start_window_manager
open_copy "$sample" status.rtf
panels_before="$(last_line "status bar:")"
[[ "$panels_before" == *"%"* ]] || fail "the status bar shows no zoom: $panels_before"
open_menu alt+t
place="$(item_place "$(last_line "menu Tools shown")" 'Customize Status Bar\.\.\.')"
if [ -z "$place" ]; then
  fail "the Tools menu has no Customize Status Bar item"
else
  # shellcheck disable=SC2086
  xdotool mousemove $place click 1
  shown="$(dialog "Status Bar")"
  if [ -z "$shown" ]; then
    fail "Customize Status Bar... opened no Status Bar dialog"
  else
    # Alt+C puts the focus into the list, on its first item; Zoom is the
    # 19th. The zoom slider before it shows no number.
    keys alt+c
    for _ in $(seq 1 18); do xdotool key Down; sleep 0.15; done
    keys space
    wait_until '! last_line "status bar:" | grep -qF "%"' \
      || fail "unticking Zoom left its panel: $(last_line "status bar:")"
    shot status-bar-items-zoom-off
    keys Return
  fi
fi
end_program

# ---- Zoom ----
page_width_at() {
  local corner
  corner="$(page_at 0 40)"
  set -- $corner
  screen_rows white-run "$2"
}
# menu_item <title> <caption regex> <keys...>: the keys open the menu of
# the title, and a click chooses the item.
menu_item() {
  local title="$1" caption="$2" place
  shift 2
  open_menu "$@"
  place="$(item_place "$(last_line "menu $title shown")" "$caption")"
  [ -n "$place" ] || { fail "the $title menu has no item $caption"; xdotool key Escape; return 1; }
  # shellcheck disable=SC2086
  xdotool mousemove $place click 1
  sleep 0.5
}
# View > Zoom > Zoom Settings...
zoom_settings() {
  local before place
  open_menu alt+v
  place="$(item_place "$(last_line "menu View shown")" '&?Zoom')"
  before="$(count "menu Zoom shown")"
  # shellcheck disable=SC2086
  xdotool mousemove $place click 1
  wait_for "menu Zoom shown" "$before" || { fail "no Zoom submenu"; return 1; }
  sleep 0.3
  place="$(item_place "$(last_line "menu Zoom shown")" 'Zoom &?Settings\.\.\.')"
  # shellcheck disable=SC2086
  xdotool mousemove $place click 1
  sleep 0.5
}
open_copy "$sample" zoom.rtf
zoom_settings
shown="$(dialog "Zoom")"
if [ -z "$shown" ]; then
  fail "View > Zoom > Zoom Settings... opened no Zoom dialog"
else
  keys alt+1
  keys Return
  sleep 1
  width100="$(page_width_at)"
  zoom_settings
  shown="$(dialog "Zoom")"
  keys alt+2
  shot zoom-dialog-200
  keys Return
  sleep 1
  width200="$(page_width_at)"
  shot zoom-200
  echo "page width on the screen: $width100 at 100 %, $width200 at 200 %"
  [ "${width100:-0}" -gt 200 ] || fail "no page at 100 %: $width100"
  diff=$((width200 - 2 * width100))
  [ "${diff#-}" -le 4 ] || fail "at 200 % the page is $width200 pixels wide, at 100 % $width100"
fi
end_program

# ---- Spotlight, Cancel at its first use ----
spotlight_setting() { grep -i '^Spotlight=' "$settings" | head -1 | tr -d '\r'; }
open_copy "$sample" spotlight.rtf
keys alt+v g
pid="$program_pid"
answer_box "$work/log" "Before using it for the first time" spotlight-notice
shown="$(dialog "Spotlight Settings")"
if [ -z "$shown" ]; then
  fail "the first View > Spotlight showed no Spotlight Settings"
else
  shot spotlight-settings
  keys Escape
  sleep 1
  corner="$(page_at 0 0)"
  set -- $corner
  read -r white dim <<<"$(screen_rows column $(($1 + 5)) $(($2 + 5)) $(($2 + 280)))"
  [ "${dim:-1}" -eq 0 ] || fail "Cancel: the page is dimmed ($dim rows)"
fi
end_program
setting="$(spotlight_setting)"
echo "after Cancel: $setting"
case "$setting" in
  Spotlight=*) value="${setting#Spotlight=}"; value=$((value)) ;;
  *) value=201 ;;
esac
[ $((value & 128)) -eq 0 ] || fail "after Cancel the settings still ask for the dialog: $setting"

# ---- Spotlight, OK in a fresh home ----
rm -rf "$home/Documents/Quilmere"
open_copy "$sample" spotlight2.rtf
keys ctrl+Home Down Down Down
keys alt+v g
answer_box "$work/log" "Before using it for the first time" spotlight-notice-2
shown="$(dialog "Spotlight Settings")"
if [ -z "$shown" ]; then
  fail "the first View > Spotlight in a fresh home showed no Spotlight Settings"
else
  keys Return
  sleep 1.5
  shot spotlight-on
  corner="$(page_at 0 0)"
  set -- $corner
  read -r white dim <<<"$(screen_rows column $(($1 + 5)) $(($2 + 5)) $(($2 + 280)))"
  echo "Spotlight on: $white white rows, $dim dimmed rows down the page"
  [ "${white:-0}" -gt 10 ] && [ "${white:-0}" -lt 80 ] || fail "the lit band is $white rows high"
  [ "${dim:-0}" -gt 100 ] || fail "the rest of the page is not dimmed: $dim rows"
fi
end_program

# ---- A message switched off with "No" ----
rm -rf "$home/Documents/Quilmere"
mkdir -p "$(dirname "$settings")"
# Message 28 (detect a calculable expression?) answered No.
printf '[General]\nOptMsg=1C81\n' >"$settings"
open_copy "$sample" message.rtf
visible() { xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | wc -l; }
windows_before="$(visible)"
before="$(count "message: ")"
menu_item Tools '&?Calculate\tAlt\+=' alt+t
sleep 2
shot message-switched-off
# The shell logs every message asked for, shown or not: the question was
# put, and answered without a window.
[ "$(count "message: ")" -gt "$before" ] || fail "Tools > Calculate asked nothing"
[ "$(visible)" -eq "$windows_before" ] || fail "the switched-off message showed a window"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
end_program

if [ "$failures" -eq 0 ]; then echo "all view settings dialog checks passed"; else exit 1; fi
