#!/bin/bash
# The real program's settings file, each run in a home of its own: the run
# count grows, the previous file is backed up before it is overwritten, the
# switches that skip loading or saving, the switch that names the file (bare
# or with a folder), a file that cannot be written (reported, the old one
# intact), and portable running beside a settings file.
set -u
program="$1"
work="$(mktemp -d)"
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

in_home() {  # in_home <home> <command...>
  local home="$1"
  shift
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_STATE_HOME="$home/.local/state" XDG_CACHE_HOME="$home/.cache" "$@"
}

# The program runs until it is told to end: each run waits for its event
# loop, then ends it with SIGTERM as the desktop would, and gives its exit code.
export QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="quilmere.shell.debug=true"
# Every run of a fresh home would be a first run: no offer to set it up.
export QUILMERE_NO_FIRST_RUN_OFFER=1
wait_for_line() {  # wait_for_line <file> <pattern> <pid>: false when the process ended first
  for _ in $(seq 1 200); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    kill -0 "$3" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}
run() {  # run <home> [arguments...]
  local home="$1"
  shift
  # Emptied here: the program's own redirection happens after the fork, and
  # the loop below could read the previous run's lines first and signal the
  # program before it handles the signal.
  : >"$work/err.txt"
  # A simple command, so that $! is the program itself.
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_STATE_HOME="$home/.local/state" XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$work/runtime" \
    "$program" -uilp en "$@" >"$work/out.txt" 2>"$work/err.txt" &
  local pid=$! answered=0 waiting
  # Each box and the event loop get one SIGTERM: a box is answered with Esc,
  # the loop ends as when the window is closed.
  for _ in $(seq 1 400); do
    kill -0 "$pid" 2>/dev/null || break
    waiting=$(grep -c -e "step: event loop" -e "message:" "$work/err.txt")
    if ((waiting > answered)); then
      kill -TERM "$pid"
      answered=$waiting
    fi
    sleep 0.05
  done
  wait "$pid"
}

value() {  # value <file> <key>: the first value of the key
  tr -d '\r' <"$1" | sed -n "s/^$2=//p" | head -n 1
}

home="$work/home"
mkdir -m 700 "$work/runtime"
ini="$home/Documents/Quilmere/Quilmere.ini"
backup="$home/Documents/Quilmere/Backup/Quilmere.ini.bak"

run "$home" || fail "first run ended with $?"
[ "$(value "$ini" RunCount)" = 1 ] || fail "first run: RunCount is not 1"
[ "$(value "$ini" LastRunVer)" = 50000015 ] || fail "LastRunVer is not 50000015"
[ -e "$backup" ] && fail "a backup was made although there was no file"

run "$home" || fail "second run ended with $?"
[ "$(value "$ini" RunCount)" = 2 ] || fail "second run: RunCount is not 2"
[ "$(value "$backup" RunCount)" = 1 ] || fail "the backup does not hold the first run's file"

# -dls: nothing is read (the run count starts again), but the file is written.
run "$home" -dls || fail "-dls ended with $?"
[ "$(value "$ini" RunCount)" = 1 ] || fail "-dls: the file was read or not written"

# -dss: read but not written.
run "$home" -dss || fail "-dss ended with $?"
[ "$(value "$ini" RunCount)" = 1 ] || fail "-dss: the file was written"

# -sfn with a bare name lies in the user data folder; with a folder, where it says.
run "$home" -sfn other.ini || fail "-sfn bare ended with $?"
grep -q "Cannot open file" "$work/err.txt" || fail "-sfn: a missing named file was not reported"
[ "$(value "$home/Documents/Quilmere/other.ini" RunCount)" = 1 ] || fail "-sfn bare: not written"
run "$home" -sfn other.ini || fail "-sfn bare ended with $?"
[ "$(value "$home/Documents/Quilmere/other.ini" RunCount)" = 2 ] || fail "-sfn bare: not read"
run "$home" -sfn "$work/full.ini" || fail "-sfn full ended with $?"
[ "$(value "$work/full.ini" RunCount)" = 1 ] || fail "-sfn full: not written"
# Without a value the usual file is read and written.
run "$home" -sfn || fail "-sfn alone ended with $?"
[ "$(value "$ini" RunCount)" = 2 ] || fail "-sfn alone: the usual file was not used"

# A file that cannot be written: reported, and the previous file intact.
before="$(cat "$ini")"
# The messages go through a pipe, which the limit does not stop.
mkfifo "$work/messages"
cat "$work/messages" >"$work/err.txt" &
reader=$!
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_STATE_HOME="$home/.local/state" XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$work/runtime" \
  bash -c 'trap "" XFSZ; ulimit -f 0; exec "$0" -uilp en' "$program" >"$work/messages" 2>&1 &
pid=$!
wait_for_line "$work/err.txt" "step: event loop" "$pid" && kill -TERM "$pid"
wait_for_line "$work/err.txt" "Error writing file" "$pid" && kill -TERM "$pid"
wait "$pid"
status=$?
wait "$reader"
[ "$status" = 0 ] && fail "an unwritable file ended with success"
grep -q "Error writing file" "$work/err.txt" || fail "the failed write was not reported"
[ "$(cat "$ini")" = "$before" ] || fail "the failed write changed the previous file"

# Portable: the program beside a settings file writes only there.
portable="$work/portable"
mkdir -p "$portable" "$work/emptyhome"
cp "$program" "$portable/quilmere"
: >"$portable/Quilmere.ini"
program="$portable/quilmere"
run "$work/emptyhome" || fail "portable run ended with $?"
[ "$(value "$portable/Quilmere.ini" RunCount)" = 1 ] || fail "portable: not written beside the program"
if find "$work/emptyhome" \( -iname '*quilmere*' -o -name xqv.dat \) | grep -q .; then
  fail "portable: files were made in the home folder"
fi

[ "$failures" = 0 ] && echo "all settings-file checks passed"
exit "$failures"
