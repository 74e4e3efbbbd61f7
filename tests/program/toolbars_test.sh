#!/bin/bash
# The real program's tool band under Xvfb with a window manager, in three
# runs, each with a home of its own:
# 1. A first start on a Word document: the band stands at the top; resting
#    the mouse on Bold shows its tooltip with the hot key; a word selected by
#    keys and Bold clicked on the band make the word bold and the button
#    checked; Ctrl+S saves, and LibreOffice reads the bold back.
# 2. A first start on a document with a table: the Table bar joins the band
#    while the caret is in the table and leaves with it.
# 3. Settings that put the Zoom box on the View bar and leave the window
#    unmaximised: 150 typed into the box zooms the page; a narrow window
#    makes the band scroll, and its forward button brings the next bars in.
# Usage: toolbars_test.sh <program> <shared folder> [folder for the screenshots]
set -u
program="$1"
shared="$2"
shots="${3:-}"
word_source="$shared/corpus/docx/TestDocument.docx"
table_source="$shared/corpus/rtf/table_simple.rtf"
for source in "$word_source" "$table_source"; do
  [ -f "$source" ] || { echo "skipped: no $source (QUILMERE_SHARED_DIR)"; exit 77; }
done
xvfb_tools="xdotool setxkbmap soffice unzip"
. "$(dirname "$0")/xvfb_session.sh"
setxkbmap us
start_window_manager

# start_run <name> <source>: a fresh home (with `settings` as its settings
# file when set) and the program on a copy of the source, waiting until the
# band has reported.
start_run() {
  [ -n "${program_pid:-}" ] && kill -KILL "$program_pid" 2>/dev/null && sleep 0.3
  local home="$work/$1"
  mkdir -p "$home/Documents/Quilmere"
  export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
  export XDG_STATE_HOME="$home/.local/state" XDG_CACHE_HOME="$home/.cache"
  [ -n "${settings:-}" ] && printf '%b' "$settings" >"$home/Documents/Quilmere/Quilmere.ini"
  open_copy "$2" "$1-${2##*/}"
  log="$work/log"
  wait_until 'grep -qF "tool band bar" "$log"'
}

# place_of <item>: the screen point of a band item ("12120" or "box 206100")
# in the log's latest report of the bar that holds it.
place_of() {
  grep -P "tool band bar \d+ :.* $1 at " "$log" | tail -1 | grep -oP " $1 at \K[0-9]+,[0-9]+" | tr ',' ' '
}
# bars_line: the latest report of which bars the band holds and shows.
bars_line() { grep -F "tool band bars:" "$log" | tail -1; }

# ---- 1. Bold on a first start ----
settings=""
start_run first "$word_source"
shot toolbars-start
bold="$(place_of 12120)"
[ -n "$bold" ] || fail "the log shows no band bar with Bold"
eval "$(xdotool getwindowgeometry --shell "$window")"
read -r bold_x bold_y <<<"${bold:-0 0}"
[ "$bold_y" -gt "$Y" ] && [ "$bold_y" -lt $((Y + 160)) ] ||
  fail "the Bold button is not in the band at the top: $bold (window at $X,$Y)"

# shellcheck disable=SC2086
xdotool mousemove $bold sleep 0.2 mousemove_relative 1 1
wait_until 'grep -qF "advanced tooltip: ^bBold^d" "$log"' ||
  fail "resting on Bold shows no tooltip"
sleep 0.3
shot toolbars-tooltip
grep -F "advanced tooltip: ^bBold^d" "$log" | tail -1 | grep -qF "Ctrl+B" ||
  fail "Bold's tooltip has no hot key: $(grep -F "advanced tooltip:" "$log" | tail -1)"

xdotool key --delay 150 ctrl+Home ctrl+shift+Right
sleep 0.5
xdotool click 1
wait_until 'grep -P "tool band bar \d+ :.* 12120 at " "$log" | tail -1 | grep -qP " 12120 at [0-9]+,[0-9]+ checked"' ||
  fail "the Bold button is not checked after its click"
# Away from the band, its extension and tooltip fold up.
xdotool mousemove 700 600
sleep 1
shot toolbars-bold

save_by_keys || fail "Ctrl+S did not save"
soffice -env:UserInstallation="file://$work/profile" --headless --convert-to docx \
  --outdir "$work/peer" "$document" >/dev/null 2>&1
peer_xml="$(unzip -p "$work/peer/${document##*/}" word/document.xml 2>/dev/null)"
[ -n "$peer_xml" ] || fail "LibreOffice did not read the saved document"
# The run that holds "This" is bold in LibreOffice's own copy.
grep -qP '<w:r>(?:(?!</w:r>).)*<w:b/>(?:(?!</w:r>).)*<w:t[^>]*>This ' <<<"$peer_xml" ||
  fail "LibreOffice's copy has no bold \"This\""

# ---- 2. The Table bar comes and goes with the caret ----
start_run table "$table_source"
bars_line | grep -qP ";.* 19 " && fail "the Table bar shows outside the table: $(bars_line)"
xdotool key Down
wait_until 'bars_line | grep -qP "; shown:.* 19 "' ||
  fail "the Table bar does not show in the table: $(bars_line)"
shot toolbars-table
xdotool key ctrl+End
wait_until '! bars_line | grep -qP "bars:.* 19 "' ||
  fail "the Table bar stays after the table: $(bars_line)"

# ---- 3. The Zoom box and a narrow window ----
# The View bar as a user arranged it, with the Zoom box first: its stored
# record (tag 80, length, bar number 6, then the commands) as hexadecimal.
le32() { printf '%02X%02X%02X%02X' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
view_bar=(6 206100 6000 7000 6500 7200 6060 6065 6020 8120 90400 90000 90020 90040 8125 8110)
length=$((4 * ${#view_bar[@]}))
record="5000$(printf '%02X%02X' $((length & 255)) $((length >> 8)))"
for number in "${view_bar[@]}"; do record+="$(le32 "$number")"; done
settings="[General]\nToolbars=$record\n[MainWnd]\nState=0\n"
start_run zoom "$table_source"
zoom="$(place_of "box 206100")"
[ -n "$zoom" ] || fail "the View bar has no Zoom box: $(grep -F "tool band bar 5 " "$log" | tail -1)"
# shellcheck disable=SC2086
xdotool mousemove $zoom click --repeat 3 1
sleep 0.3
xdotool type 150
xdotool key Return
sleep 0.5
# A key in the document (the focus is back there) reports the view.
xdotool key Right Left
wait_until 'grep -F "zoom:" "$log" | tail -1 | grep -qF "zoom: 150%"' ||
  fail "150 in the Zoom box did not zoom: $(grep -F "zoom:" "$log" | tail -1)"
xdotool mousemove 600 700
sleep 0.5
shot toolbars-zoom

xdotool windowsize "$window" 300 600
wait_until 'bars_line | grep -qF "(scrolling"' || fail "a narrow window does not scroll the band: $(bars_line)"
# The window manager may size the window in steps: the band's last layout
# places the forward button.
settled=""
until [ "$settled" = "$(bars_line)" ]; do
  settled="$(bars_line)"
  sleep 1
done
shot toolbars-narrow
shown_before="$(bars_line | grep -oP "shown:\s*\K[0-9 ]*")"
forward="$(bars_line | grep -oP "forward at \K[0-9]+,[0-9]+" | tr ',' ' ')"
# shellcheck disable=SC2086
[ -n "$forward" ] && xdotool mousemove $forward click 1
wait_until '[ "$(bars_line | grep -oP "shown:\s*\K[0-9 ]*")" != "$shown_before" ]' ||
  fail "the forward button does not bring other bars in: $(bars_line)"
xdotool mousemove 400 500
sleep 0.5
shot toolbars-scrolled

if [ "$failures" -eq 0 ]; then
  echo "all toolbar checks passed"
else
  tail -20 "$log"
  exit 1
fi
