#!/bin/bash
# The real program under Xvfb with a window manager, the Styles panel on the
# side board and the style dialogs opened through keys the settings file
# gives their commands, in one run on a four-paragraph RTF with four styles:
# a double-click on the panel's "Quote" row gives the caret's paragraph that
# style; Heading 1 made red through Edit Style's Font button turns both
# headings red, and Ctrl+Z takes it back; a style made with the Style
# dialog's "New..." shows in the panel; the styles of a corpus DOCX imported
# (the import dialog opens on it, as the last source used; Yes to All
# replacing) show there too;
# the same DOCX applied as a template gives the document its A4 page. Saving
# forgets the undo steps, so the red heading is done, undone and saved, then
# done again and saved.
# Usage: styles_test.sh <program> <docx> [folder for the screenshots]
set -u
program="$1"
docx="$2"
shots="${3:-}"
xvfb_tools="xdotool setxkbmap import python3"
. "$(dirname "$0")/xvfb_session.sh"
[ -r "$docx" ] || { echo "SKIP: no $docx"; exit 77; }

# Ctrl+Alt+U "Style" (9300), Ctrl+Alt+M "Modify style" (9601), Ctrl+Alt+I
# "Import styles" (9625), Ctrl+Alt+T "Apply document template" (15500):
# records of command, key count and key (modifiers 6 = Ctrl+Alt), 32-bit
# little-endian, in hex. (Ctrl+Alt with a function key switches consoles.)
settings="$HOME/Documents/Quilmere/Quilmere.ini"
templates="$HOME/Documents/Quilmere/Templates"
mkdir -p "$templates"
ln -s "$docx" "$templates/zz-corpus.docx"
{
  printf '[General]\n'
  printf 'HotKeyOverridesEx=%s%s%s\n' 54240000010000000655000081250000010000000 \
    64D0000992500000100000006490000 8C3C00000100000006540000
  printf 'ImportStylesFile=%s\n' "$templates/zz-corpus.docx"
} >"$settings"
printf '%s' '{\rtf1\ansi\deff0{\fonttbl{\f0 DejaVu Sans;}}{\colortbl;\red0\green0\blue0;}' \
  '{\stylesheet{\s0\f0\fs22 Normal;}{\s1\sbasedon0\snext0\b\f0\fs32 heading 1;}' \
  '{\s2\sbasedon0\snext2\f0\fs22 Body Text;}{\s3\sbasedon2\snext3\i\f0\fs22 Quote;}}' \
  '\paperw12240\paperh15840' \
  '\pard\plain\s1\b\f0\fs32 Title one\par\pard\plain\s0\f0\fs22 Plain text\par' \
  '\pard\plain\s1\b\f0\fs32 Second heading\par\pard\plain\s0\f0\fs22 More text\par}' \
  >"$work/source.rtf"
setxkbmap us
start_window_manager
open_copy "$work/source.rtf" styles.rtf

keys() {
  xdotool key --delay 60 "$@"
  sleep 0.15
}
wait_for_log() {
  for _ in $(seq 1 100); do
    grep -qF "$1" "$work/log" && return 0
    sleep 0.05
  done
  return 1
}
body() { tr -d '\r\n' <"$document"; }
save() { save_by_keys || fail "$1: Ctrl+S did not save"; }
# row <name>: the window point of the panel row of the style, from the last report.
row() {
  grep -F "styles panel rows:" "$work/log" | tail -1 |
    sed -n "s/.* $1 at \([0-9]*\),\([0-9]*\);.*/\1 \2/p"
}
# rtf_styles <script>: runs the Python with `rtf` (the saved RTF on one
# line) and `sheet` (style number -> (name, the entry's RTF)) defined.
rtf_styles() {
  python3 - "$document" "$1" <<'PY'
import re, sys
rtf = open(sys.argv[1], encoding="latin-1").read().replace("\r", "").replace("\n", "")
sheet, at = {}, rtf.index("{\\stylesheet") + len("{\\stylesheet")
while rtf[at] == "{":
    depth, end = 0, at
    while True:
        depth += {"{": 1, "}": -1}.get(rtf[end], 0)
        end += 1
        if depth == 0:
            break
    entry = rtf[at:end]
    flat = re.sub(r"\{[^{}]*\}", "", entry[1:-1])
    number = re.search(r"\\s(\d+)(?![a-z])", flat)
    if "\\cs" not in flat:
        name = re.sub(r"\\[a-z]+-?\d* ?", "", flat).strip().rstrip(";")
        sheet[int(number.group(1)) if number else 0] = (name, entry)
    at = end
exec(sys.argv[2])
PY
}
# par_style <text>: the name of the style of the saved paragraph with the text.
par_style() {
  rtf_styles "
text = rtf[:rtf.find('$1')]
text = text[text.rfind('\\\\pard'):]
found = re.findall(r'\\\\s(\\d+)(?![a-z])', text)
print(sheet.get(int(found[-1]) if found else 0, ('?',))[0])"
}
# heading_red: whether the saved style sheet's heading 1 is red.
heading_red() {
  rtf_styles "
colors = re.search(r'\\{\\\\colortbl;?(.*?)\\}', rtf).group(1).split(';')
red = [i for i, c in enumerate(colors, 1) if c == '\\\\red255\\\\green0\\\\blue0']
entry = [e for n, e in sheet.values() if n.lower() == 'heading 1']
sys.exit(0 if entry and any(re.search(r'\\\\cf%d(?!\\d)' % i, entry[0]) for i in red) else 1)"
}

# ---- The panel on the board ----
eval "$(xdotool getwindowgeometry --shell "$window")"
tab="$(grep "control board 1 in the window:" "$work/log" | tail -1 |
  sed -n 's/.* 4 at \([0-9]*\),\([0-9]*\).*/\1 \2/p')"
if [ -n "$tab" ]; then
  read -r tab_x tab_y <<<"$tab"
  xdotool mousemove $((X + tab_x)) $((Y + tab_y)) click 1
  wait_for_log "control board 1 panel 4 refreshed" || fail "the Styles tab did not show its panel"
else
  fail "the first board has no Styles tab"
fi
sleep 0.5
shot styles-panel

# ---- A double-click applies the row's style to the caret's paragraph ----
xdotool windowfocus --sync "$window" 2>/dev/null
keys ctrl+Home Down
sleep 0.5
quote="$(row Quote)"
if [ -n "$quote" ]; then
  read -r qx qy <<<"$quote"
  xdotool mousemove $((X + qx)) $((Y + qy)) click --repeat 2 --delay 80 1
  sleep 0.5
else
  fail "the panel lists no Quote row: $(grep -F 'styles panel rows:' "$work/log" | tail -1)"
fi
shot styles-panel-applied
save "applying Quote"
[ "$(par_style 'Plain text')" = Quote ] || fail "the double-click gave \"Plain text\" the style $(par_style 'Plain text')"

# ---- Heading 1 made red through Edit Style ----
heading_red_by_dialog() {
  xdotool windowfocus --sync "$window" 2>/dev/null
  keys ctrl+Home
  sleep 0.3
  keys ctrl+alt+m
  visible_window '^Edit Style$' "$program_pid" >/dev/null || { fail "Ctrl+Alt+M: no Edit Style"; return; }
  keys alt+f
  local dialog top
  dialog="$(visible_window '^Font Format$' "$program_pid")" || { fail "Edit Style: no Font Format"; return; }
  sleep 0.5
  top="$(xdotool getwindowgeometry "$dialog" | grep -oP 'Position: [0-9]+,\K[0-9]+')"
  keys alt+c alt+Down
  click_color ff0000 "$((top + 60))" || fail "no red in the font colour grid"
  keys Return
  sleep 0.3
  shot "$1"
  keys Return
  sleep 0.5
}
cp "$document" "$work/before-red.rtf"
heading_red_by_dialog edit-style-red
keys ctrl+z
# Undone to the saved state, Ctrl+S has nothing to write.
xdotool key ctrl+s
sleep 1.5
cmp -s "$document" "$work/before-red.rtf" || fail "Ctrl+Z did not take the red heading back"
heading_red_by_dialog edit-style-red-again
shot styles-headings-red
save "the red heading"
heading_red || fail "Edit Style did not make heading 1 red"

# ---- A new style from the Style dialog shows in the panel ----
xdotool windowfocus --sync "$window" 2>/dev/null
keys ctrl+alt+u
if visible_window '^Style$' "$program_pid" >/dev/null; then
  keys alt+n
  if visible_window '^New Style$' "$program_pid" >/dev/null; then
    keys ctrl+a
    xdotool type --delay 40 "Fresh Style"
    sleep 0.3
    shot new-style
    keys Return
    sleep 0.3
    shot style-list
    keys Return
  else
    fail "the Style dialog's New... opened no New Style"
  fi
else
  fail "Ctrl+Alt+U: no Style dialog"
fi
sleep 0.5
[ -n "$(row 'Fresh Style')" ] || fail "the new style is not in the panel: $(grep -F 'styles panel rows:' "$work/log" | tail -1)"
shot styles-panel-new-style

# ---- Styles imported from the DOCX ----
xdotool windowfocus --sync "$window" 2>/dev/null
keys ctrl+alt+i
if visible_window '^Import Styles$' "$program_pid" >/dev/null; then
  sleep 0.5
  keys Tab ctrl+a
  shot import-styles
  keys Return
  # The DOCX's "Standard" is our Normal: replacing it is asked, Yes to All.
  sleep 1
  shot import-replace-question
  keys alt+a
else
  fail "Ctrl+Alt+I: no Import Styles"
fi
sleep 0.5
grep -F "styles panel rows:" "$work/log" | tail -1 | grep -qE " (Title|Titel) at " ||
  fail "the DOCX's Titel (our Title) is not in the panel: $(grep -F 'styles panel rows:' "$work/log" | tail -1)"
shot styles-panel-imported

# ---- The DOCX as a template: its A4 page ----
xdotool windowfocus --sync "$window" 2>/dev/null
keys ctrl+alt+t
if visible_window '^Apply Document Template$' "$program_pid" >/dev/null; then
  sleep 0.3
  keys End
  sleep 0.5
  shot apply-template
  keys Return
else
  fail "Ctrl+Alt+T: no Apply Document Template"
fi
sleep 0.5
save "the template"
body | grep -qP '\\paperw11906(?!\d)' || fail "the template did not give the A4 width: $(body | grep -oP '\\paperw\d+' | head -1)"
body | grep -qP '\\paperh16838(?!\d)' || fail "the template did not give the A4 height"
shot styles-template

if [ "$failures" -eq 0 ]; then
  echo "all Styles panel and style dialog checks passed"
else
  cat "$work/log" | tail -40
  exit 1
fi
