#!/bin/bash
# The real program under Xvfb with a window manager: a word selected with
# Shift+Right has its other occurrences marked as whole words, in any case,
# while the user rests; with the Edit option that lets Enter take them,
# Enter selects every one and a typed letter replaces them all, which the
# saved file shows. The marks are left to be looked at.
# Usage: occurrence_marks_test.sh <program> <xqvconv> [folder for the screenshots]
set -u
program="$1"
convert="$2"
shots="${3:-}"
xvfb_tools="xdotool setxkbmap fvwm import python3"
. "$(dirname "$0")/xvfb_session.sh"
setxkbmap us
start_window_manager
# The Edit flags as they come, with "Enter selects the highlighted instances".
settings="$HOME/Documents/Quilmere/Quilmere.ini"
mkdir -p "$(dirname "$settings")"
printf '[Edit]\nFlags=%d\n' $((0x2095BF | 1 << 18)) >"$settings"
printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs32 red apple, red pear, RED and reddish\\par}' \
  >"$work/words.rtf"
open_copy "$work/words.rtf" marks.rtf

# screen <name>: the screen as a PPM in `work`.
screen() { import -window root -depth 8 "$work/$1.ppm"; }

# marks_width: how far apart, across the document area (below the tool
# band, right of the side panel, above the status bar), the pixels lie that
# changed between the two screens: the selected word alone spans a few
# dozen, with the other occurrences marked it is several times that.
marks_width() {
  python3 - "$work/before.ppm" "$work/after.ppm" <<'PY'
import sys
def read(name):
    parts = open(name, 'rb').read().split(b'\n', 3)
    width, height = map(int, parts[1].split())
    return width, height, parts[3]
width, height, a = read(sys.argv[1])
_, _, b = read(sys.argv[2])
columns = [x for y in range(170, height - 40) for x in range(300, width - 30)
           if a[(y * width + x) * 3:(y * width + x) * 3 + 3] != b[(y * width + x) * 3:(y * width + x) * 3 + 3]]
print(max(columns) - min(columns) if columns else 0)
PY
}

xdotool key ctrl+Home
sleep 1
screen before
xdotool key --delay 100 shift+Right shift+Right shift+Right
sleep 2
screen after
shot occurrence-marks
width="$(marks_width)"
[ "$width" -gt 150 ] ||
  fail "\"red\" selected: the changes on the screen span $width pixels, no other occurrence is marked"
xdotool key Return
sleep 0.5
xdotool type --delay 100 "X"
sleep 1
shot occurrence-marks-replaced
save_by_keys || fail "Ctrl+S did not save $document"
text="$(saved_text)"
[ "$text" = "X apple, X pear, X and reddish" ] ||
  fail "Enter and a letter after selecting \"red\": the saved text is \"$text\""

if [ "$failures" -eq 0 ]; then
  echo "all occurrence-mark checks passed"
else
  cat "$work/log"
  exit 1
fi
