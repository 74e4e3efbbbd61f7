#!/bin/bash
# The real program under Xvfb with a window manager, on a three-page
# document: Ctrl tapped three times opens the fast navigation window, 3
# marks the caret's place on page 1 and closes it, Ctrl+End takes the caret
# to the last page, Ctrl+3 brings it back to the mark and F5 (Recent
# Locations) back to the last page. The window's log says where the caret
# is after each key; the screenshots are left to be looked at.
# Usage: fast_navigation_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool"
. "$(dirname "$0")/xvfb_session.sh"
start_window_manager

{
  printf '%s\n' '{\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24'
  for i in $(seq 1 120); do printf 'Paragraph %d of the text that fills three pages.\\par\n' "$i"; done
  printf '}\n'
} >"$work/source.rtf"

caret_page() { last_view | sed -n 's/.*caret on page \([0-9]*\).*/\1/p'; }

open_copy "$work/source.rtf" pages.rtf
press key ctrl+Home
press key Down Down End
[ "$(caret_page)" = 1 ] || fail "the caret is not on page 1: $(last_view)"

# Three quick taps of Ctrl; the modal window takes the keys from here.
xdotool key --delay 80 ctrl ctrl ctrl
sleep 1
shot fast-navigation-window
xdotool key 3
sleep 0.5

# A place edited on the way (page 2) is not where F5 returns to below.
press key Next Next
middle_page="$(caret_page)"
press key ctrl+End
last_page="$(caret_page)"
[ "${last_page:-1}" -ge 3 ] || fail "Ctrl+End did not reach page 3: $(last_view)"
shot fast-navigation-at-end

press key ctrl+3
shot fast-navigation-returned
[ "$(caret_page)" = 1 ] || fail "Ctrl+3 left the caret on page $(caret_page): $(last_view)"
case "$(last_view)" in
  "pages 1-"*) ;;
  *) fail "the view did not follow the caret back: $(last_view)" ;;
esac

# F5 (Recent Locations) goes back to where Ctrl+3 left, the last page, not
# to the next place remembered after the mark (page $middle_page).
press key F5
shot fast-navigation-back
[ "$(caret_page)" = "$last_page" ] || fail "F5 left the caret on page $(caret_page), not $last_page: $(last_view)"

if [ "$failures" -eq 0 ]; then
  echo "all fast navigation checks passed"
else
  cat "$work/log"
  exit 1
fi
