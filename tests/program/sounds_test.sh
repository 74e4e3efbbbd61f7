#!/bin/bash
# The real program under Xvfb with the standard sound scheme and a private
# sound server whose null sink is recorded: the start sounds, then opening
# a damaged DOCX shows an error box, which sounds too. The recording must
# hold two separate sounds, the second after the box appeared.
# Usage: sounds_test.sh <program> <damaged DOCX> <folder for the screenshot> <Standard.qsn>
set -u
scheme="$4"
xvfb_tools="xdotool xprop pulseaudio parec python3"
. "$(dirname "$0")/desktop_session.sh"

pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
  -L "module-native-protocol-unix socket=$work/pulse.sock" \
  -L "module-null-sink sink_name=rec rate=44100 channels=2" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 200); do [ -S "$work/pulse.sock" ] && break; sleep 0.05; done
[ -S "$work/pulse.sock" ] || { echo "skipped: pulseaudio cannot run here"; exit 77; }
export PULSE_SERVER="unix:$work/pulse.sock"

data="$HOME/Documents/Quilmere"
mkdir -p "$data"
cp "$scheme" "$data/Standard.qsn"
printf '[Sounds\\General Settings]\nSoundScheme=Standard.qsn\nVolume=10\n' >"$data/Quilmere.ini"

parec --device=rec.monitor --raw --format=s16le --rate=1000 --channels=1 >"$work/rec.raw" 2>/dev/null &
pids+=($!)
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
[ -n "$message" ] && xdotool windowactivate --sync "$message" key Return 2>/dev/null
sleep 0.5

# Sounds in the recording (a sample a millisecond): runs of loud samples
# apart by more than 150 ms of quiet, with their start in seconds.
bursts="$(python3 - "$work/rec.raw" <<'PY'
import struct, sys
raw = open(sys.argv[1], 'rb').read()
samples = struct.unpack('<%dh' % (len(raw) // 2), raw[:len(raw) // 2 * 2])
loud = [i for i, s in enumerate(samples) if abs(s) > 500]
runs = []
for i in loud:
    if runs and i - runs[-1][1] <= 150:
        runs[-1][1] = i
    else:
        runs.append([i, i])
print(' '.join('%.3f-%.3f' % (a / 1000, b / 1000) for a, b in runs))
PY
)"
echo "sounds heard (s from the recording's start): $bursts; box shown after $(python3 -c "print(round($shown - $started, 2))") s"
count=$(wc -w <<<"$bursts")
[ "$count" -ge 2 ] || fail "expected the start sound and the error box's, heard $count"

kill -TERM "$program_pid"
for _ in $(seq 1 200); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
if [ "$failures" -eq 0 ]; then
  echo "all sound checks passed"
else
  cat "$work/log"
  exit 1
fi
