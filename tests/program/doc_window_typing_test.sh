#!/bin/bash
# The real program under Xvfb in a UTF-8 locale, with a copy of a corpus RTF
# open: text typed with Backspace and Enter, a dead key of the US
# international layout, a compose sequence, Cyrillic and Greek letters. The
# program is then ended; its question to save is answered Yes, and the saved
# file is read back as text. The window's picture is left to be looked at.
# Usage: doc_window_typing_test.sh <program> <xqvconv> <rtf> [folder for the screenshot]
set -u
program="$1"
convert="$2"
source="$3"
shots="${4:-}"
for tool in Xvfb xdotool setxkbmap; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
[ -f "$source" ] || { echo "skipped: no $source (QUILMERE_SHARED_DIR)"; exit 77; }
work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "skipped: Xvfb did not start"; exit 77; }
mkdir -m 700 "$work/runtime"
home="$work/home"
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 LC_ALL=C.UTF-8
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export XDG_STATE_HOME="$home/.local/state" XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$work/runtime"
# Qt's own compose handling reads the table of the locale's language.
export QT_IM_MODULE=compose XCOMPOSEFILE=/usr/share/X11/locale/en_US.UTF-8/Compose
setxkbmap us

document="$work/typed.rtf"
cp "$source" "$document"
chmod u+w "$document"
"$program" "$document" >"$work/log" 2>&1 &
program_pid=$!
pids+=("$program_pid")
window=""
for _ in $(seq 1 200); do
  window="$(xdotool search --name '^Quilmere Word Processor$' 2>/dev/null | head -1)"
  [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || { cat "$work/log"; echo "FAIL: no main window"; exit 1; }
sleep 1
xdotool windowfocus --sync "$window" 2>/dev/null
sleep 0.3

xdotool type --delay 30 "Typed"
xdotool key --delay 30 BackSpace BackSpace Return
xdotool type --delay 30 "Ty "
setxkbmap us intl
xdotool key --delay 60 dead_acute e
setxkbmap us
xdotool key --delay 60 space Multi_key o c space
# Letters the layout lacks: xdotool maps a spare key to each in turn, so slowly.
xdotool type --delay 150 "Жук λόγος"
xdotool key --delay 30 Return
sleep 0.5
if [ -n "$shots" ]; then
  mkdir -p "$shots"
  if command -v import >/dev/null; then
    import -window root "$shots/document-window-typing.png"
    sleep 0.3
    import -window root "$shots/document-window-typing-blink.png"
  fi
fi

# The end asks to save the changed document; Yes is the usual answer.
kill -TERM "$program_pid"
for _ in $(seq 1 100); do
  grep -qF "has been modified. Save changes?" "$work/log" && break
  sleep 0.05
done
sleep 0.5
xdotool key Return
for _ in $(seq 1 200); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$program_pid" 2>/dev/null && fail "the program did not end after the answer"

"$convert" "$document" "$work/typed.txt" >/dev/null 2>&1 || fail "the saved file does not open"
first="$(head -c 200 "$work/typed.txt" 2>/dev/null | tr -d '\r')"
expected_start="$(printf 'Typ\nTy é © Жук λόγος\n')"
case "$first" in
  "$expected_start"*) ;;
  *) fail "the saved text begins: $(printf '%q' "${first:0:60}")" ;;
esac

if [ "$failures" -eq 0 ]; then
  echo "all document-window typing checks passed"
else
  cat "$work/log"
  exit 1
fi
