#!/bin/bash
# The real program under Xvfb: typed text reaches a safe copy while the user
# pauses; after kill -9 the next start asks "Quilmere has found Safe Copies
# (1). Restore documents?" (screenshot), Yes restores the text under the
# document's name marked "(restored)"; killed again, the next start's No
# deletes the copy. A second instance started while the first still runs is
# not offered the first one's copy.
# Usage: safe_copy_test.sh <program> [folder for the screenshot]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool"
. "$(dirname "$0")/xvfb_session.sh"
export QT_LOGGING_RULES="quilmere.shell.debug=true"
temp="$home/.cache/Quilmere/Temp"
mkdir -p "$home/Documents/Quilmere"
# A safe copy a minute after the last one (the shortest setting); a start
# without files opens another instance (FlagsDOff bit 14).
printf '[General]\r\nFlagsDOff=16384\r\n[LoadSave]\r\nAutoSave=1\r\n' \
  >"$home/Documents/Quilmere/Quilmere.ini"

wait_for_line() {  # wait_for_line <fixed text> <file>
  for _ in $(seq 1 400); do
    grep -qF -- "$1" "$2" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}
safe_copies() { find "$temp" -name '~Qlm*.qad' -size +0 2>/dev/null | wc -l; }

document="$work/letter.rtf"
printf '{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Dear reader\\par}' >"$document"
"$program" -uilp en "$document" >/dev/null 2>"$work/first.log" &
first=$!
pids+=("$first")
window="$(visible_window '^Quilmere Word Processor( - \[.*\])?$')" || { cat "$work/first.log"; echo "FAIL: no main window"; exit 1; }
wait_for_line "document window: letter.rtf" "$work/first.log"
sleep 1
xdotool windowfocus --sync "$window" 2>/dev/null
sleep 0.3
xdotool key --delay 30 ctrl+End
xdotool type --delay 30 "Typed before the crash"
for _ in $(seq 1 120); do
  [ "$(safe_copies)" -ge 1 ] && break
  sleep 1
done
[ "$(safe_copies)" = 1 ] || fail "no safe copy after two minutes"

# The copy is the running instance's: another one must leave it alone.
"$program" -uilp en >/dev/null 2>"$work/beside.log" &
beside=$!
pids+=("$beside")
for _ in $(seq 1 100); do
  [ "$(xdotool search --name '^Quilmere Word Processor( - \[.*\])?$' 2>/dev/null | wc -l)" -ge 2 ] && break
  sleep 0.05
done
sleep 2
kill -0 "$beside" 2>/dev/null || fail "the second instance did not stay (it handed over?)"
grep -qF "Safe Copies" "$work/beside.log" && fail "a second instance was offered the first one's copy"
kill -KILL "$beside"
wait "$beside" 2>/dev/null
[ "$(safe_copies)" = 1 ] || fail "the second instance removed the first one's copy"

kill -KILL "$first"
wait "$first" 2>/dev/null

"$program" -uilp en >/dev/null 2>"$work/second.log" &
second=$!
pids+=("$second")
wait_for_line "message: Quilmere has found Safe Copies (1). Restore documents?" "$work/second.log" ||
  fail "the restart did not offer the safe copy"
sleep 1
if [ -n "$shots" ] && command -v import >/dev/null; then
  mkdir -p "$shots"
  import -window root "$shots/safe-copies-found.png"
fi
xdotool key Return
wait_for_line "document window: letter.rtf (restored)" "$work/second.log" ||
  fail "no window \"letter.rtf (restored)\""
kill -KILL "$second"
wait "$second" 2>/dev/null
[ "$(safe_copies)" = 1 ] || fail "the restored copy did not survive the second crash"
grep -q "Typed before the crash" "$temp"/~Qlm*.qad || fail "the safe copy lacks the typed text"

"$program" -uilp en >/dev/null 2>"$work/third.log" &
third=$!
pids+=("$third")
wait_for_line "message: Quilmere has found Safe Copies (1)." "$work/third.log" ||
  fail "the third start did not offer the copy"
sleep 1
xdotool key Escape
sleep 1
[ "$(safe_copies)" = 0 ] || fail "No did not delete the safe copy"
kill -TERM "$third"
wait "$third" 2>/dev/null

[ "$failures" = 0 ] && echo "all safe-copy checks passed"
exit "$failures"
