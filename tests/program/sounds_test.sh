#!/bin/bash
# The real program under Xvfb with the standard sound scheme and a private
# sound server whose null sink is recorded: opening a damaged DOCX shows an
# error box, which sounds; once it is answered the window shows and the
# start sounds. The recording must hold a sound after each.
# Usage: sounds_test.sh <program> <damaged DOCX> <folder for the screenshot> <Standard.qsn>
set -u
scheme="$4"
xvfb_tools="xdotool xprop pulseaudio parec python3"
. "$(dirname "$0")/desktop_session.sh"

start_sound_server

data="$HOME/Documents/Quilmere"
mkdir -p "$data"
cp "$scheme" "$data/Standard.qsn"
printf '[Sounds\\General Settings]\nSoundScheme=Standard.qsn\nVolume=10\n' >"$data/Quilmere.ini"

parec --device=rec.monitor --raw --format=s16le --rate=8000 --channels=1 --latency-msec=20 \
  >"$work/rec.raw" 2>/dev/null &
recorder=$!
pids+=("$recorder")
sleep 0.5
started=$(date +%s.%N)
document="$work/damaged.docx"
cp "$source" "$document"
QT_LOGGING_RULES="quilmere.shell.debug=true" "$program" "$document" >"$work/log" 2>&1 &
program_pid=$!
pids+=("$program_pid")
message="$(visible_window '^Error$' "$program_pid")" || fail "no error message"
shown=$(date +%s.%N)
sleep 1.5
shot sound-error-box
answered=$(date +%s.%N)
[ -n "$message" ] && xdotool windowactivate --sync "$message" key Return 2>/dev/null
sleep 1.5
shot sound-after-start
stopped=$(date +%s.%N)
kill -TERM "$recorder"
wait "$recorder" 2>/dev/null

# The sounds in the recording (8000 samples a second): runs of loud samples
# apart by more than 150 ms of quiet, in seconds from the program's start;
# one must begin while the box is up (it sounds as it opens), one
# after it was answered. The recorder connects late on a busy machine, so
# the recording is placed by its end, when the recorder was stopped.
verdict="$(python3 - "$work/rec.raw" "$(python3 -c "print($stopped - $started)")" \
  "$(python3 -c "print($shown - $started)")" "$(python3 -c "print($answered - $started)")" <<'PY'
import struct, sys
raw = open(sys.argv[1], 'rb').read()
end, shown, answered = map(float, sys.argv[2:5])
samples = struct.unpack('<%dh' % (len(raw) // 2), raw[:len(raw) // 2 * 2])
runs = []
for i, s in enumerate(samples):
    if abs(s) <= 1000:
        continue
    t = end - (len(samples) - i) / 8000
    if runs and t - runs[-1][1] <= 0.15:
        runs[-1][1] = t
    else:
        runs.append([t, t])
box = any(0 < a < answered for a, _ in runs)
start = any(a > answered for a, _ in runs)
print('heard', ' '.join('%.2f-%.2f' % (a, b) for a, b in runs), '; box shown %.2f, answered %.2f' % (shown, answered),
      '; ok' if box and start else '; missing: ' + ('box ' if not box else '') + ('start' if not start else ''))
PY
)"
echo "sounds (s from the program's start): $verdict"
case "$verdict" in *"; ok") ;; *) fail "the error box and the start were not both heard" ;; esac

kill -TERM "$program_pid"
for _ in $(seq 1 200); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
if [ "$failures" -eq 0 ]; then
  echo "all sound checks passed"
else
  cat "$work/log"
  exit 1
fi
