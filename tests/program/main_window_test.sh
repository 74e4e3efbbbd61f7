#!/bin/bash
# The real program under Xvfb, in a home of its own: its main window appears
# with its title after the start-up steps in order; a resting window uses
# almost no processor; a second start hands its files over (a long path
# outside ASCII included) and ends without a window; "-dls", "-sfn" and "-pt"
# starts run alone; the socket of a killed instance is cleared by the next
# start; SIGTERM ends the program with its settings written anew beside a
# backup. Usage: main_window_test.sh <program> [folder for the screenshot]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool python3"
. "$(dirname "$0")/xvfb_session.sh"
export QT_LOGGING_RULES="quilmere.shell.debug=true"
ini="$home/Documents/Quilmere/Quilmere.ini"
backup="$home/Documents/Quilmere/Backup/Quilmere.ini.bak"

wait_for_line() {  # wait_for_line <file> <fixed text> <pid>: false when the process ended first
  for _ in $(seq 1 200); do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    kill -0 "$3" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}
windows() { xdotool search --name '^Quilmere Word Processor( - \[.*\])?$' 2>/dev/null | wc -l; }
start() {  # start <log> [arguments...]: the program in the background; its pid in $started
  local log="$1"
  shift
  "$program" -uilp en "$@" >/dev/null 2>"$log" &
  started=$!
  pids+=("$started")
  wait_for_line "$log" "step: event loop" "$started" || fail "$* did not reach its event loop"
}
stop() {  # stop <pid>: SIGTERM, and the exit code
  kill -TERM "$1"
  wait "$1"
}

# ---- The first instance: its steps, its window, its rest ----
start "$work/a.log"
a=$started
for _ in $(seq 1 100); do (($(windows) > 0)) && break; sleep 0.05; done
[ "$(windows)" = 1 ] || fail "the main window did not appear"
python3 - "$work/a.log" <<'EOF' || fail "the start-up steps ran out of order"
import sys
steps = [line.split("step: ", 1)[1].strip() for line in open(sys.argv[1]) if "step: " in line]
expected = ["environment and command line", "application object", "services", "instance folder",
            "starting up", "settings file", "hand-over", "instance socket", "main window",
            "option records", "start-up documents", "first run", "show window", "event loop"]
positions = [steps.index(name) for name in expected]
sys.exit(0 if positions == sorted(positions) else print(steps) or 1)
EOF
if [ -n "$shots" ]; then
  mkdir -p "$shots"
  sleep 0.3
  command -v import >/dev/null && import -window root "$shots/main_window.png"
fi
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
sleep 1
before=$(ticks "$a")
sleep 5
used=$(($(ticks "$a") - before))
# Under 1 % of a core: less than 0.05 s of processor time in 5 s.
((used * 20 < $(getconf CLK_TCK))) || fail "at rest the window used $used ticks in 5 s"
echo "processor ticks at rest over 5 s: $used"

# ---- A second start hands its files over ----
# Files open in document windows, so those that can exist do: a missing one
# would stop the start at its error box. The long name cannot exist (its
# box comes last).
for name in x y alone; do printf '{\\rtf1\\ansi %s\\par}' "$name" >"$work/$name.rtf"; done
long="$work/$(python3 -c "print('ž' * 150 + '文' * 140)").rtf"
((${#long} >= 300)) || fail "the long path is too short"
timeout 20 "$program" -uilp en "$work/x.rtf" "$work/y.rtf" "$long" >/dev/null 2>"$work/b.log"
[ $? = 0 ] || fail "the handing-over start ended with an error"
[ "$(windows)" = 1 ] || fail "the handing-over start showed a window"
wait_for_line "$work/a.log" "open $long" "$a" || fail "the long path did not arrive whole"
opened="$(sed -n 's/^quilmere.shell: open //p' "$work/a.log")"
[ "$opened" = "$(printf '%s\n' "$work/x.rtf" "$work/y.rtf" "$long")" ] ||
  fail "the files opened out of order: $opened"
grep -q "step: settings saved" "$work/b.log" && fail "the handing-over start wrote the settings"

# ---- Starts that run alone ----
: >"$work/own.ini"
for switches in "-dls" "-sfn $work/own.ini"; do
  # shellcheck disable=SC2086
  start "$work/alone.log" $switches "$work/alone.rtf"
  grep -q "open $work/alone.rtf" "$work/alone.log" || fail "$switches did not open its own file"
  [ "$(windows)" = 2 ] || fail "$switches did not show a window of its own"
  stop "$started" || fail "$switches ended with $?"
done
# The printer is the word after the first file, counted from the program.
timeout 20 "$program" -pt "$work/z.rtf" "Some Printer" -uilp en >/dev/null 2>"$work/pt.log"
[ $? = 0 ] || fail "the -pt start ended with an error"
grep -q "print $work/z.rtf" "$work/pt.log" || fail "the -pt start did not print its file"
grep -q "z.rtf" "$work/a.log" && fail "the -pt start handed its file over"

# ---- A killed instance leaves its socket; the next start clears it ----
socket="$work/runtime/quilmere-6f1c2a7e-93b4-4d0a-8e5b-2c7d9f3a41b6-$(id -u)/$a.sock"
kill -KILL "$a"
wait "$a" 2>/dev/null
[ -S "$socket" ] || fail "the killed instance's socket was not where expected"
inode_before=$(stat -c %i "$ini" 2>/dev/null)
start "$work/c.log"
c=$started
[ -e "$socket" ] && fail "the next start left the dead socket"

# ---- SIGTERM: a clean end with the settings written anew ----
stop "$c" || fail "SIGTERM ended the program with $?"
[ "$(stat -c %i "$ini" 2>/dev/null)" != "$inode_before" ] ||
  fail "the settings file was rewritten in place, not replaced"
python3 - "$ini" "$backup" <<'EOF' || fail "the settings file or its backup does not read back"
import configparser, sys
for path in sys.argv[1:]:
    parser = configparser.ConfigParser(strict=False, interpolation=None)
    parser.optionxform = str
    with open(path, encoding="utf-8-sig") as file:
        parser.read_file(file)
    assert parser.has_option("General", "RunCount"), path
EOF

[ "$failures" = 0 ] && echo "all main-window checks passed"
exit "$failures"
