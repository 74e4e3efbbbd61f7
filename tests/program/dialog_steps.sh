# Steps of the dialog checks under Xvfb, sourced after xvfb_session.sh:
# keys with a pause, waiting for a dialog, and reading the saved RTF.

keys() {
  xdotool key --delay 100 "$@"
  sleep 0.3
}
# dialog <caption>: the id of the dialog once it shows.
dialog() {
  timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -1
}
# name_file <path> <caption>: the path typed into the file dialog in front,
# confirmed; then the id of the dialog of the caption that follows it, in
# front, in $shown (empty when none showed).
name_file() {
  xdotool key --delay 50 ctrl+a
  xdotool type --delay 10 "$1"
  xdotool key Return
  shown="$(dialog "$2")"
  [ -n "$shown" ] && xdotool windowactivate --sync "$shown" 2>/dev/null
  sleep 0.5
}
# shown <caption>: waits for the dialog and brings it to the front; false
# when it did not show.
shown() {
  local id
  id="$(dialog "$1")"
  [ -n "$id" ] || return 1
  xdotool windowactivate --sync "$id" 2>/dev/null
  sleep 0.3
}
body() { tr -d '\r\n' <"$document"; }
save() { save_by_keys || fail "$1: Ctrl+S did not save"; }
expect_rtf() { body | grep -qP "$1" || fail "$2: the saved RTF has no match for $1"; }

# Checks the document against the start: Ctrl+S, which saves nothing when
# the undo brought back the saved state, and the file compared.
expect_start() {
  xdotool key ctrl+s
  sleep 1.5
  cmp -s "$document" "$work/start.rtf" || fail "$1: Ctrl+Z did not give the start back"
}

# twice <what> <action> <check...>: the action, Ctrl+Z and the start; then
# Ctrl+Y (with redo=again the action once more), saved, and the check.
redo=ctrl+y
twice() {
  local what="$1" action="$2"
  shift 2
  cp "$document" "$work/start.rtf"
  "$action"
  keys ctrl+z
  expect_start "$what"
  if [ "$redo" = again ]; then "$action"; else keys "$redo"; fi
  save "$what"
  "$@"
}

# opens <keys> <caption>: the keys open the dialog of the caption, whose
# id is then in $shown.
opens() {
  keys "$1"
  shown="$(dialog "$2")"
  [ -n "$shown" ] || { fail "$1 did not open $2"; return 1; }
}

# print_two_per_sheet <screenshot>: Ctrl+P, "2 pages" per sheet side, then
# OK, where the print dialog's layout places them. False when Ctrl+P shows
# no Print dialog.
print_two_per_sheet() {
  local print
  keys ctrl+p
  print="$(dialog "Print")" && [ -n "$print" ] || return 1
  xdotool windowactivate --sync "$print" 2>/dev/null
  eval "$(xdotool getwindowgeometry --shell "$print")"
  xdotool mousemove $((X + 270)) $((Y + 384)) click 1
  sleep 0.5
  keys Down Return
  shot "$1"
  xdotool mousemove $((X + 503)) $((Y + 420)) click 1
}
