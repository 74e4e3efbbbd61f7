#!/bin/bash
# The status bar in the real program under Xvfb with a window manager, on a
# copy of a long RTF: once pagination is done it shows page 1 of the page
# count of our own PDF of the document (pdfinfo), and a word typed at the end
# makes its word count one higher. The window's log tells what the panels
# show; the screenshots are left to be looked at.
# Usage: status_bar_test.sh <program> <xqvconv> <rtf> [folder for the screenshots]
set -u
program="$1"
convert_program="$2"
source="$3"
shots="${4:-}"
[ -f "$source" ] || { echo "skipped: no $source (QUILMERE_SHARED_DIR)"; exit 77; }
xvfb_tools="xdotool pdfinfo"
. "$(dirname "$0")/xvfb_session.sh"
start_window_manager

"$convert_program" "$source" "$work/long.pdf" >/dev/null 2>&1 || { echo "FAIL: no PDF of $source"; exit 1; }
pdf_pages="$(pdfinfo "$work/long.pdf" | sed -n 's/^Pages: *//p')"
[ -n "$pdf_pages" ] || { echo "FAIL: pdfinfo gives no page count"; exit 1; }
echo "our PDF has $pdf_pages pages"

# The default panels and the word count (panel 9).
settings="$home/Documents/Quilmere/Quilmere.ini"
mkdir -p "$(dirname "$settings")"
printf '[View]\nSBarPanels3=%s\n' $((0x1FC075 | 1 << 9 | 1 << 20)) >"$settings"

open_copy "$source" long.rtf

status() { grep -F "status bar: " "$work/log" | tail -1 | sed 's/.*status bar: //'; }
# wait_status <fixed text>: waits up to a minute for the panels to show it.
wait_status() {
  for _ in $(seq 1 600); do
    status | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  return 1
}
words() { status | sed -n 's/.*Words: \([0-9 ]*\).*/\1/p' | tr -d ' '; }
echo "the window shows; the panels: $(status)"

wait_status "Page 1/$pdf_pages " || fail "the status bar shows \"$(status)\", not page 1 of $pdf_pages"
wait_status "Words: " || fail "no word count in \"$(status)\""
before="$(words)"
[ "${before:-0}" -gt 1000 ] || fail "the long document counts ${before:-no} words"
shot status-bar-long

press key ctrl+End
xdotool type --delay 40 " appended"
wait_status "Words: $(echo $((before + 1)) | sed ':a;s/\B[0-9]\{3\}\>/ &/;ta')" ||
  fail "after a typed word the status bar shows \"$(status)\", not $((before + 1)) words"
shot status-bar-typed

echo "pages $pdf_pages; words $before, then $(words); last: $(status)"
if [ "$failures" -eq 0 ]; then echo "all status bar checks passed"; else exit 1; fi
