#!/bin/bash
# The real program under Xvfb with a German numeric locale (a decimal comma)
# opens a document holding an enhanced metafile of a red rectangle: the page
# shows the rectangle, not the grey stand-in of a picture that cannot be
# drawn. The document, which also holds a rule 216.5 points wide and 1.5
# high and words of 10.5 points, is then saved as DOCX (Save As, its file
# type chosen in the dialog) and as a web page (File, Export): the numbers
# in both files are written with a point. The window's pictures are left to
# be looked at.
# Usage: metafile_locale_test.sh <program> [folder for the screenshot]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool python3 import localedef unzip"
. "$(dirname "$0")/xvfb_session.sh"
. "$(dirname "$0")/dialog_steps.sh"

# The locale is built from its sources, as few systems have it installed.
mkdir -p "$work/locales"
if ! localedef -i de_DE -f UTF-8 "$work/locales/de_DE.UTF-8" >/dev/null 2>&1; then
  if [ -n "${QUILMERE_REQUIRE_TOOLS:-}" ]; then
    echo "FAILED: no German locale could be made"
    exit 1
  fi
  echo "skipped: no German locale could be made"
  exit 77
fi
unset LC_ALL
# The shell itself cannot load the locale (it reads LOCPATH at its own
# start) and would warn; the programs it starts can.
{ export LOCPATH="$work/locales" LANG=C.UTF-8 LC_NUMERIC=de_DE.UTF-8; } 2>/dev/null
comma="$(python3 -c "import locale
locale.setlocale(locale.LC_ALL, '')
print(locale.localeconv()['decimal_point'])")"
[ "$comma" = "," ] || { echo "FAILED: the locale made has no decimal comma"; exit 1; }
start_window_manager

# A metafile 100 x 70 units: a red brush selected, a rectangle from 10, 10
# to 90, 60, shown three inches wide.
python3 - "$work/source.rtf" <<'PY'
import struct, sys
def record(kind, *fields):
    size = 8 + 4 * len(fields)
    return struct.pack("<II", kind, size) + struct.pack("<%dI" % len(fields), *fields)
body = (record(39, 1, 0, 0x0000FF, 0)     # a solid red brush
        + record(37, 1)                   # selected
        + record(43, 10, 10, 90, 60)      # the rectangle
        + record(14, 0, 16, 20))          # end of file
header = record(1, 0, 0, 100, 70, 0, 0, 2646, 1852, 0x464D4520, 0x10000, 0, 5, 2, 0, 0, 0,
                1024, 768, 271, 203)
emf = bytearray(header + body)
emf[48:52] = struct.pack("<I", len(emf))
with open(sys.argv[1], "w") as out:
    out.write("{\\rtf1\\ansi A metafile:\\par {\\pict\\emfblip\\picw100\\pich70"
              "\\picwgoal4320\\pichgoal3024 %s}\\par after it.\\par"
              "{\\fs21 Ten and a half points.}\\par"
              "{\\pict{\\*\\picprop{\\sp{\\sn fHorizRule}{\\sv 1}}"
              "{\\sp{\\sn dxWidthHR}{\\sv 4330}}{\\sp{\\sn dxHeightHR}{\\sv 30}}}}"
              "\\par}" % emf.hex())
PY
open_copy "$work/source.rtf" picture.rtf
sleep 3
shot metafile-under-a-decimal-comma

# The red of the rectangle covers thousands of pixels; the stand-in none.
import -window root -depth 8 "$work/screen.ppm"
red="$(python3 - "$work/screen.ppm" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
pixels = data.split(b'\n', 3)[3]
print(sum(1 for at in range(0, len(pixels) - 2, 3)
          if pixels[at] > 200 and pixels[at + 1] < 60 and pixels[at + 2] < 60))
PY
)"
echo "red pixels: $red"
[ "${red:-0}" -gt 5000 ] || fail "the metafile was not drawn under a decimal comma"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended"

# no_comma <file> <what>: no number in it is written with a decimal comma.
no_comma() {
  ! grep -qP '[0-9],[0-9]+(pt|%)' "$1" || fail "$2 has numbers with a decimal comma: $(grep -oP '[^ ;"]*[0-9],[0-9]+(pt|%)' "$1" | head -3 | tr '\n' ' ')"
}
# saved <file>: waits until the file is written whole.
saved() {
  for _ in $(seq 1 100); do [ -s "$1" ] && break; sleep 0.1; done
  sleep 0.5
  [ -s "$1" ]
}

# Save As: the name typed, then the file type (the next field) two down,
# from RTF to DOCX.
xdotool key F12
sleep 1.5
xdotool key --delay 50 ctrl+a
xdotool type --delay 10 "$work/numbers.docx"
xdotool key --delay 150 Tab Down Down
sleep 0.5
shot metafile-locale-save-as-docx
xdotool key Return
if ! saved "$work/numbers.docx"; then
  fail "Save As wrote no DOCX"
else
  unzip -p "$work/numbers.docx" word/document.xml >"$work/numbers.xml" 2>/dev/null ||
    fail "the DOCX written is no zip"
  grep -qF 'width:216.5pt;height:1.5pt' "$work/numbers.xml" ||
    fail "the DOCX has not the rule's size: $(grep -oP 'v:rect[^>]*' "$work/numbers.xml" | head -1)"
  no_comma "$work/numbers.xml" "the DOCX"
fi

# File, Export (clicked where the menu logs it), Save As Web Page by its
# letter in the submenu that opened.
open_menu alt+f
place="$(item_place "$(last_line "menu File shown")" 'Export')"
[ -n "$place" ] || fail "the File menu has no Export"
# shellcheck disable=SC2086
[ -n "$place" ] && xdotool mousemove $place click 1
sleep 0.7
shot metafile-locale-export-menu
xdotool key w
sleep 1.5
# The page's own dialog follows the file dialog; its default button saves.
name_file "$work/numbers.html" 'Save As Web Page'
[ -n "$shown" ] && xdotool key Return
if ! saved "$work/numbers.html"; then
  fail "Save As Web Page wrote no page"
else
  grep -qF 'font-size:10.5pt' "$work/numbers.html" || fail "the page has not the 10.5 points"
  grep -qF 'width:216.5pt;height:1.5pt' "$work/numbers.html" ||
    fail "the page has not the rule's size: $(grep -oP '<hr[^>]*' "$work/numbers.html" | head -1)"
  no_comma "$work/numbers.html" "the page"
fi
shot metafile-locale-saved

if [ "$failures" -eq 0 ]; then
  echo "all metafile locale checks passed"
else
  cat "$work/log"
  exit 1
fi
