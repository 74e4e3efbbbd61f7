#!/bin/bash
# The real program under Xvfb with a copy of a corpus RTF open, driven by
# hot keys only: two lines typed at the start, Ctrl+A, Ctrl+C, Ctrl+End,
# Ctrl+V twice and Ctrl+Z once, so the saved text is the typed lines and
# the document, twice. The program is then ended; its question to save is
# answered Yes and the file read back as text. Pictures are left to be
# looked at.
# Usage: hot_keys_test.sh <program> <xqvconv> <rtf> [folder for the screenshots]
set -u
program="$1"
convert="$2"
source="$3"
shots="${4:-}"
[ -f "$source" ] || { echo "skipped: no $source (QUILMERE_SHARED_DIR)"; exit 77; }
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"
setxkbmap us

"$convert" "$source" "$work/original.txt" >/dev/null 2>&1 || { echo "skipped: $source does not convert"; exit 77; }
open_copy "$source" keys.rtf

xdotool type --delay 30 "First typed line"
xdotool key --delay 30 Return
xdotool type --delay 30 "Second typed line"
xdotool key --delay 30 Return
xdotool key --delay 100 ctrl+a ctrl+c
sleep 0.3
shot hot-keys-selected
xdotool key --delay 100 ctrl+End ctrl+v ctrl+v
sleep 0.3
xdotool key --delay 100 ctrl+z
sleep 0.5
shot hot-keys-pasted

kill -TERM "$program_pid"
for _ in $(seq 1 100); do
  grep -qF "has been modified. Save changes?" "$work/log" && break
  sleep 0.05
done
sleep 0.5
xdotool key Return
for _ in $(seq 1 200); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$program_pid" 2>/dev/null && fail "the program did not end after the answer"

"$convert" "$document" "$work/keys.txt" >/dev/null 2>&1 || fail "the saved file does not open"
# Typed lines, the original, then the pasted copy of both (the second paste undone).
typed="$(printf 'First typed line\nSecond typed line\n')"
once="$typed$(tr -d '\r' <"$work/original.txt")"
saved="$(tr -d '\r' <"$work/keys.txt")"
# The paste lands in the document's last paragraph, after its text.
[[ "$saved" == "$typed"* ]] || fail "the saved text begins: $(printf '%q' "${saved:0:60}")"
count="$(grep -o 'First typed line' "$work/keys.txt" | wc -l)"
[ "$count" -eq 2 ] || fail "the typed lines are there $count times, not twice (one paste kept)"
[ "${#saved}" -ge $((2 * ${#once} - 4)) ] || fail "the saved text is too short for one paste: ${#saved} of ${#once}"
[ "${#saved}" -le $((2 * ${#once} + 4)) ] || fail "the saved text is too long for one paste: ${#saved} of ${#once}"

if [ "$failures" -eq 0 ]; then
  echo "all hot-key checks passed"
else
  cat "$work/log"
  exit 1
fi
