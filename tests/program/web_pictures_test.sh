#!/bin/bash
# The real program under Xvfb with pictures linked on a web server of the
# test's own on 127.0.0.1: a document whose field links a red picture opens
# with the picture shown, a page pasted from the clipboard brings its blue
# picture, and a document linking two pictures the server does not have
# opens with one message about both. The screenshots are left to be looked
# at; the colours are looked for on the screen.
# Usage: web_pictures_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool xprop xclip import python3"
. "$(dirname "$0")/xvfb_session.sh"

# The site: pictures of one colour each, every path asked for logged.
mkdir -p "$work/site"
python3 - "$work/site" <<'PY'
import struct, sys, zlib
def png(path, rgb, width=96, height=64):
    chunk = lambda kind, data: (struct.pack(">I", len(data)) + kind + data +
                                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    open(path, "wb").write(b"\x89PNG\r\n\x1a\n" +
        chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
        chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
png(sys.argv[1] + "/red.png", (200, 30, 30))
png(sys.argv[1] + "/blue.png", (30, 60, 200))
PY
python3 - "$work/site" "$work/port" "$work/asked" >/dev/null 2>&1 <<'PY' &
import functools, http.server, os, sys
root, port_file, log = sys.argv[1], sys.argv[2], open(sys.argv[3], "a", buffering=1)
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_GET(self):
        log.write(self.path + "\n")
        super().do_GET()
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=root))
open(port_file + ".tmp", "w").write(str(server.server_address[1]))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
PY
pids+=($!)
for _ in $(seq 1 200); do [ -s "$work/port" ] && break; sleep 0.05; done
[ -s "$work/port" ] || { echo "FAIL: the site did not start"; exit 1; }
site="http://127.0.0.1:$(cat "$work/port")"

# shows_color <RRGGBB>: whether a block of at least 20 x 20 pixels of the
# colour is on the screen.
shows_color() {
  import -window root -depth 8 "$work/screen.ppm"
  python3 - "$work/screen.ppm" "$1" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
parts = data.split(b"\n", 3)
width, height = map(int, parts[1].split())
pixels, want = parts[3], bytes.fromhex(sys.argv[2])
run = want * 20
for y in range(0, height - 20):
    x = pixels.find(run, y * width * 3, (y + 1) * width * 3)
    while x >= 0 and x % 3:
        x = pixels.find(run, x + 1, (y + 1) * width * 3)
    if x >= 0 and all(pixels[x + k * width * 3:x + k * width * 3 + 60] == run for k in range(20)):
        sys.exit(0)
sys.exit(1)
PY
}

field() {
  printf '{\\field{\\*\\fldinst INCLUDEPICTURE "%s"}{\\fldrslt }}' "$1"
}
setxkbmap us 2>/dev/null
start_window_manager

# A document linking a picture on the web opens with the picture.
printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24 Linked: %s end\\par}' \
  "$(field "$site/red.png")" >"$work/source-linked.rtf"
open_copy "$work/source-linked.rtf" linked.rtf
sleep 1
shot web-picture-opened
grep -qx "/red.png" "$work/asked" || fail "the linked picture was not asked for"
shows_color C81E1E || fail "the linked picture is not shown"
grep -q "message:" "$work/log" && fail "a message came: $(grep 'message:' "$work/log")"

# A page pasted from the clipboard brings its picture.
printf '<p>Pasted <img src="%s/blue.png"> page</p>' "$site" >"$work/page.html"
xclip -selection clipboard -t text/html -i "$work/page.html" &
pids+=($!)
sleep 0.5
xdotool windowfocus --sync "$window" key ctrl+End ctrl+v 2>/dev/null
for _ in $(seq 1 100); do grep -qx "/blue.png" "$work/asked" && break; sleep 0.1; done
sleep 1.5
shot web-picture-pasted
grep -qx "/blue.png" "$work/asked" || fail "the pasted page's picture was not asked for"
shows_color 1E3CC8 || fail "the pasted picture is not shown"
kill -KILL "$program_pid" 2>/dev/null

# Two pictures the site does not have: the document opens, keeps their
# places and says so once.
printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24 Gone: %s and %s\\par}' \
  "$(field "$site/gone.png")" "$(field "$site/lost.png")" >"$work/source-missing.rtf"
open_copy "$work/source-missing.rtf" missing.rtf
pid="$program_pid"
answer_box "$work/log" "Pictures linked at web addresses could not be downloaded (2)" \
  web-pictures-missing-told-once
sleep 1
[ "$(grep -c 'message:' "$work/log")" -eq 1 ] ||
  fail "not one message: $(grep 'message:' "$work/log")"
grep -qx "/gone.png" "$work/asked" && grep -qx "/lost.png" "$work/asked" ||
  fail "the missing pictures were not asked for"
kill -KILL "$program_pid" 2>/dev/null

if [ "$failures" -eq 0 ]; then
  echo "all web picture checks passed"
else
  cat "$work/log"
  exit 1
fi
