#!/bin/bash
# The Sounds dialog in the real program under Xvfb with a window manager and
# a private sound server whose null sink is recorded. The keystroke has a
# sox-made WAV of its own: typing sounds; in Tools > Sound Settings, Play of
# the keystroke is louder at volume 10 than at 3; after "Di&sable All" and
# OK, typing records silence. Screenshots are left to be looked at.
# Usage: sounds_dialog_test.sh <program> <xqvconv> <folder for the screenshots> <Standard.qsn>
set -u
program="$1"
convert="$2"
shots="${3:-}"
scheme="$4"
xvfb_tools="xdotool setxkbmap pulseaudio parec sox python3"
. "$(dirname "$0")/xvfb_session.sh"

start_sound_server

beep="$work/beep.wav"
sox -n -r 44100 -c 1 -b 16 "$beep" synth 0.3 sine 440 vol 0.8 || fail "sox made no WAV"
data="$HOME/Documents/Quilmere"
mkdir -p "$data"
# The standard scheme is there, so the dialog does not offer to fetch it.
cp "$scheme" "$data/Standard.qsn"
printf '[Sounds\\General Settings]\nSoundScheme=Standard.qsn\nVolume=10\n[Sounds\\Overrides]\n0=12000\nWav0=%s\n' \
  "$beep" >"$data/Quilmere.ini"

start_on_empty_document sounds.rtf

# record <name> <command...>: records the sink while the command runs and
# a moment after it, into <name>.raw (8000 samples a second).
record() {
  local name="$1" recorder
  shift
  parec --device=rec.monitor --raw --format=s16le --rate=8000 --channels=1 --latency-msec=20 \
    >"$work/$name.raw" 2>/dev/null &
  recorder=$!
  pids+=("$recorder")
  sleep 0.8
  "$@"
  sleep 1.5
  kill -TERM "$recorder"
  wait "$recorder" 2>/dev/null
}
# peak <name>: the loudest sample of the recording.
peak() {
  python3 -c '
import struct, sys
raw = open(sys.argv[1], "rb").read()
n = len(raw) // 2
print(max((abs(s) for s in struct.unpack("<%dh" % n, raw[:2 * n])), default=0))' "$work/$1.raw"
}

record typing-before xdotool type --delay 150 "ab"
typing_before="$(peak typing-before)"
[ "$typing_before" -gt 1000 ] || fail "typing made no sound at first (peak $typing_before)"

open_menu alt+t
tools="$(last_line "menu Tools shown")"
place="$(item_place "$tools" 'Sound Settin&?gs\.\.\.')"
[ -n "$place" ] || { fail "the Tools menu has no Sound Settings item: $tools"; exit 1; }
# shellcheck disable=SC2086
xdotool mousemove $place click 1
dialog="$(visible_window '^Sounds$' "$program_pid")" || { cat "$work/log"; fail "no Sounds dialog"; exit 1; }
sleep 1
shot sounds-dialog-open
# place <what>: the screen point the dialog reports for the control.
place() { last_line "sounds dialog:" | grep -oP "$1 at \K[0-9]+,[0-9]+" | tr ',' ' '; }
volume_bar="$(place "volume bar")"
ok_button="$(place "OK")"
[ -n "$volume_bar" ] && [ -n "$ok_button" ] || fail "the dialog reported no places"

# A click gives the volume bar the focus; each volume is left to its
# preview before Play is recorded.
# shellcheck disable=SC2086
xdotool mousemove $volume_bar click 1
xdotool key --delay 150 End
sleep 1
shot sounds-dialog-volume-10
record play-at-10 xdotool key alt+p
# shellcheck disable=SC2086
xdotool mousemove $volume_bar click 1
xdotool key --delay 150 Home Right Right
sleep 1
shot sounds-dialog-volume-3
record play-at-3 xdotool key alt+p
loud="$(peak play-at-10)"
soft="$(peak play-at-3)"
echo "Play peaks: volume 10 $loud, volume 3 $soft; typing before $typing_before"
[ "$soft" -gt 300 ] || fail "Play at volume 3 was not heard (peak $soft)"
[ "$loud" -gt $((soft * 3 / 2)) ] || fail "volume 10 ($loud) is not louder than 3 ($soft)"

xdotool key alt+s
sleep 0.5
shot sounds-dialog-disabled
# shellcheck disable=SC2086
xdotool mousemove $ok_button click 1
sleep 1
xdotool search --onlyvisible --name '^Sounds$' >/dev/null 2>&1 && fail "OK left the Sounds dialog open"
xdotool windowfocus --sync "$window" 2>/dev/null
sleep 0.3
record typing-after xdotool type --delay 150 "cd"
typing_after="$(peak typing-after)"
echo "typing after Disable All: peak $typing_after"
[ "$typing_after" -le 300 ] || fail "typing still sounds after Disable All (peak $typing_after)"
shot sounds-typed-silently
save_by_keys || fail "Ctrl+S did not save"
[ "$(saved_text)" = "abcd" ] || fail "the typed text is: $(saved_text)"

if [ "$failures" -eq 0 ]; then
  echo "all sounds dialog checks passed"
else
  cat "$work/log"
  exit 1
fi
