#!/bin/bash
# The real program under Xvfb with a window manager, on a long corpus DOCX
# whose pages are laid out in the background: Ctrl+End shows the last page
# with the caret in the last line, Page Down walks the first pages in order,
# the wheel scrolls past page 2, the scroll bar dragged to its bottom shows
# the last page, and text typed at the end is saved there. Then a template
# whose layout once stalled opens without a message. The window's log says
# what it shows after each move; the screenshots are left to be looked at.
# Usage: doc_window_pages_test.sh <program> <xqvconv> <corpus folder> [folder for screenshots]
set -u
program="$1"
convert="$2"
corpus="$3"
shots="${4:-}"
long="$corpus/docx/bug65649.docx"
template="$corpus/docx/ChronologicalResume.dotx"
[ -f "$long" ] && [ -f "$template" ] || { echo "skipped: no $long (QUILMERE_SHARED_DIR)"; exit 77; }
xvfb_tools="xdotool"
. "$(dirname "$0")/xvfb_session.sh"
start_window_manager

first_page() { last_view | sed -n 's/^pages \([0-9]*\)-.*/\1/p'; }
last_page() { last_view | sed -n 's/^pages [0-9]*-\([0-9]*\) .*/\1/p'; }
page_count() { last_view | sed -n 's/^pages [0-9]*-[0-9]* of \([0-9+]*\),.*/\1/p'; }

open_copy "$long" long.docx

# Ctrl+End lays out every page and stands on the last one's last line.
press key ctrl+End
shot pages-ctrl-end
pages="$(page_count)"
case "$pages" in
  *+ | "") fail "after Ctrl+End the pages are not all laid out: $(last_view)" ;;
esac
[ "${pages%+}" -ge 100 ] 2>/dev/null || fail "the document has $pages pages, not its 180 or so"
case "$(last_view)" in
  *"caret on page $pages in the last line;"*) ;;
  *) fail "Ctrl+End: $(last_view)" ;;
esac

# Page Down from page 1: each press shows the same page's rest or the next.
press key ctrl+Home
walked="$(first_page)"
previous="$walked"
for _ in $(seq 1 8); do
  press key Next
  page="$(first_page)"
  if [ -z "$page" ] || [ "$page" -lt "$previous" ] || [ "$page" -gt $((previous + 1)) ]; then
    fail "Page Down went from page $previous to ${page:-nothing}: $(last_view)"
    break
  fi
  [ "$page" != "$previous" ] && walked="$walked $page"
  previous="$page"
  [ "$page" -ge 4 ] && break
done
shot pages-page-down
[ "$walked" = "1 2 3 4" ] || fail "Page Down walked pages '$walked', not '1 2 3 4'"

# The wheel scrolls on past page 2.
press key ctrl+Home
press click --repeat 50 --delay 20 5
shot pages-wheel
[ "$(first_page)" -ge 3 ] 2>/dev/null || fail "the wheel stopped at: $(last_view)"

# The scroll bar's thumb dragged to the bottom of the bar shows the last page.
# The window's log places the thumb on the screen.
press key ctrl+Home
eval "$(xdotool getwindowgeometry --shell "$window")"
thumb="$(grep -F "scroll bar: " "$work/log" | tail -1 | sed -n 's/.*; thumb \([0-9]*\),\([0-9]*\)-\([0-9]*\);.*/\1 \2 \3/p')"
read -r bar_x thumb_top thumb_bottom <<<"${thumb:-0 0 0}"
grip=$(( (thumb_top + thumb_bottom) / 2 ))
press mousemove "$bar_x" "$grip" mousedown 1 \
  mousemove "$bar_x" $((grip + HEIGHT / 2)) sleep 0.2 \
  mousemove "$bar_x" $((Y + HEIGHT + 20)) sleep 0.3 mouseup 1
shot pages-scroll-bar
[ "$(last_page)" = "$pages" ] || fail "the scroll bar's bottom shows: $(last_view)"

# Typed at the end after Ctrl+End, saved on the question at the program's
# end, and found at the end of the saved file.
press key ctrl+End
xdotool type --delay 30 " Typed on the last page"
sleep 0.5
shot pages-typed-at-end
end_saving
"$convert" "$document" "$work/long.txt" >/dev/null 2>&1 || fail "the saved file does not open"
ending="$(tr '\r\n' '  ' <"$work/long.txt" | sed 's/ *$//' | tail -c 60)"
case "$ending" in
  *"Typed on the last page") ;;
  *) fail "the saved text ends: $(printf '%q' "$ending")" ;;
esac

# The template opens and is laid out without a message.
mv "$work/log" "$work/long.log"
open_copy "$template" ChronologicalResume.dotx
sleep 1
shot pages-template
grep "message:" "$work/log" && fail "the template opened with a message"
kill -KILL "$program_pid"

if [ "$failures" -eq 0 ]; then
  echo "all document-window page checks passed"
else
  cat "$work/long.log" "$work/log" 2>/dev/null
  exit 1
fi
