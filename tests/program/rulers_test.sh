#!/bin/bash
# The rulers in the real program under Xvfb with a window manager, on a copy
# of a long RTF, both rulers switched on from the View menu: the first-line indent marker dragged 1 cm to the right
# moves the first line of the caret's paragraph, Ctrl+Z puts it back, and a
# click on the ruler's empty tab area sets a tab stop. The ruler's log line
# places its markers on the screen; the screenshots are left to be looked at.
# Usage: rulers_test.sh <program> <rtf> [folder for the screenshots]
set -u
xvfb_tools="xdotool import convert compare"
. "$(dirname "$0")/desktop_session.sh"

QT_LOGGING_RULES="quilmere.shell.debug=true;quilmere.window.debug=true" open_copy "$source" long.rtf

ruler_reports() { grep -cF "ruler: " "$work/log"; }
# ruler <field>: from the log's last report of the horizontal ruler.
ruler() {
  grep -F "ruler: " "$work/log" | tail -1 |
    sed -n "s/.*ruler: text \([0-9-]*\)-\([0-9-]*\) at \([0-9-]*\); first line \([0-9-]*\) at \([0-9-]*\),\([0-9-]*\); left \([0-9-]*\); cm \([0-9]*\) px; tabs \([0-9]*\)/$1/p"
}
# after <xdotool arguments...>: sends the input and waits for the ruler's
# next report.
after() {
  after_report ruler_reports "$@"
  sleep 0.2
}
# text_area <name>: a screenshot of the text below the ruler, for comparing.
text_area() {
  import -window root "$work/screen.png"
  convert "$work/screen.png" -crop "$(( $(ruler '\2') - $(ruler '\1') + 200 ))x160+$(( $(ruler '\1') - 100 ))+$(( $(ruler '\3') + 40 ))" +repage "$work/$1.png"
}
differing() { compare -metric AE -fuzz 10% "$work/$1.png" "$work/$2.png" null: 2>&1 | sed 's/[^0-9].*//'; }

# A new home starts without rulers: View, Horizontal Ruler and View,
# Vertical Ruler, by their letters.
menus() { grep -cF "menu View shown" "$work/log"; }
for letter in r v; do
  before="$(menus)"
  xdotool key alt+v
  for _ in $(seq 1 100); do [ "$(menus)" -gt "$before" ] && break; sleep 0.05; done
  sleep 0.5
  xdotool key "$letter"
  sleep 1
done
for _ in $(seq 1 100); do [ "$(ruler_reports)" -gt 0 ] && break; sleep 0.1; done
[ -n "$(ruler '\1')" ] || { cat "$work/log"; echo "FAIL: no report of the ruler"; exit 1; }
echo "ruler: $(grep -F 'ruler: ' "$work/log" | tail -1 | sed 's/.*ruler: //')"
shot rulers-start
xdotool mousemove 5 5
sleep 0.6
text_area before
indent="$(ruler '\4')"
cm="$(ruler '\8')"
x="$(ruler '\5')"
y="$(ruler '\6')"

# The first-line marker dragged 1 cm to the right.
after mousemove "$x" "$y" mousedown 1 mousemove $((x + cm / 2)) "$y" sleep 0.2 \
  mousemove $((x + cm)) "$y" sleep 0.2 mouseup 1
moved=$(( $(ruler '\4') - indent ))
echo "first-line indent $indent -> $(ruler '\4') twips"
[ "$moved" -ge 540 ] && [ "$moved" -le 600 ] || fail "the marker dragged 1 cm changed the first line by $moved twips"
xdotool mousemove 5 5
sleep 0.6
shot rulers-first-line-dragged
text_area dragged
changed="$(differing before dragged)"
[ "${changed:-0}" -gt 300 ] || fail "the first line did not move on the screen ($changed pixels differ)"

after key ctrl+z
[ "$(ruler '\4')" = "$indent" ] || fail "Ctrl+Z left the first-line indent at $(ruler '\4'), not $indent"
xdotool mousemove 5 5
sleep 0.6
text_area undone
back="$(differing before undone)"
[ "${back:-99999}" -lt 200 ] || fail "after Ctrl+Z the text differs from before in $back pixels"
shot rulers-undone

# A click on the empty tab area, a third into the text zone, sets a stop.
tabs="$(ruler '\9')"
tab_x=$(( $(ruler '\1') + ($(ruler '\2') - $(ruler '\1')) / 3 ))
after mousemove "$tab_x" $(( $(ruler '\3') + 10 )) click 1
[ "$(ruler '\9')" = $((tabs + 1)) ] || fail "a click on the ruler left $(ruler '\9') tab stops, not $((tabs + 1))"
xdotool mousemove 5 5
sleep 0.5
shot rulers-tab-set

kill -KILL "$program_pid"
if [ "$failures" -eq 0 ]; then
  echo "all ruler checks passed"
else
  grep -F "ruler: " "$work/log" | tail -5
  exit 1
fi
