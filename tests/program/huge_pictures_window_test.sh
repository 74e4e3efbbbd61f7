#!/bin/bash
# The real program under Xvfb with a document of two pictures at the pixel
# cap (1 x 100,000,000 and 10,000 x 10,000 pixels, a few hundred kilobytes
# between them): the window paints the page with both, its peak memory stays
# bounded, and it still answers keys. The window's picture is left to be
# looked at.
# Usage: huge_pictures_window_test.sh <program> [folder for the screenshot]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool python3"
. "$(dirname "$0")/xvfb_session.sh"
start_window_manager

# Each picture shown three inches square; the rows past each PNG's data are
# black, the few written are red.
python3 - "$work/huge.rtf" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
def png(width, height, rows):
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows))
            + chunk(b"IEND", b""))
red = lambda width, count: (b"\0" + b"\xff\0\0" * width) * count
pictures = [(1, 100_000_000, png(1, 100_000_000, red(1, 40_000_000))),
            (10_000, 10_000, png(10_000, 10_000, red(10_000, 5_000)))]
with open(sys.argv[1], "w") as out:
    out.write("{\\rtf1\\ansi Two pictures at the pixel cap:\\par ")
    for width, height, data in pictures:
        out.write("{\\pict\\pngblip\\picw%d\\pich%d\\picwgoal4320\\pichgoal4320 %s} "
                  % (width, height, data.hex()))
    out.write("\\par after them.\\par}")
PY
cp "$work/huge.rtf" "$work/source.rtf"
open_copy "$work/source.rtf" huge.rtf
# Decoding reads every row of both pictures: seconds, not minutes.
sleep 12
shot huge-pictures-window
peak_kb="$(awk '/VmHWM/ { print $2 }' "/proc/$program_pid/status" 2>/dev/null)"
echo "peak resident size: ${peak_kb:-?} kB"
[ -n "$peak_kb" ] || fail "the program ended while painting the pictures"
# Decoded whole, each picture alone took 300 MB.
[ -n "$peak_kb" ] && [ "$peak_kb" -gt 400000 ] && fail "the program took ${peak_kb} kB"

lines="$(view_lines)"
xdotool key --window "$window" Next
for _ in $(seq 1 100); do [ "$(view_lines)" -gt "$lines" ] && break; sleep 0.1; done
[ "$(view_lines)" -gt "$lines" ] || fail "the program did not answer Page Down"

if [ "$failures" -eq 0 ]; then
  echo "all huge-picture window checks passed"
else
  cat "$work/log"
  exit 1
fi
