#!/bin/bash
# The real program under Xvfb, started on a document whose save in place a
# crash cut short: half the new contents in the file (which has a second
# hard link), the whole old contents in the backup beside it. The start puts
# the old contents back before the document opens, removes the backup and
# tells the user which file it restored (screenshot).
# Usage: interrupted_save_test.sh <program> [folder for the screenshot]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool"
. "$(dirname "$0")/xvfb_session.sh"
start_window_manager
export QT_LOGGING_RULES="quilmere.shell.debug=true"

old='{\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0 Old letter that must come back\par}'
printf '%s' "$old" >"$work/source.rtf"
document="$work/letter.rtf"
printf '{\\rtf1\\ansi half of a ne' >"$document"
ln "$document" "$work/letter-second-name.rtf"
printf '%s' "$old" >"$work/.letter.rtf.a1B2c3.quilmere-backup"

"$program" "$document" >"$work/log" 2>&1 &
pids+=($!)
visible_window '^Quilmere Word Processor( - \[.*\])?$' >/dev/null || { cat "$work/log"; echo "FAIL: no main window"; exit 1; }
for _ in $(seq 1 400); do
  grep -qF "message:" "$work/log" && break
  sleep 0.05
done
sleep 1
shot interrupted_save_restored
grep -F "message:" "$work/log" | grep -qF "$document" || fail "no message names the restored file"
cmp -s "$document" "$work/source.rtf" || fail "the file did not get its old contents back"
cmp -s "$document" "$work/letter-second-name.rtf" || fail "the second name lost the file"
[ -e "$work/.letter.rtf.a1B2c3.quilmere-backup" ] && fail "the backup is still there"
xdotool key Return
for _ in $(seq 1 400); do
  grep -qF "document window: letter.rtf" "$work/log" && break
  sleep 0.05
done
grep -qF "document window: letter.rtf" "$work/log" || fail "the restored document did not open"

[ "$failures" = 0 ] || exit 1
echo "all interrupted-save checks passed"
