#!/bin/bash
# The clip history in Paste's drop-down under Xvfb with a window manager:
# two texts put on the clipboard in turn by another program (xclip) are both
# listed under Paste's arrow, the newer first, above "Clear Clipboard
# History"; choosing the older one pastes it, not what the clipboard holds.
# Usage: toolbar_dropdowns_test.sh <program> <shared folder> [folder for the screenshots]
set -u
program="$1"
shared="$2"
shots="${3:-}"
source="$shared/corpus/rtf/formatting.rtf"
[ -f "$source" ] || { echo "skipped: no $source (QUILMERE_SHARED_DIR)"; exit 77; }
xvfb_tools="xdotool xclip"
. "$(dirname "$0")/xvfb_session.sh"
start_window_manager

# The clip history is an editing option (bit 11 of the edit flags), off by
# default; smart spacing (bit 5) is off so that the pasted text stands as it is.
mkdir -p "$HOME/Documents/Quilmere"
printf '[Edit]\nFlags=%s\n' $(((0x2095BF | 0x800) & ~0x20)) >"$HOME/Documents/Quilmere/Quilmere.ini"
open_copy "$source" "clips.rtf"
log="$work/log"
wait_until 'grep -qF "tool band bar" "$log"' || fail "the band did not report its bars"

# Each text stays on the clipboard (xclip serves it) until the next one
# takes its place; the program records each at its next idle moment.
printf 'older clip' | xclip -selection clipboard
sleep 1.5
printf 'newer clip' | xclip -selection clipboard
sleep 1.5

# The Paste button and its arrow report the same number; the arrow is the second.
arrow="$(grep -P "tool band bar \d+ :.* 3360 at " "$log" | tail -1 |
  grep -oP " 3360 at \K[0-9]+,[0-9]+" | sed -n 2p | tr ',' ' ')"
[ -n "$arrow" ] || fail "the log shows no arrow of Paste on the band"
xdotool key ctrl+End
sleep 0.3
# shellcheck disable=SC2086
xdotool mousemove ${arrow:-0 0} sleep 0.2 click 1
sleep 1
shot dropdowns-paste-history
# From nothing chosen, Up reaches the last item ("Clear Clipboard
# History"), Up again the older clip above the separator.
xdotool key Up sleep 0.2 key Up sleep 0.2 key Return
sleep 1
shot dropdowns-paste-older
save_by_keys || fail "Ctrl+S did not save"
grep -qF "older clip" "$document" || fail "the older clip was not pasted"
grep -qF "newer clip" "$document" && fail "the newer clip was pasted as well"

if [ "$failures" -eq 0 ]; then
  echo "all toolbar drop-down checks passed"
else
  exit 1
fi
