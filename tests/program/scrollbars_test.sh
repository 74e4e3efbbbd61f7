#!/bin/bash
# The document window's own scroll bars in the real program under Xvfb with
# a window manager, on a copy of a long RTF: the vertical bar shows its
# arrows, thumb and browse buttons in the interface colours; its thumb
# dragged to the bottom shows the last page; a click on the track below the
# thumb moves one page; with Page as the browse object the next button goes
# to the next page; after View, Color Mode, Dark the bar takes the dark
# colours. The window's log places the bar's parts; the screenshots are left
# to be looked at.
# Usage: scrollbars_test.sh <program> <rtf> [folder for the screenshots]
set -u
xvfb_tools="xdotool import convert"
. "$(dirname "$0")/desktop_session.sh"

# The home is new: Page is the browse object, as the settings start.
QT_LOGGING_RULES="quilmere.shell.debug=true;quilmere.window.debug=true" open_copy "$source" long.rtf

first_page() { last_view | sed -n 's/^pages \([0-9]*\)-.*/\1/p'; }
last_page() { last_view | sed -n 's/^pages [0-9]*-\([0-9]*\) .*/\1/p'; }
page_count() { last_view | sed -n 's/^pages [0-9]*-[0-9]* of \([0-9+]*\),.*/\1/p'; }
# bar <field>: from the log's last report of the vertical bar.
bar() {
  last_line "scroll bar: " | sed -n "s/.*scroll bar: position \([0-9-]*\) of \([0-9-]*\), page \([0-9-]*\); thumb \([0-9-]*\),\([0-9-]*\)-\([0-9-]*\); track \([0-9-]*\)-\([0-9-]*\); next at \([0-9-]*,[0-9-]*\)/$1/p"
}
# next_button: the screen point of the next button, "x y".
next_button() { bar '\9' | tr ',' ' '; }
# pixel <x> <y>: "r g b" of the screen there.
pixel() {
  import -window root "$work/screen.png"
  convert "$work/screen.png" -crop "1x1+$1+$2" -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info:
}
brightness() { set -- $1; echo $(($1 + $2 + $3)); }

# Every page laid out, then back to the start.
press key ctrl+End
pages="$(page_count)"
case "$pages" in *+ | "") fail "after Ctrl+End the pages are not all laid out: $(last_view)" ;; esac
press key ctrl+Home
[ "$(first_page)" = 1 ] || fail "Ctrl+Home shows: $(last_view)"
[ -n "$(bar '\1')" ] || { cat "$work/log"; fail "no report of the scroll bar"; exit 1; }
[ "$(bar '\1')" = 0 ] || fail "at the start the bar stands at $(bar '\1')"
shot scrollbars-light

# The themed bar: the thumb in the bar colour, the track in the menu
# background below it, both away from the document's colours.
x="$(bar '\4')"
thumb_colour="$(pixel "$x" $(( ($(bar '\5') + $(bar '\6')) / 2 )))"
track_colour="$(pixel "$x" $(( $(bar '\8') - 3 )))"
[ "$thumb_colour" != "$track_colour" ] || fail "thumb and track have one colour: $thumb_colour"
light_track="$track_colour"
[ "$(brightness "$light_track")" -gt 500 ] || fail "the light track is dark: $light_track"
echo "light: thumb $thumb_colour, track $track_colour"

# A click on the track below the thumb moves one page.
before="$(bar '\1')"
page="$(bar '\3')"
press mousemove "$x" $(( $(bar '\6') + 20 )) click 1
[ "$(bar '\1')" = $((before + page)) ] || fail "a track click went from $before to $(bar '\1'), not by the page $page"
shot scrollbars-track-click

# The thumb dragged below the bar's end shows the last page.
press key ctrl+Home
grip=$(( ($(bar '\5') + $(bar '\6')) / 2 ))
press mousemove "$x" "$grip" mousedown 1 \
  mousemove "$x" $((grip + 100)) sleep 0.2 \
  mousemove "$x" $(( $(bar '\8') + 60 )) sleep 0.3 mouseup 1
shot scrollbars-dragged-to-end
[ "$(last_page)" = "$pages" ] || fail "the thumb at the bottom shows: $(last_view)"
[ "$(bar '\6')" -ge $(( $(bar '\8') - 1 )) ] || fail "the thumb stopped at $(bar '\6') above the track's end $(bar '\8')"

# Page is the browse object: the next button brings the next page to the
# top of the window.
press key ctrl+Home
[ "$(last_page)" = 1 ] || fail "Ctrl+Home: $(last_view)"
# shellcheck disable=SC2046
press mousemove $(next_button) click 1
[ "$(last_page)" = 2 ] || fail "the next button went to: $(last_view)"
shot scrollbars-next-page

# View, Color Mode, Dark, by their letters.
before="$(count "menu View shown")"
xdotool key alt+v
wait_for "menu View shown" "$before" || fail "Alt+V opened no View menu"
sleep 0.5
xdotool key --delay 300 c d
sleep 1.5
# The pointer away from the bar, so that nothing of it is hot.
xdotool mousemove 5 5
sleep 0.5
shot scrollbars-dark
x="$(bar '\4')"
dark_track="$(pixel "$x" $(( $(bar '\8') - 3 )))"
dark_thumb="$(pixel "$x" $(( ($(bar '\5') + $(bar '\6')) / 2 )))"
echo "dark: thumb $dark_thumb, track $dark_track"
[ "$(brightness "$dark_track")" -lt $(( $(brightness "$light_track") - 120 )) ] ||
  fail "in Dark mode the track is $dark_track, not darker than the light $light_track"
[ "$dark_thumb" != "$thumb_colour" ] || fail "in Dark mode the thumb keeps its light colour $dark_thumb"

kill -KILL "$program_pid"
if [ "$failures" -eq 0 ]; then
  echo "all scroll bar checks passed"
else
  grep -F "scroll bar: " "$work/log" | tail -5
  exit 1
fi
