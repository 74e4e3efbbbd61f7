#!/bin/bash
# The real program under Xvfb, cloned both ways through its wizard. An
# installed copy (outside the home) makes a portable copy in a folder of a
# "stick"; the portable copy starts portable, carrying the settings (its
# key for the wizard works, which now offers a non-portable copy), and
# leaves the home as it was. It installs a copy into ~/.local/lib whose
# launchers pass desktop-file-validate, and "-ui" of that copy removes
# them with the program. Screenshots of each step.
# Usage: install_copy_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap desktop-file-validate"
. "$(dirname "$0")/xvfb_session.sh"
setxkbmap us
start_window_manager
export QT_LOGGING_RULES="quilmere.shell.debug=true"

# Command 660 (the wizard) on Ctrl+Alt+I.
hot_key_overrides 94020000 01000000 06490000
installed="$work/installed/Quilmere"
mkdir -p "$installed" "$work/stick"
cp "$program" "$installed/xqv"
stick="$work/stick/Quilmere"

# start <executable> <log> [arguments]: starts a copy, its pid in `pid`.
start() {
  local executable="$1" log="$2"
  shift 2
  "$executable" "$@" >"$log" 2>&1 &
  pid=$!
  pids+=("$pid")
}
# main_window: waits for the main window of `pid` and focuses it.
main_window() {
  window="$(visible_window '^Quilmere Word Processor' "$pid")" || { fail "no main window"; return 1; }
  sleep 1
  xdotool windowactivate --sync "$window" 2>/dev/null
  sleep 0.3
}
# wizard <caption>: Ctrl+Alt+I opens the wizard of that caption.
wizard() {
  xdotool key ctrl+alt+i
  shown="$(visible_window "^$1\$" "$pid")" || { fail "Ctrl+Alt+I did not open $1"; return 1; }
  sleep 0.5
  xdotool windowactivate --sync "$shown" 2>/dev/null
}
# folder_step <folder> <shot>: Next, then the folder typed over the proposal.
folder_step() {
  shot "$2-intro"
  xdotool key Return
  sleep 0.5
  xdotool key ctrl+a
  xdotool type --delay 20 "$1"
  shot "$2-folder"
  xdotool key Return
}
ended() {
  for _ in $(seq 1 200); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.05; done
  return 1
}

# ---- Installed -> portable ----
start "$installed/xqv" "$work/installed.log"
main_window
wizard "Install as Portable" && folder_step "$stick" installed-wizard
answer_box "$work/installed.log" "Quilmere will be installed to $stick." portable-confirm
answer_box "$work/installed.log" "A portable copy of your Quilmere has been successfully installed" portable-done
for file in xqv Quilmere.ini; do
  [ -f "$stick/$file" ] || fail "the portable copy has no $file"
done
kill -TERM "$pid"
ended "$pid" || fail "the installed copy did not end"

# ---- The portable copy runs portable, the home untouched ----
snapshot() { find "$HOME" -printf '%p %s %T@\n' | sort; }
snapshot >"$work/home-before"
start "$stick/xqv" "$work/portable.log"
main_window
wizard "Install as Non-Portable" || cat "$work/portable.log"
snapshot >"$work/home-after"
changed="$(comm -3 "$work/home-before" "$work/home-after")"
[ -z "$changed" ] || fail "the portable copy changed the home: $changed"

# ---- Portable -> installed, then removed by -ui ----
target="$HOME/.local/lib/Quilmere"
folder_step "$target" portable-wizard
answer_box "$work/portable.log" "Quilmere will be installed to $target." installed-confirm
answer_box "$work/portable.log" "A non-portable copy of Quilmere has been successfully installed" installed-done
kill -TERM "$pid"
ended "$pid" || fail "the portable copy did not end"

launchers=("$HOME/.local/share/applications/Quilmere Word Processor.desktop"
  "$HOME/Desktop/Quilmere Word Processor.desktop")
for launcher in "${launchers[@]}"; do
  [ -f "$launcher" ] || { fail "no launcher $launcher"; continue; }
  desktop-file-validate "$launcher" || fail "$launcher does not validate"
  grep -q "^Exec=\"\?$target/xqv" "$launcher" || fail "$launcher does not start $target/xqv"
done
[ -x "$target/xqv" ] || fail "the installed copy has no program"
grep -qF "File Copy: $target/xqv" "$target/Install.log" || fail "the log does not name the program"

start "$target/xqv" "$work/uninstall.log" -ui
answer_box "$work/uninstall.log" "Are you sure that you want to completely remove" uninstall-question
answer_box "$work/uninstall.log" "Uninstallation complete." uninstall-done
ended "$pid" || fail "the uninstaller did not end"
for gone in "$target" "${launchers[@]}"; do
  [ -e "$gone" ] && fail "$gone is still there after -ui"
done
[ -f "$HOME/Documents/Quilmere/Quilmere.ini" ] || fail "the user files went with -ui"

[ "$failures" = 0 ] || { for log in "$work"/*.log; do tail -n 20 "$log"; done; exit 1; }
echo "all install copy checks passed"
