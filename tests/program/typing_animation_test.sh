#!/bin/bash
# The typing animation in the real program under Xvfb with a window manager:
# with "Text typing animation" on in the settings file of a new home, a
# typed character first shows much larger over its place and then shrinks
# into it. The screen is grabbed again and again while the character is
# typed; the grab that differs most from the screen afterwards holds the
# largest frame. The two pictures are left to be looked at.
# Usage: typing_animation_test.sh <program> <xqvconv> [folder for the screenshots]
set -u
program="$1"
convert="$2"
shots="${3:-}"
xvfb_tools="xdotool setxkbmap import compare"
. "$(dirname "$0")/xvfb_session.sh"

settings="$HOME/Documents/Quilmere/Quilmere.ini"
mkdir -p "$(dirname "$settings")"
# Bit 13 of the general options that are off by default.
printf '[General]\nFlagsDOff=8192\n' >"$settings"
start_on_empty_document animated.rtf
# The fonts are loaded by a first character, typed and taken back.
xdotool type --delay 100 "x"
xdotool key BackSpace
sleep 2

# grab_typed_character: grabs for a second and a half, the character typed
# a moment in; leaves `most`, the pixels by which the grab most unlike the
# screen afterwards differs from it, and that grab in `largest`.
grab_typed_character() {
  local grabs="$work/grabs" grabber grab differ
  rm -rf "$grabs"
  mkdir -p "$grabs"
  (
    for i in $(seq -w 1 40); do
      import -window root "$grabs/$i.png" 2>/dev/null
    done
  ) &
  grabber=$!
  pids+=("$grabber")
  sleep 0.2
  xdotool type "W"
  wait "$grabber"
  sleep 1
  import -window root "$work/after.png"
  most=0
  largest=""
  for grab in "$grabs"/*.png; do
    differ="$(compare -metric AE -fuzz 10% "$grab" "$work/after.png" null: 2>&1 | sed 's/[^0-9].*//')"
    [ "${differ:-0}" -gt "$most" ] && { most=$differ; largest=$grab; }
  done
  echo "the grab most unlike the screen afterwards differs in $most pixels"
}

# The first frames draw the letter several times its size, over thousands
# of pixels, the last ones twice its size; the caret's blink alone changes
# a few dozen. A loaded machine may grab no frame of the animation's short
# life: the character is typed again, a few times at most.
for attempt in 1 2 3; do
  grab_typed_character
  [ "$most" -gt 400 ] && break
  [ "$attempt" -lt 3 ] && { xdotool key BackSpace; sleep 1; }
done
[ "$most" -gt 400 ] || fail "no grab showed the character larger than it is ($most pixels differ)"

# The animation changed nothing of the text.
end_saving
text="$(saved_text)"
[ "$text" = "W" ] || fail "the saved text is \"$text\", not \"W\""

if [ -n "$shots" ]; then
  mkdir -p "$shots"
  [ -n "$largest" ] && cp "$largest" "$shots/typing-animation-frame.png"
  cp "$work/after.png" "$shots/typing-animation-after.png"
fi

if [ "$failures" -eq 0 ]; then
  echo "all typing-animation checks passed"
else
  cat "$work/log"
  exit 1
fi
