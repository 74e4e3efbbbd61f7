#!/bin/bash
# The real program under Xvfb on an RTF with an in-line 200 × 100 picture:
# Save picture as writes it as a PNG that python3 opens at its size; the
# Picture format dialog (reached through a key the settings file gives it)
# makes the picture square-wrapped at 50 %; Insert horizontal line with the
# look the settings store (red, centred) at half the column, shown so on
# the screen (the system python3's PIL reads the screenshot). The two
# changes are each made twice: undone by Ctrl+Z, the saved file then equal
# to the start, and once saved, the RTF read for what they did.
# Usage: picture_format_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap import"
. "$(dirname "$0")/xvfb_session.sh"
# The system's python3 first: python3-pil is installed for it, and a
# python3 found earlier on the path may be another one without it.
python=""
for candidate in /usr/bin/python3 python3; do
  command -v "$candidate" >/dev/null && "$candidate" -c 'import PIL' 2>/dev/null &&
    { python="$candidate"; break; }
done
[ -n "$python" ] || {
  if [ -n "${QUILMERE_REQUIRE_TOOLS:-}" ]; then echo "FAILED: python3-pil is missing"; exit 1; fi
  echo "skipped: python3-pil is missing"
  exit 77
}

# Keys: 15000 Ctrl+Alt+P, 3590 Ctrl+Alt+L (command, count, modifiers 6 =
# Ctrl+Alt and the key, 32-bit little-endian). The look of new lines: red
# (a Windows colour, red in the low byte), centred.
settings="$HOME/Documents/Quilmere/Quilmere.ini"
mkdir -p "$(dirname "$settings")"
{
  printf '[General]\n'
  printf 'HotKeyOverridesEx=983A00000100000006500000060E000001000000064C0000\n'
  printf 'HRProps={\\sp{\\sn fillColor}{\\sv 255}}{\\sp{\\sn alignHR}{\\sv 1}}\n'
} >"$settings"
"$python" - "$work/picture.png" <<'EOF'
import sys
from PIL import Image
image = Image.new("RGB", (200, 100), (30, 90, 200))
for x in range(100, 200):
    for y in range(100):
        image.putpixel((x, y), (230, 160, 20))
image.save(sys.argv[1])
EOF
{
  printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\paperw12240\\margl1440\\margr1440'
  printf '\\f0\\fs22\\lang1033 Before '
  printf '{\\pict\\pngblip\\picw200\\pich100\\picwgoal3000\\pichgoal1500 '
  od -An -v -tx1 "$work/picture.png" | tr -d ' \n'
  printf '} after\\par Second line\\par Third line\\par Fourth line\\par}'
} >"$work/source.rtf"
setxkbmap us
start_window_manager
open_copy "$work/source.rtf" pictures.rtf

keys() {
  xdotool key --delay 100 "$@"
  sleep 0.3
}
dialog() {
  timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -1
}
body() { tr -d '\r\n' <"$document"; }
save() { save_by_keys || fail "$1: Ctrl+S did not save"; }
expect_rtf() { body | grep -qP "$1" || fail "$2: the saved RTF has no match for $1"; }
expect_start() {
  xdotool key ctrl+s
  sleep 1.5
  cmp -s "$document" "$work/start.rtf" || fail "$1: Ctrl+Z did not give the start back"
}
twice() {
  local what="$1" action="$2"
  shift 2
  "$action"
  keys ctrl+z
  expect_start "$what"
  "$action"
  save "$what"
  "$@"
}
select_picture() { keys ctrl+Home Right Right Right Right Right Right Right shift+Right; }

# The program's own RTF of the start.
keys ctrl+End x BackSpace
save "the start"

# Save picture as: the name typed into the save dialog, the PNG type it
# offers for a PNG picture.
select_picture
keys ctrl+alt+shift+F12
if [ -n "$(dialog 'Save Picture As')" ]; then
  shot save-picture-dialog
  keys ctrl+a
  xdotool type --delay 30 "$work/saved.png"
  keys Return
  sleep 1
  size="$("$python" -c 'import sys; from PIL import Image; print("%dx%d" % Image.open(sys.argv[1]).size)' "$work/saved.png" 2>&1)"
  [ "$size" = "200x100" ] || fail "Save picture as: the PNG reads as $size"
else
  fail "Ctrl+Alt+Shift+F12 did not open Save Picture As"
fi

# Picture format: Square, then the Size page and 50 % wide.
square_half() {
  select_picture
  keys ctrl+alt+p
  local id
  id="$(dialog 'Picture')"
  [ -n "$id" ] || { fail "Ctrl+Alt+P did not open Picture"; return; }
  # The dialog opens on the page of its last OK: the first tab is clicked.
  eval "$(xdotool getwindowgeometry --shell "$id")"
  xdotool mousemove --window "$id" $((WIDTH * 12 / 100)) $((HEIGHT * 6 / 100)) click 1
  sleep 0.3
  keys alt+q
  shot picture-format-wrapping
  # Pictures read from RTF keep their aspect ratio: the height follows.
  keys ctrl+Tab ctrl+Tab alt+d ctrl+a
  xdotool type --delay 60 "50"
  shot picture-format-size
  keys Return
  sleep 0.5
}
square_checks() {
  shot picture-format-document
  expect_rtf '\\shpwr2(?![0-9])' "square wrapping"
  body | grep -oP '\\shpleft-?\d+\\shptop-?\d+\\shpright-?\d+\\shpbottom-?\d+' |
    "$python" -c '
import re, sys
sides = [int(n) for n in re.findall(r"-?\d+", sys.stdin.read())]
sys.exit(0 if len(sides) == 4 and sides[2] - sides[0] == 1500 and sides[3] - sides[1] == 750 else 1)' ||
    fail "square at 50 %: the shape is not 1500 x 750 twips"
}
cp "$document" "$work/start.rtf"
twice "picture format" square_half square_checks

# A horizontal line at half the column, in the stored look.
line() {
  keys ctrl+End
  keys ctrl+alt+l
  [ -n "$(dialog 'Horizontal Line')" ] || { fail "Ctrl+Alt+L did not open Horizontal Line"; return; }
  keys ctrl+a
  xdotool type --delay 60 "50"
  shot horizontal-line-dialog
  keys Return
  sleep 0.5
}
line_checks() {
  shot horizontal-line-document
  # On the screen: the fullest red row, and the white page around it. The
  # page is 8.5 inches with 1-inch margins: the line is 3.25 inches of it,
  # as far from the page's left edge as from its right. (The text lines
  # keep it below the square-wrapped picture: beside it, the line would be
  # half of the room the picture leaves.)
  import -window root "$work/screen.png"
  "$python" - "$work/screen.png" <<'PY' || fail "the line on the screen is not red, centred, half the column"
import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert("RGB")
width, height = image.size
pixels = image.load()
red = lambda p: p[0] > 200 and p[1] < 60 and p[2] < 60
white = lambda p: min(p) >= 245
best = (0, 0, 0)
for y in range(height):
    xs = [x for x in range(width) if red(pixels[x, y])]
    if len(xs) > best[0]:
        best = (len(xs), xs[0], y)
count, left, y = best
right = left + count
page_left, page_right = left, right
while page_left > 0 and white(pixels[page_left - 1, y]):
    page_left -= 1
while page_right < width and white(pixels[page_right, y]):
    page_right += 1
page = page_right - page_left
print("red line: %d pixels from %d on row %d; page %d..%d" % (count, left, y, page_left, page_right))
ok = count > 50 and abs((left - page_left) - (page_right - right)) <= 3 and abs(count / page - 3.25 / 8.5) < 0.01
sys.exit(0 if ok else 1)
PY
  expect_rtf '\\sn pctHR\}\{\\sv 500\}' "half the column"
  expect_rtf '\\sn fillColor\}\{\\sv 255\}' "red"
  expect_rtf '\\sn alignHR\}\{\\sv 1\}' "centred"
}
cp "$document" "$work/start.rtf"
twice "horizontal line" line line_checks

if [ "$failures" -eq 0 ]; then echo "all picture format checks passed"; else exit 1; fi
