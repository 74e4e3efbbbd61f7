#!/bin/bash
# The real program under Xvfb with a window manager and a copy of a corpus
# RTF open: Alt+Shift+D inserts the current date at the start of the text
# and Ctrl+S saves it; the saved file, read back as text, must begin with
# today's date in the form the program's date formats give (month, day and
# year in some order, the month as a number or a name). Then Insert Picture,
# given Ctrl+Alt+P by the settings file, runs the Open Picture dialog; the
# picture chosen in it must be in the RTF saved next. The pictures are left
# to be looked at.
# Usage: insert_keys_test.sh <program> <xqvconv> <rtf> <png> [folder for the screenshots]
set -u
program="$1"
convert="$2"
source="$3"
picture="$4"
shots="${5:-}"
for input in "$source" "$picture"; do
  [ -f "$input" ] || { echo "skipped: no $input (QUILMERE_SHARED_DIR)"; exit 77; }
done
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"
start_window_manager
setxkbmap us
# Insert Picture has no built-in key: the user's override gives it
# Ctrl+Alt+P (records of command, key count and keys, 32-bit little-endian,
# in hex).
settings="$HOME/Documents/Quilmere/Quilmere.ini"
mkdir -p "$(dirname "$settings")"
printf '[General]\nHotKeyOverridesEx=100E00000100000006500000\n' >"$settings"
open_copy "$source" dates.rtf
"$convert" "$document" "$work/original.txt" >/dev/null 2>&1 || fail "the copy does not open"
original_first="$(head -1 "$work/original.txt")"

# Read once before and once after the keys: a date inserted just before
# midnight still matches one of them.
before="$(date +%F)"
xdotool key --delay 100 ctrl+Home alt+shift+d
sleep 0.5
after="$(date +%F)"
shot insert-keys-date
save_by_keys || fail "Ctrl+S did not save $document"
"$convert" "$document" "$work/saved.txt" >/dev/null 2>&1 || fail "the saved file does not open"
first="$(head -1 "$work/saved.txt")"
inserted="${first%"$original_first"}"
inserted="${inserted%" "}"  # the space put between the date and the word after it
[ "$inserted" != "$first" ] || fail "the first line lost its text: \"$first\""

# today_forms <YYYY-MM-DD>: the renderings a date format may give, one a line.
today_forms() {
  local day month year name short
  year="$(date -d "$1" +%Y)"
  month="$(date -d "$1" +%-m)"
  day="$(date -d "$1" +%-d)"
  name="$(LC_ALL=C date -d "$1" +%B)"
  short="$(LC_ALL=C date -d "$1" +%b)"
  printf '%s\n' "$1" \
    "$month/$day/$year" "$(date -d "$1" +%m/%d/%Y)" "$month/$day/${year:2}" \
    "$day/$month/$year" "$(date -d "$1" +%d/%m/%Y)" "$day.$month.$year" "$(date -d "$1" +%d.%m.%Y)" \
    "$name $day, $year" "$short $day, $year" "$day $name $year" "$day $short $year"
}
matched=""
for day in "$before" "$after"; do
  while read -r form; do
    # The date may come with the weekday before it; the text ends with it.
    case "$inserted" in *"$form") matched="$form" ;; esac
  done < <(today_forms "$day")
done
[ -n "$matched" ] || fail "Alt+Shift+D: the inserted text \"$inserted\" is not today's date ($after)"

# ---- A picture through the Open Picture dialog ----
cp "$picture" "$work/chosen.png"
pictures_before="$(grep -o '\\pict' "$document" | wc -l)"
xdotool key --delay 100 ctrl+End ctrl+alt+p
if dialog="$(visible_window '^Open Picture$' "$program_pid")"; then
  sleep 0.5
  xdotool windowfocus --sync "$dialog" 2>/dev/null
  xdotool type --delay 30 "$work/chosen.png"
  sleep 0.3
  shot insert-keys-picture-dialog
  xdotool key Return
  sleep 1
  shot insert-keys-picture
  save_by_keys || fail "Ctrl+S did not save the picture"
  pictures_after="$(grep -o '\\pict' "$document" | wc -l)"
  [ "$pictures_after" -gt "$pictures_before" ] ||
    fail "Insert Picture: the saved RTF has no more pictures than before ($pictures_before)"
else
  fail "Ctrl+Alt+P given to Insert Picture: no Open Picture dialog"
fi

if [ "$failures" -eq 0 ]; then
  echo "inserted \"$inserted\""
  echo "all insert-key checks passed"
else
  cat "$work/log"
  exit 1
fi
