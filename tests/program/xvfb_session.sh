# Sourced by the tests that drive the real program under Xvfb, after they
# set `shots` (the folder for screenshots, may be empty) and `xvfb_tools`
# (the programs they need besides Xvfb). Starts Xvfb in a home of its own
# and leaves `work` (removed at exit with every process in `pids`),
# `failures`, and `fail` and `shot` for the checks.
# Where scripts/install-deps installed the tools (QUILMERE_REQUIRE_TOOLS), a
# missing one fails the test instead of skipping it.
for tool in Xvfb $xvfb_tools; do
  command -v "$tool" >/dev/null && continue
  if [ -n "${QUILMERE_REQUIRE_TOOLS:-}" ]; then echo "FAILED: $tool is missing"; exit 1; fi
  echo "skipped: $tool is missing"
  exit 77
done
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
shot() {
  [ -n "$shots" ] && command -v import >/dev/null && { mkdir -p "$shots"; import -window root "$shots/$1.png"; }
}

# click_color <R G B in hex> <top>: a click a few pixels into the first
# swatch of the colour on the screen below the top (a dropped colour grid;
# the toolbars above may hold the colour too). Needs import and python3.
click_color() {
  local place
  import -window root -depth 8 "$work/screen.ppm"
  place="$(python3 - "$work/screen.ppm" "$1" "$2" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
parts = data.split(b'\n', 3)  # P6, size, maximum, pixels
width, height = map(int, parts[1].split())
pixels = parts[3]
want = bytes.fromhex(sys.argv[2])
at = pixels.find(want, int(sys.argv[3]) * width * 3)
while at >= 0 and at % 3:
    at = pixels.find(want, at + 1)
if at >= 0:
    at //= 3
    print(at % width + 4, at // width + 4)
PY
)"
  [ -n "$place" ] || return 1
  echo "colour $1 at $place" >>"$work/clicks"
  xdotool mousemove $place click 1
  sleep 0.5
}

# hot_key_overrides <entry>...: a settings file giving commands keys before
# the program starts; each entry is the command, the key count and the key
# (modifiers 6 = Ctrl+Alt, then the key's code), 32-bit little-endian hex.
hot_key_overrides() {
  local settings="$HOME/Documents/Quilmere/Quilmere.ini"
  mkdir -p "$(dirname "$settings")"
  printf '[General]\nHotKeyOverridesEx=%s\n' "$(printf '%s' "$@")" >"$settings"
}

# answer_box <log> <text> <shot> [key]: waits for the box whose text the
# program's log shows (the shell's debug line "message: ..."), takes the
# screenshot and answers it with the key (Return); `pid` is the program's.
answer_box() {
  local log="$1" text="$2" name="$3" key="${4:-Return}" box
  for _ in $(seq 1 1200); do
    grep -qF "message: $text" "$log" && break
    sleep 0.05
  done
  grep -qF "message: $text" "$log" || { fail "no box: $text"; return 1; }
  sleep 1
  box="$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tail -1)"
  [ -n "$box" ] && xdotool windowactivate --sync "$box" 2>/dev/null
  shot "$name"
  xdotool key "$key"
}

# start_sound_server: a private PulseAudio in `work` whose null sink "rec"
# can be recorded from "rec.monitor", made the program's sound server; the
# test is skipped where PulseAudio cannot run.
start_sound_server() {
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
    -L "module-native-protocol-unix socket=$work/pulse.sock" \
    -L "module-null-sink sink_name=rec rate=44100 channels=2" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 1 200); do [ -S "$work/pulse.sock" ] && break; sleep 0.05; done
  [ -S "$work/pulse.sock" ] || { echo "skipped: pulseaudio cannot run here"; exit 77; }
  export PULSE_SERVER="unix:$work/pulse.sock"
}

# -noreset: the server would otherwise reset whenever its last client
# leaves (each kill -9 of the program), and a program starting meanwhile
# cannot connect.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "skipped: Xvfb did not start"; exit 77; }
mkdir -m 700 "$work/runtime"
home="$work/home"
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 LC_ALL=C.UTF-8
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export XDG_STATE_HOME="$home/.local/state" XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$work/runtime"
# No session bus: without an address libdbus launches one through the X
# server, and Qt's accessibility bridge waits on that launch at the first
# show, for ever at times on a loaded machine. A socket that does not exist
# fails at once.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/runtime/no-session-bus"
# Every check starts in a fresh home, which would be a first run: the
# offer to set the program up is left to the check that looks at it.
export QUILMERE_NO_FIRST_RUN_OFFER=1

# start_window_manager: runs fvwm on the display, as a desktop would: it
# places, frames, sizes and focuses the program's windows (a click or a new
# window takes the focus). Tests that check what a user sees start it
# before the program.
start_window_manager() {
  if ! command -v fvwm >/dev/null; then
    if [ -n "${QUILMERE_REQUIRE_TOOLS:-}" ]; then echo "FAILED: fvwm is missing"; exit 1; fi
    echo "skipped: fvwm is missing"
    exit 77
  fi
  printf '%s\n' 'Style * ClickToFocus, MinOverlapPlacement, GrabFocus' >"$work/fvwm.config"
  fvwm -f "$work/fvwm.config" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    sleep 0.05
  done
  echo "FAILED: fvwm did not start"
  exit 1
}

# visible_window <title regex> [pid]: waits up to a minute for a mapped
# window whose title matches and prints its id; fails at once when the
# process given has ended. The program names its main window before
# mapping it, and focus or input given to an unmapped window is lost; a
# sanitizer build under load takes seconds between the two.
visible_window() {
  for _ in $(seq 1 1200); do
    xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 | grep . && return 0
    [ -n "${2:-}" ] && ! kill -0 "$2" 2>/dev/null && return 1
    sleep 0.05
  done
  return 1
}

# start_program <file>...: starts the program on the files and waits for
# its main window to be shown. Leaves `program_pid` and `window`; the
# program's output goes to "$work/log".
start_program() {
  QT_LOGGING_RULES="${QT_LOGGING_RULES:-quilmere.shell.debug=true}" "$program" "$@" >"$work/log" 2>&1 &
  program_pid=$!
  pids+=("$program_pid")
  window="$(visible_window '^Quilmere Word Processor( - \[.*\])?$' "$program_pid")" || {
    cat "$work/log"
    echo "FAIL: no main window"
    exit 1
  }
}

# open_copies <source> <name>...: starts the program on writable copies of
# the source, <name>.rtf in `work`, and waits until its main window is shown
# with the last of them painted, then focuses it. Leaves `program_pid` and
# `window`; the program's output goes to "$work/log" (the shell's debug lines
# unless QT_LOGGING_RULES says otherwise).
open_copies() {
  local source=$1 name last paths=()
  shift
  for name in "$@"; do
    cp "$source" "$work/$name.rtf"
    chmod u+w "$work/$name.rtf"
    paths+=("$work/$name.rtf")
    last=$name
  done
  start_program "${paths[@]}"
  for _ in $(seq 1 600); do
    grep -qF "document window: $last.rtf" "$work/log" && grep -qF "first paint" "$work/log" && break
    sleep 0.05
  done
  sleep 1
  xdotool windowfocus --sync "$window" 2>/dev/null
  sleep 0.3
}

# open_copy <source> <name>: starts the program on a writable copy of the
# source in `work` and waits for its main window, shown and focused, with
# the document open in it; a program that ends before showing it is started
# once more. Leaves `document`, `program_pid` and `window`; the program's
# output goes to "$work/log".
open_copy() {
  document="$work/$2"
  cp "$1" "$document"
  chmod u+w "$document"
  window=""
  for attempt in 1 2; do
    QT_LOGGING_RULES="${QT_LOGGING_RULES:-quilmere.shell.debug=true;quilmere.window.debug=true}" "$program" "$document" >"$work/log" 2>&1 &
    program_pid=$!
    pids+=("$program_pid")
    window="$(visible_window '^Quilmere Word Processor( - \[.*\])?$' "$program_pid")" && break
    kill -0 "$program_pid" 2>/dev/null && break
    [ "$attempt" = 1 ] && { cat "$work/log"; echo "the program ended before showing its window; once more"; sleep 1; }
  done
  [ -n "$window" ] || { cat "$work/log"; echo "FAIL: no main window"; exit 1; }
  for _ in $(seq 1 1200); do
    grep -qF "document window: $2" "$work/log" && break
    sleep 0.05
  done
  sleep 1
  xdotool windowfocus --sync "$window" 2>/dev/null
  sleep 0.3
}

# start_on_empty_document <name>: a US keyboard, the window manager and the
# program on <name>, a new empty English document in `work`, ready for
# typing (as open_copy leaves it).
start_on_empty_document() {
  setxkbmap us
  start_window_manager
  printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24\\lang1033 \\par}' >"$work/empty.rtf"
  open_copy "$work/empty.rtf" "$1"
}

# saved_text: the first line of the document as last saved, as the
# converter `convert` reads it.
saved_text() {
  "$convert" "$document" "$work/text.txt" >/dev/null 2>&1 || return 1
  head -1 "$work/text.txt" | tr -d '\r'
}

# drag_pointer <x> <y> <to x> <to y> [key]: presses the left button at the
# first point, moves to the second in twenty steps and lets go there; the
# key, when given, is held from the halfway point to the drop.
drag_pointer() {
  local x=$1 y=$2 to_x=$3 to_y=$4 key=${5:-} step
  xdotool mousemove "$x" "$y" mousedown 1
  for step in $(seq 1 20); do
    xdotool mousemove $((x + (to_x - x) * step / 20)) $((y + (to_y - y) * step / 20))
    [ -n "$key" ] && [ "$step" = 10 ] && xdotool keydown "$key"
    sleep 0.05
  done
  sleep 0.5
  xdotool mouseup 1
  [ -n "$key" ] && xdotool keyup "$key"
  sleep 2
}

# drag_in <to x> <to y> <arguments...>: starts the drag program
# (`drag_source`) offering what the arguments name, its window in the
# screen's top-left corner, and drags from there to the point. The drag
# program tells how the drag ended in "$work/drag.log".
drag_in() {
  local to_x=$1 to_y=$2
  shift 2
  "$drag_source" "$@" >"$work/drag.log" 2>&1 &
  pids+=($!)
  visible_window '^Quilmere drag source$' >/dev/null || fail "no drag source window"
  sleep 0.5
  drag_pointer 75 75 "$to_x" "$to_y"
}

# active_window: the log's last report of the active document window.
active_window() { grep -F "active document window: " "$work/log" | tail -1; }

# to_front <place> <title>: Alt+<place> brings the document window at that
# place of the window list to the front; false unless the log then tells
# that window active (the shell's debug lines must be on). The window in
# front already is not told again.
to_front() {
  local before
  before="$(grep -c "active document window: $2 " "$work/log")"
  [[ "$(active_window)" == *"window: $2 "* ]] && before=-1
  xdotool key "alt+$1"
  for _ in $(seq 1 100); do
    [ "$(grep -c "active document window: $2 " "$work/log")" -gt "$before" ] && break
    sleep 0.05
  done
  sleep 0.5
  [[ "$(active_window)" == *"window: $2 "* ]]
}

# save_by_keys: Ctrl+S, then waits until the document's file has been
# written anew; false when it was not.
save_by_keys() {
  local before
  before="$(cksum <"$document")"
  xdotool key ctrl+s
  for _ in $(seq 1 100); do
    [ "$(cksum <"$document")" != "$before" ] && break
    sleep 0.1
  done
  # The save writes a new file and renames it over the old one.
  sleep 0.5
  [ "$(cksum <"$document")" != "$before" ]
}

# The document window logs "view: pages FIRST-LAST of COUNT[+], caret on
# page N[ in the last line][, off its page][, out of view]; page 1 at X,Y"
# once each key, wheel or scroll-bar move is done (X,Y: the first page's
# top-left corner on the screen).
view_lines() { grep -c "view: pages" "$work/log"; }
last_view() { grep "view: pages" "$work/log" | tail -1 | sed 's/.*view: //'; }

# count <text>: the log's lines holding the text; last_line <text>: the
# last of them; wait_for <text> <count before>: up to ten seconds for one
# more such line.
# click_board_tab <panel> <name>: clicks the first board's tab of the panel
# where the board's report puts it; leaves the window's X and Y.
click_board_tab() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  local tab
  tab="$(last_line "control board 1 in the window:" |
    sed -n "s/.* $1 at \([0-9]*\),\([0-9]*\).*/\1 \2/p")"
  [ -n "$tab" ] || { fail "the board has no $2 tab"; return 1; }
  read -r tab_x tab_y <<<"$tab"
  xdotool mousemove $((X + tab_x)) $((Y + tab_y)) click 1
}
count() { grep -cF "$1" "$work/log"; }
last_line() { grep -F "$1" "$work/log" | tail -1; }
wait_for() {
  for _ in $(seq 1 200); do
    [ "$(count "$1")" -gt "$2" ] && return 0
    sleep 0.05
  done
  return 1
}

# wait_until <check>: up to half a minute (a loaded machine) for a shell
# check to hold.
wait_until() {
  for _ in $(seq 1 600); do
    eval "$1" && return 0
    sleep 0.05
  done
  return 1
}

# open_menu <keys...>: the keys, then the log's report of the menu shown
# (the main menu bar's debug lines must be on).
open_menu() {
  local before
  before="$(count "menu ")"
  xdotool key --delay 150 "$@"
  wait_for "menu " "$before" || fail "$*: no menu opened"
  sleep 0.5
}
# item_place <menu line> <caption regex>: the screen point of the item.
item_place() {
  grep -oP "(?:: | \| )$2 at \K[0-9]+,[0-9]+" <<<"$1" | head -1 | tr ',' ' '
}

# after_report <counter> <xdotool arguments...>: sends the input and waits
# until the function `counter` prints a higher count of the log's reports
# (a minute at most, for a loaded machine).
after_report() {
  local counter=$1 before
  shift
  before="$($counter)"
  xdotool "$@"
  for _ in $(seq 1 600); do
    [ "$($counter)" -gt "$before" ] && break
    sleep 0.1
  done
  # A drag or the wheel reports on each step: the last report counts.
  sleep 0.3
}

# press <xdotool arguments...>: sends the input and waits for the window's
# next report of what it shows.
press() { after_report view_lines "$@"; }

# page_at <x> <y>: the screen point x, y pixels into the first page, as the
# last report placed it; the tests point at text this way wherever the view
# puts the pages.
page_at() {
  local corner
  corner="$(last_view | sed -n 's/.*; page 1 at \(-\?[0-9]*\),\(-\?[0-9]*\)$/\1 \2/p')"
  [ -n "$corner" ] || { echo "FAIL: no page corner in: $(last_view)" >&2; echo "0 0"; return; }
  set -- "$1" "$2" $corner
  echo "$(($3 + $1)) $(($4 + $2))"
}

# end_saving: ends the program as the desktop does and answers Yes to its
# question to save the changed document. Under the sanitizers on a loaded
# machine the program may still be working through the typed keys, so the
# answer waits for the question, however long it takes.
end_saving() {
  local asked=0
  kill -TERM "$program_pid"
  for _ in $(seq 1 600); do
    grep -qF "has been modified. Save changes?" "$work/log" && { asked=1; break; }
    sleep 0.05
  done
  [ "$asked" -eq 1 ] || fail "the program did not ask to save the changed document"
  sleep 0.5
  xdotool key Return
  for _ in $(seq 1 600); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$program_pid" 2>/dev/null && fail "the program did not end after the answer"
}

# end_cleanly: ends the program as the desktop does (SIGTERM) and checks
# that it ended with status 0.
end_cleanly() {
  kill -TERM "$program_pid"
  for _ in $(seq 1 200); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$program_pid" 2>/dev/null; then
    fail "the program did not end"
  else
    wait "$program_pid"
    status=$?
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
  fi
}

# end_not_saving: ends the program as the desktop does and answers No to a
# question to save.
end_not_saving() {
  kill -TERM "$program_pid"
  for _ in $(seq 1 200); do
    kill -0 "$program_pid" 2>/dev/null || break
    grep -qF "has been modified. Save changes?" "$work/log" && { sleep 0.3; xdotool key n; sleep 0.5; }
    sleep 0.05
  done
}

# Comparing the text on the screen (import and compare among xvfb_tools).
# text_area <name>: the top of the first page, for comparing.
text_area() {
  sleep 0.6
  import -window root "$work/screen.png"
  set -- "$1" $(page_at 0 40)
  convert "$work/screen.png" -crop "820x200+$2+$3" +repage "$work/$1.png"
}
differing() { compare -metric AE -fuzz 10% "$work/$1.png" "$work/$2.png" null: 2>&1 | sed 's/[^0-9].*//'; }
# back_to <name> <what>: the text area looks as it did at <name> again.
back_to() {
  text_area undone
  local differ
  differ="$(differing "$1" undone)"
  [ "${differ:-99999}" -lt 60 ] || fail "$2: after Ctrl+Z the text differs from the start in $differ pixels"
}
changed_from() {
  text_area changed
  local differ
  differ="$(differing "$1" changed)"
  [ "${differ:-0}" -gt 300 ] || fail "$2: the text did not change on the screen ($differ pixels differ)"
}

# status_panel_place <panel>: waits up to ten seconds for the log's place of
# the status bar panel (the window's debug lines must be on) and prints it
# as "x y" on the screen; prints nothing when it stays hidden.
status_panel_place() {
  local place=""
  for _ in $(seq 1 100); do
    place="$(grep -F "status panel $1 at " "$work/log" | tail -1 | sed 's/.* at //')"
    [ -n "$place" ] && [ "$place" != hidden ] && { echo "$place"; return 0; }
    sleep 0.1
  done
  return 1
}
