#!/bin/bash
# The Options dialog in the real program under Xvfb with a window manager,
# in a fresh home: centimetres chosen and "Group undo" switched off, then
# OK; the settings file written at the end differs from a run without the
# dialog by those two values alone. "Save to File..." writes the settings
# to a file of the user's choice; "Load from File..." over a settings file
# that cannot be replaced says so and restarts nothing. A size of 125 %
# restarts the program, which then draws its windows larger.
# Usage: options_dialog_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap python3"
. "$(dirname "$0")/xvfb_session.sh"

# Tools > Options (640) on Ctrl+Alt+K, the colour mode's Customize (8143)
# on Ctrl+Alt+L, the spelling menu's More Options (831) on Ctrl+Alt+M.
hot_key_overrides 8002000001000000064B0000 CF1F000001000000064C0000 3F03000001000000064D0000
settings="$HOME/Documents/Quilmere/Quilmere.ini"
printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24\\lang1033 Options\\par}' >"$work/source.rtf"
setxkbmap us
start_window_manager
. "$(dirname "$0")/dialog_steps.sh"

run_once() {
  open_copy "$work/source.rtf" options.rtf
}

# options: opens the dialog and leaves its id in $options.
open_options() {
  keys ctrl+alt+k
  options="$(dialog "Options")"
  [ -n "$options" ] || fail "Ctrl+Alt+K showed no Options dialog"
  sleep 0.5
}

# click_button_row <x from the left>: a click into the dialog's button row.
click_button_row() {
  eval "$(xdotool getwindowgeometry --shell "$options")"
  xdotool mousemove $((X + $1)) $((Y + HEIGHT - 18)) click 1
  sleep 0.8
}

# choose_file <x in the button row> <caption> <path>: the button's file
# dialog takes the path; false when it did not show.
choose_file() {
  click_button_row "$1"
  [ -n "$(dialog "$2")" ] || return 1
  xdotool type --delay 30 "$3"
  keys Return
  sleep 1
}

# Two runs without the dialog: what changes from run to run by itself.
run_once
end_cleanly
cp "$settings" "$work/first.ini"
run_once
end_cleanly
cp "$settings" "$work/before.ini"

# The dialog: the page list has the focus; General shows first.
run_once
open_options
if [ -n "$options" ]; then
  keys alt+m Home
  keys alt+s
  # Back to the page list, then Edit (two rows down).
  xdotool mousemove 0 0
  eval "$(xdotool getwindowgeometry --shell "$options")"
  xdotool mousemove $((X + 40)) $((Y + 30)) click 1
  keys Down Down
  keys alt+g
  shot options-edit-page
  keys Return
  sleep 0.8
  xdotool search --onlyvisible --name '^Options$' >/dev/null && fail "OK left the Options dialog open"
fi
end_cleanly
cp "$settings" "$work/after.ini"
python3 - "$work/first.ini" "$work/before.ini" "$work/after.ini" <<'EOF' || fail "the settings file changed by more or less than the two choices"
import configparser, sys
def read(path):
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.optionxform = str
    parser.read(path, encoding="utf-8")
    return {(s, k): v for s in parser.sections() for k, v in parser[s].items()}
first, before, after = (read(p) for p in sys.argv[1:])
def changed(a, b):
    return {key for key in a.keys() | b.keys() if a.get(key) != b.get(key)}
by_itself = changed(first, before)
changes = changed(before, after) - by_itself
expected = {("General", "Measurements"), ("Edit", "Flags")}
if changes != expected:
    print("changed:", sorted(changes), "by itself:", sorted(by_itself))
    sys.exit(1)
if after[("General", "Measurements")] != "0":
    print("Measurements", after[("General", "Measurements")]); sys.exit(1)
if (int(before[("Edit", "Flags")]) ^ int(after[("Edit", "Flags")])) != 2:
    print("Edit flags", before[("Edit", "Flags")], after[("Edit", "Flags")]); sys.exit(1)
EOF

# The colour mode's Customize opens the Colors page, More Options the
# Spellcheck page (screenshots to look at).
run_once
for command in "l colors" "m spellcheck"; do
  set -- $command
  keys ctrl+alt+$1
  if [ -n "$(dialog "Options")" ]; then
    sleep 0.5
    shot "options-$2-page"
    keys Escape
    sleep 0.5
  else
    fail "Ctrl+Alt+${1^^} showed no Options dialog"
  fi
done

# Save to File: the settings reach the file named in the save dialog.
open_options
if [ -n "$options" ]; then
  if ! choose_file 40 "Save Settings to File..." "$work/saved.ini"; then
    fail "Save to File showed no save dialog"
  else
    [ -s "$work/saved.ini" ] || fail "Save to File wrote no file"
    grep -q "^Measurements=0" "$work/saved.ini" || fail "the saved file lacks the centimetres"
  fi
  # Load from File over a settings file that cannot be replaced (a folder
  # in its place refuses even a user whom permissions do not stop).
  rm -f "$settings"
  mkdir "$settings"
  if ! choose_file 170 "Load Settings from File..." "$work/saved.ini"; then
    fail "Load from File showed no open dialog"
  else
    shot options-load-question
    keys Return  # Yes
    sleep 1
    shot options-load-refused
    grep -qF 'message: Error writing file' "$work/log" || fail "the refused copy was not reported"
    keys Return
    sleep 0.5
    xdotool search --onlyvisible --name '^Options$' >/dev/null ||
      fail "the refused load closed the Options dialog"
    keys Escape
  fi
  rmdir "$settings"
fi
sleep 0.5
kill -0 "$program_pid" 2>/dev/null || fail "the refused load ended the program"
end_cleanly
grep -q "^Measurements=0" "$settings" || fail "the settings of this run were lost"

# 125 %: the restart is asked for, and the program that starts again draws
# its windows a quarter larger.
run_once
open_options
if [ -n "$options" ]; then
  eval "$(xdotool getwindowgeometry --shell "$options")"
  width_before=$WIDTH
  # The page list's last row, Accessibility; then the size list, five down.
  xdotool mousemove $((X + 40)) $((Y + 30 + 7 * 43)) click 1
  sleep 0.5
  keys alt+t Down Down Down Down Down
  shot options-zoom-chosen
  keys Return
  sleep 1
  grep -qF "message: Quilmere needs to be restarted" "$work/log" || fail "125 % asked for no restart"
  keys Return
  for _ in $(seq 1 200); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$program_pid" 2>/dev/null && fail "the program did not end for the restart"
  window="$(visible_window '^Quilmere Word Processor( - \[.*\])?$')" || fail "the program did not start again"
  if [ -n "$window" ]; then
    program_pid="$(xdotool getwindowpid "$window")"
    pids+=("$program_pid")
    sleep 2
    xdotool windowfocus --sync "$window" 2>/dev/null
    sleep 0.3
    open_options
    if [ -n "$options" ]; then
      eval "$(xdotool getwindowgeometry --shell "$options")"
      shot options-zoom-restarted
      [ $((WIDTH * 100)) -ge $((width_before * 120)) ] ||
        fail "after the restart the dialog is $WIDTH wide, before $width_before"
      keys Escape
    fi
    # Not a child of this shell: its end is watched, not waited for.
    kill -TERM "$program_pid"
    for _ in $(seq 1 200); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$program_pid" 2>/dev/null && fail "the restarted program did not end"
  fi
fi

if [ "$failures" -eq 0 ]; then
  echo "all Options dialog checks passed"
else
  cat "$work/log"
  exit 1
fi
