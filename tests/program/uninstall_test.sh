#!/bin/bash
# The real program under Xvfb, copied into a folder of its own with an
# "Install.log" as an installation leaves it, started with "-ui": Yes to the
# question removes what the log names inside the folder (the running
# program too) and the launcher, the file types and the program's keys;
# a file outside the folder and one reached through a symbolic link stay,
# and the closing box names them (screenshot) instead of claiming success.
# Usage: uninstall_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool"
. "$(dirname "$0")/xvfb_session.sh"
start_window_manager
export QT_LOGGING_RULES="quilmere.shell.debug=true"

folder="$work/installed/Quilmere"
mkdir -p "$folder/help" "$work/elsewhere" "$XDG_DATA_HOME/applications" "$XDG_STATE_HOME/Quilmere"
cp "$program" "$folder/xqv"
echo "help" >"$folder/help/index.txt"
echo "keep" >"$work/outside.txt"
echo "keep" >"$work/elsewhere/victim.txt"
ln -s "$work/elsewhere" "$folder/linked"
launcher="$XDG_DATA_HOME/applications/Quilmere Word Processor.desktop"
printf '[Desktop Entry]\nType=Application\nName=Quilmere Word Processor\nExec=true\n' >"$launcher"
types="$XDG_DATA_HOME/applications/quilmere-documents.desktop"
cp "$launcher" "$types"
printf '[HKEY_CURRENT_USER\\Software\\Quilmere Word Processor\\Install]\n1 INSTALLTOALL 310000\n' \
  >"$XDG_STATE_HOME/Quilmere/Registry.keys"
{
  printf '\xEF\xBB\xBFMade Dir: %s\r\n' "$folder"
  printf 'File Copy: %s\r\n' "$folder/xqv"
  printf 'Made Dir: %s\r\n' "$folder/help"
  printf 'File Copy: %s\r\n' "$folder/help/index.txt"
  printf 'File Copy: %s\r\n' "$work/outside.txt"
  printf 'File Copy: %s\r\n' "$folder/linked/victim.txt"
  printf 'File Copy: %s\r\n' "$launcher"
} >"$folder/Install.log"

"$folder/xqv" -ui >"$work/log" 2>&1 &
pid=$!
pids+=("$pid")
# answer <text> <shot>: the box the log shows, answered with Return.
answer() { answer_box "$work/log" "$1" "$2"; }
answer "Are you sure that you want to completely remove" uninstall-question
answer "Uninstallation is not complete." uninstall-left-items
for _ in $(seq 1 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$pid" 2>/dev/null && fail "the program did not end after the uninstall"

said="$(grep -F "message: Uninstallation is not complete." "$work/log")"
grep -qF "Uninstallation complete." "$work/log" && fail "the uninstaller claimed success"
for left in "$work/outside.txt" "$folder/linked/victim.txt" "$folder"; do
  [[ "$said" == *"$left"* ]] || fail "the closing box does not name $left"
done
for gone in "$folder/xqv" "$folder/help" "$folder/Install.log" "$launcher" "$types"; do
  [ -e "$gone" ] && fail "$gone is still there"
done
[ -f "$work/outside.txt" ] || fail "a file outside the folder was removed"
[ -f "$work/elsewhere/victim.txt" ] || fail "a file behind a symbolic link was removed"
grep -qi "Quilmere Word Processor" "$XDG_STATE_HOME/Quilmere/Registry.keys" \
  && fail "the program's keys are still there"

[ "$failures" = 0 ] || { cat "$work/log"; exit 1; }
echo "all uninstall checks passed"
