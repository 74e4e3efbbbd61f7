#!/bin/bash
# The Customize Toolbars window in the real program under Xvfb with a window
# manager, in three runs, each with a home of its own:
# 1. Without the window: the program started and ended, its settings file
#    kept as the reference.
# 2. Tools, Customize Toolbars; "Custom 1" checked; a command dragged from
#    the available commands onto it; the first icon of "File" dragged off;
#    classic toolbars and back; Cancel. At exit the settings file is the
#    reference, byte for byte.
# 3. The same changes and OK: the next start shows "Custom 1" with the
#    command, and "File" without its first icon.
# Usage: customize_toolbars_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap xprop fvwm"
. "$(dirname "$0")/xvfb_session.sh"
setxkbmap us
start_window_manager
printf '%s' '{\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24 Plain words here\par}' >"$work/source.rtf"
export QT_LOGGING_RULES="quilmere.shell.debug=true;quilmere.window.debug=true"

# run_in <name>: a fresh home for the next start.
run_in() {
  home="$work/$1"
  mkdir -p "$home/Documents/Quilmere"
  export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
  export XDG_STATE_HOME="$home/.local/state" XDG_CACHE_HOME="$home/.cache"
  # A window that starts in a place of its own: a start maximised by the
  # window manager reports its places late, and the runs would differ.
  printf '[MainWnd]\nState=0\nx_1280x800=20\ny_1280x800=40\ncx_1280x800=1180\ncy_1280x800=700\n' \
    >"$home/Documents/Quilmere/Quilmere.ini"
}
settings_file() { find "$home" -name 'Quilmere.ini' | head -1; }

end_program() {
  kill -TERM "$program_pid"
  for _ in $(seq 1 200); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$program_pid" 2>/dev/null && fail "the program did not end"
}

# The latest reports: of the window, and of a band bar's items.
window_line() { last_line "customize toolbars: customised"; }
bar_line() { grep -P "tool band bar $1 :" "$work/log" | tail -1; }
# place_in <line> <item>: the screen point after "<item> at ".
place_in() { grep -oP "(?:^| )$2 at \K[0-9]+,[0-9]+" <<<"$1" | head -1 | tr ',' ' '; }
bar_commands() { bar_line "$1" | grep -oP " \K[0-9]+(?= at )" | tr '\n' ' '; }

open_window() {
  open_menu alt+t
  local tools place
  tools="$(last_line "menu Tools shown")"
  place="$(item_place "$tools" 'Customize Tool&?b&?a&?r&?s\.\.\.')"
  [ -n "$place" ] || { fail "the Tools menu has no Customize Toolbars item: $tools"; return 1; }
  # shellcheck disable=SC2086
  xdotool mousemove $place click 1
  visible_window '^Customize Toolbars$' "$program_pid" >/dev/null || { fail "no Customize Toolbars window"; return 1; }
  wait_until '[ -n "$(window_line)" ]' || fail "the window reports no places"
  sleep 0.5
}

# click_on <place>: a click, then a pause for the report that follows.
click_on() {
  # shellcheck disable=SC2086
  xdotool mousemove $1 click 1
  sleep 1
}

# The changes of runs 2 and 3; leaves `dragged` (the command put on
# "Custom 1") and `removed` (the icon taken off "File").
make_changes() {
  local before place
  click_on "$(place_in "$(window_line | grep -oP "list:.*")" "7-.*? check")"
  wait_until 'window_line | grep -qP "list:.* 7\+ "' || fail "Custom 1 is not on: $(window_line)"
  click_on "$(place_in "$(window_line | grep -oP "list:.*")" "7\+")"
  wait_until 'window_line | grep -qF "customised 7;"' || fail "Custom 1 is not customised: $(window_line)"
  wait_until '[ -n "$(bar_line 7)" ]' || fail "the band shows no Custom 1 bar"
  sleep 0.5
  shot "customize-toolbars-$1-custom-1"
  dragged="$(window_line | grep -oP "available: \K[0-9]+")"
  place="$(place_in "$(window_line | grep -oP "available:.*")" "$dragged")"
  read -r from_x from_y <<<"$place"
  read -r to_x to_y <<<"$(place_in "$(bar_line 7)" middle)"
  before="$(bar_commands 7)"
  drag_pointer "$from_x" "$from_y" "$to_x" "$to_y"
  wait_until '[[ " $(bar_commands 7)" == *" $dragged "* ]]' ||
    fail "$dragged did not land on Custom 1: $before -> $(bar_commands 7)"
  shot "customize-toolbars-$1-dropped"

  # "File" customised, its first icon dragged into the document.
  click_on "$(place_in "$(window_line | grep -oP "list:.*")" "0\+")"
  wait_until 'window_line | grep -qF "customised 0;"' || fail "File is not customised: $(window_line)"
  sleep 0.5
  removed="$(bar_commands 0 | awk '{print $1}')"
  read -r from_x from_y <<<"$(place_in "$(bar_line 0)" "$removed")"
  drag_pointer "$from_x" "$from_y" 640 420
  wait_until '[[ " $(bar_commands 0)" != *" $removed "* ]]' ||
    fail "$removed is still on File: $(bar_commands 0)"
  shot "customize-toolbars-$1-removed"

  click_on "$(place_in "$(window_line)" ClassicBtn)"
  wait_until 'window_line | grep -qP "list: 7\+ "' || fail "classic toolbars are not listed: $(window_line)"
  sleep 0.5
  shot "customize-toolbars-$1-classic"
  click_on "$(place_in "$(window_line)" BandBtn)"
  wait_until 'window_line | grep -qP "list: 0\+ "' || fail "tool bands are not back: $(window_line)"
  sleep 0.5
}

# ---- 1. The reference: a start without the window ----
run_in plain
open_copy "$work/source.rtf" plain.rtf
sleep 1
end_program
reference="$(settings_file)"
[ -n "$reference" ] || fail "the first run left no settings file"

# ---- 2. Changes, then Cancel ----
run_in cancel
open_copy "$work/source.rtf" plain.rtf
open_window && {
  shot customize-toolbars-open
  make_changes cancel
  click_on "$(place_in "$(window_line)" CancelBtn)"
  xdotool search --onlyvisible --name '^Customize Toolbars$' >/dev/null 2>&1 && fail "Cancel left the window open"
}
end_program
cmp "$reference" "$(settings_file)" >/dev/null ||
  fail "after Cancel the settings file differs: $(diff "$reference" "$(settings_file)")"

# ---- 3. Changes, then OK, and the next start ----
run_in ok
open_copy "$work/source.rtf" plain.rtf
open_window && {
  make_changes ok
  click_on "$(place_in "$(window_line)" OKBtn)"
}
end_program
grep -q "^Toolbars=." "$(settings_file)" || fail "OK stored no toolbar set"
open_copy "$work/source.rtf" again.rtf
wait_until '[ -n "$(bar_line 7)" ]' || fail "the next start shows no Custom 1"
[[ " $(bar_commands 7)" == *" $dragged "* ]] || fail "the next start's Custom 1 lacks $dragged: $(bar_commands 7)"
[[ " $(bar_commands 0)" == *" $removed "* ]] && fail "the next start's File still has $removed"
shot customize-toolbars-next-start
end_program

if [ "$failures" -eq 0 ]; then
  echo "all Customize Toolbars checks passed"
else
  tail -30 "$work/log"
  exit 1
fi
