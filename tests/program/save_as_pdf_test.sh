#!/bin/bash
# Save as PDF in the real program under Xvfb with a window manager: the
# command, given a key in the settings file, asks for the file's name and
# then its options, and writes a PDF that qpdf finds sound, whose fonts are
# embedded subsets that map back to text, and whose text poppler reads as
# the document's, in a colour, a bold and an italic run and a second line;
# the window then shows the text where it was before, and the PDF is handed
# to the desktop's opener (a recording xdg-open on PATH) as the remembered
# option asks. Saved again with a title and a password, poppler cannot read
# the file without the password and shows the title with it.
# Usage: save_as_pdf_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap qpdf pdffonts pdftotext pdfinfo import convert compare"
. "$(dirname "$0")/xvfb_session.sh"

mkdir -p "$work/bin"
printf '#!/bin/sh\necho "$1" >>"%s"\n' "$work/opened" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

# Save as PDF (command 232), once, Ctrl+Alt+J.
hot_key_overrides E800000001000000064A0000
printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}{\\colortbl;\\red200\\green0\\blue0;}' >"$work/source.rtf"
printf '\\f0\\fs24\\lang1033 Plain {\\b bold} {\\i slanted} {\\cf1 red} words\\par Second line (with a bracket)\\par}' \
  >>"$work/source.rtf"
setxkbmap us
start_window_manager
open_copy "$work/source.rtf" letter.rtf
. "$(dirname "$0")/dialog_steps.sh"

target="$work/letter-out.pdf"
shot save-as-pdf-before
press key ctrl+Home
text_area before-export
read -r text_x text_y <<<"$(page_at 0 40)"
keys ctrl+alt+j
sleep 1.5
shot save-as-pdf-dialog
# The options as remembered: outlines, opened afterwards.
name_file "$target" 'Save as PDF'
[ -n "$shown" ] || fail "no options dialog after the file dialog"
shot save-as-pdf-options
xdotool key Return
for _ in $(seq 1 100); do [ -s "$target" ] && break; sleep 0.1; done
sleep 0.5
shot save-as-pdf-done
# The same part of the screen as before (the view's report may name the
# export's own layout meanwhile).
sleep 0.6
import -window root "$work/screen.png"
convert "$work/screen.png" -crop "820x200+$text_x+$text_y" +repage "$work/after-export.png"
differ="$(differing before-export after-export)"
[ "${differ:-99999}" -lt 60 ] || fail "after saving as PDF the window draws the text elsewhere ($differ pixels differ)"
if [ ! -s "$target" ]; then
  fail "Ctrl+Alt+J wrote no $target"
else
  qpdf --check "$target" >/dev/null 2>&1 || fail "qpdf --check finds faults in the PDF"
  fonts="$(pdffonts "$target" | tail -n +3)"
  [ -n "$fonts" ] || fail "the PDF has no fonts"
  while read -r line; do
    [ "$(awk '{print $(NF-4), $(NF-3), $(NF-2)}' <<<"$line")" = "yes yes yes" ] ||
      fail "a font is not an embedded subset with a Unicode map: $line"
  done <<<"$fonts"
  text="$(pdftotext "$target" - | tr -s ' \n' '  ')"
  for words in "Plain bold slanted red words" "Second line (with a bracket)"; do
    grep -qF "$words" <<<"$text" || fail "the PDF's text lacks \"$words\": $text"
  done
fi

for _ in $(seq 1 50); do [ -s "$work/opened" ] && break; sleep 0.1; done
[ "$(cat "$work/opened" 2>/dev/null)" = "$target" ] || fail "the opener was not handed the PDF: $(cat "$work/opened" 2>/dev/null)"

# Once more with a title and a password, not opened afterwards.
locked="$work/locked.pdf"
keys ctrl+alt+j
sleep 1.5
name_file "$locked" 'Save as PDF'
if [ -z "$shown" ]; then
  fail "no options dialog the second time"
else
  keys alt+t ctrl+a
  xdotool type --delay 10 "Locked report"
  keys alt+e Tab
  xdotool type --delay 10 "secret12"
  keys alt+r
  xdotool type --delay 10 "secret12"
  keys alt+p
  shot save-as-pdf-password
  keys alt+t Return
fi
for _ in $(seq 1 100); do [ -s "$locked" ] && break; sleep 0.1; done
sleep 0.5
if [ ! -s "$locked" ]; then
  fail "no $locked with a password"
else
  pdfinfo "$locked" >/dev/null 2>&1 && fail "poppler reads the locked PDF without its password"
  pdfinfo -upw secret12 "$locked" 2>/dev/null | grep -qE "^Title: +Locked report$" ||
    fail "with its password poppler shows no title: $(pdfinfo -upw secret12 "$locked" 2>&1)"
  qpdf --password=secret12 --check "$locked" >/dev/null 2>&1 || fail "qpdf --check with the password finds faults"
fi
[ "$(wc -l <"$work/opened")" -eq 1 ] || fail "the locked PDF was opened too"

if [ "$failures" -eq 0 ]; then
  echo "all Save as PDF checks passed"
else
  cat "$work/log"
  exit 1
fi
