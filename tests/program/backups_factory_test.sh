#!/bin/bash
# The real program under Xvfb with fvwm: the Backup Files dialog (keys the
# settings file gives) over a backup folder of three copies a document and
# the user's own file takes the maximum down to 2: each document loses its
# oldest copy, the user's file stays. Factory Settings: the launch button
# pressed twice starts one test copy (the second press finds it); with the
# test copy ended, Switch to factory settings and Yes restart the program
# on factory settings, which it writes to the settings file when it ends.
# Usage: backups_factory_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"
. "$(dirname "$0")/dialog_steps.sh"

# 123 (Backup Files) Ctrl+Alt+B, 647 (Factory Settings) Ctrl+Alt+F.
settings="$HOME/Documents/Quilmere/Quilmere.ini"
backup="$work/backup"
mkdir -p "$(dirname "$settings")" "$backup"
{
  printf '[General]\nHotKeyOverridesEx=%s%s\n' 7B0000000100000006420000 870200000100000006460000
  printf '[LoadSave]\nBackupFolder=%s/\nBackup_MaxFiles=2\n' "$backup"
} >"$settings"
for name in "Report 24-01-01 1000.rtf" "Report 24-01-02 1000.rtf" "Report 24-01-03 1000.rtf" \
  "Plan 24-02-01 0900.docx" "Plan 24-02-02 0900.docx" "Plan 24-02-03 0900.docx" "my notes.txt"; do
  printf 'x' >"$backup/$name"
done
printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs22 Hello\\par}' >"$work/source.rtf"
setxkbmap us
start_window_manager
open_copy "$work/source.rtf" backups.rtf

# A message box came up since `asked` was counted.
asked_more() { [ "$(count "message:")" -gt "$asked" ]; }

# ---- Backup Files at maximum 2 ----
keys ctrl+alt+b
shown="$(dialog "Backup Files")"
if [ -n "$shown" ]; then
  shot backup-files-opened
  # The maximum box: "3" becomes "2", which asks before removing.
  asked=$(count "message:")
  keys alt+n Up
  wait_until asked_more || fail "no question before removing copies"
  shot backup-files-remove-question
  keys Return
  sleep 1
  shot backup-files-at-2
  keys Return
  sleep 1
  xdotool search --onlyvisible --name '^Backup Files$' >/dev/null && fail "OK left Backup Files open"
  left="$(cd "$backup" && ls | sort | tr '\n' '|')"
  expected="Plan 24-02-02 0900.docx|Plan 24-02-03 0900.docx|Report 24-01-02 1000.rtf|Report 24-01-03 1000.rtf|my notes.txt|"
  [ "$left" = "$expected" ] || fail "the backup folder holds: $left"
else
  fail "Ctrl+Alt+B did not open Backup Files"
fi

# ---- Factory Settings: one test copy ----
test_copies() { pgrep -u "$(id -u)" -f -- "$program -dls -dss" | tr '\n' ' '; }
launch() {
  eval "$(xdotool getwindowgeometry --shell "$shown")"
  # The launch button's middle, on a dialog of 473 x 279 at the design size.
  xdotool mousemove --window "$shown" $((374 * WIDTH / 473)) $((66 * HEIGHT / 279)) click 1
}
keys ctrl+alt+f
shown="$(dialog "Factory Settings")"
if [ -n "$shown" ]; then
  shot factory-settings
  launch
  for _ in $(seq 1 600); do [ -n "$(test_copies)" ] && break; sleep 0.05; done
  copy="$(test_copies)"
  [ -n "$copy" ] || fail "the launch button started no test copy"
  for pid in $copy; do pids+=("$pid"); done
  sleep 4  # the copy listens for other instances once its window shows
  xdotool windowactivate --sync "$shown" 2>/dev/null
  launch
  sleep 3
  shot factory-settings-launched-twice
  [ "$(test_copies)" = "$copy" ] || fail "a second press started another copy: $(test_copies)"
  for pid in $copy; do kill -TERM "$pid"; done
  for _ in $(seq 1 200); do [ -z "$(test_copies)" ] && break; sleep 0.05; done

  # ---- Switch to factory settings ----
  xdotool windowactivate --sync "$shown" 2>/dev/null
  eval "$(xdotool getwindowgeometry --shell "$shown")"
  asked=$(count "message:")
  xdotool mousemove --window "$shown" $((374 * WIDTH / 473)) $((182 * HEIGHT / 279)) click 1
  wait_until asked_more || fail "Switch asked nothing"
  shot factory-settings-switch-question
  keys Return
  for _ in $(seq 1 600); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$program_pid" 2>/dev/null && fail "Switch did not close the program"
  restarted=""
  for _ in $(seq 1 600); do
    restarted="$(pgrep -u "$(id -u)" -f -- "$program -dls -sfn" | head -1)"
    [ -n "$restarted" ] && break
    sleep 0.05
  done
  if [ -n "$restarted" ]; then
    pids+=("$restarted")
    visible_window '^Quilmere Word Processor' "$restarted" >/dev/null || fail "the restart shows no window"
    sleep 2
    shot factory-settings-restarted
    kill -TERM "$restarted"
    for _ in $(seq 1 400); do kill -0 "$restarted" 2>/dev/null || break; sleep 0.05; done
    grep -q "HotKeyOverridesEx=7B\|BackupFolder" "$settings" &&
      { cat "$settings"; fail "the settings file still holds the user's settings"; }
    grep -q "^\[LoadSave\]" "$settings" || fail "no factory settings were written"
  else
    fail "the program did not restart on factory settings"
  fi
else
  fail "Ctrl+Alt+F did not open Factory Settings"
fi

if [ "$failures" -eq 0 ]; then
  echo "all backup and factory settings checks passed"
else
  cat "$work/log"
  exit 1
fi
