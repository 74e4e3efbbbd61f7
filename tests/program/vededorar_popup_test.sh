#!/bin/bash
# The real program under Xvfb with a window manager: "This" typed a few
# times, then "Thi", pops up the completion list under the caret without
# taking the focus; Enter completes the word. The document is saved on the
# question at the end and read back as text; the picture with the list
# shown is left to be looked at.
# Usage: vededorar_popup_test.sh <program> <xqvconv> [folder for the screenshot]
set -u
program="$1"
convert="$2"
shots="${3:-}"
xvfb_tools="xdotool setxkbmap xprop"
. "$(dirname "$0")/xvfb_session.sh"
setxkbmap us
start_window_manager

# Completions one letter longer than the typed text are offered.
mkdir -p "$home/Documents/Quilmere"
printf '[Edit]\r\nVededOrar_SuggAddedLength=1\r\n' >"$home/Documents/Quilmere/Quilmere.ini"
printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24\\lang1033 \\par}' >"$work/source.rtf"
open_copy "$work/source.rtf" completed.rtf

xdotool type --delay 60 "This is it. This was it. "
# The first words load the spellchecker; let the program catch up.
sleep 2
xdotool type --delay 120 "Thi"
sleep 1
shot vededorar-popup
# The list is a window of its own, shown without taking the focus.
focused="$(xdotool getwindowfocus 2>/dev/null)"
[ "$focused" = "$window" ] || xprop -id "$focused" WM_NAME 2>/dev/null | grep -q "Quilmere Word Processor" ||
  fail "the focus left the main window"
xdotool key Return
sleep 0.5
xdotool type --delay 60 " end"
sleep 0.5
shot vededorar-completed

end_saving

"$convert" "$document" "$work/completed.txt" >/dev/null 2>&1 || fail "the saved file does not open"
first="$(head -c 200 "$work/completed.txt" 2>/dev/null | tr -d '\r' | head -1)"
[ "$first" = "This is it. This was it. This end" ] ||
  fail "the saved text begins: $(printf '%q' "${first:0:60}")"

# The counts were written beside the spellchecker's settings at the end:
# a zlib stream that inflates to the lengths its header gives.
cache="$(find "$home" -name 'English (US).cache' | head -1)"
if [ -z "$cache" ]; then
  fail "no word-completion cache was written"
else
  python3 - "$cache" <<'PY' || fail "the cache does not inflate to its header's lengths"
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
magic, *lengths = struct.unpack('<5I', data[:20])
text = zlib.decompress(data[20:])
words = text[:lengths[0] - 1].split(b'\r\n')
sys.exit(0 if magic == 0xBFE54B05 and len(text) == sum(lengths) and b'this' in words else 1)
PY
fi

if [ "$failures" -eq 0 ]; then
  echo "all word-completion checks passed"
else
  cat "$work/log"
  exit 1
fi
