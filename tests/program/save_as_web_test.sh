#!/bin/bash
# Save as Web Page in the real program under Xvfb with a window manager: the
# command asks for the page's name, then shows its dialog, where a title is
# typed, a background colour is picked from the palette and the pictures go
# into a separate folder; Preview in Browser hands a page in a temporary
# folder to the desktop's opener (a recording xdg-open on PATH), and Save
# writes NAME.htm with NAME_files/Img000001.png and the colour as the page's.
# Usage: save_as_web_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap import python3"
. "$(dirname "$0")/xvfb_session.sh"

# The opener records what it is asked to open, and copies the page it gets.
mkdir -p "$work/bin" "$work/opened"
cat >"$work/bin/xdg-open" <<OPENER
#!/bin/sh
echo "\$1" >>"$work/opened/list"
cp "\$1" "$work/opened/page.htm" 2>/dev/null
OPENER
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

# Save as Web Page (command 230), once, Ctrl+Alt+K.
hot_key_overrides E600000001000000064B0000
python3 - "$work/source.rtf" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
rows = b"".join(b"\0" + bytes((30, 120, 40)) * 40 for _ in range(30))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 40, 30, 8, 2, 0, 0, 0)) +
       chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
open(sys.argv[1], "w").write(
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24 A page with a picture: "
    "{\\pict\\pngblip\\picw40\\pich30 " + png.hex() + "}\\par Second line\\par}")
PY
setxkbmap us
start_window_manager
open_copy "$work/source.rtf" Report.rtf
. "$(dirname "$0")/dialog_steps.sh"

target="$work/out/Page.htm"
mkdir -p "$work/out"
keys ctrl+alt+k
sleep 1.5
shot save-as-web-file-dialog
name_file "$target" 'Save As Web Page'
form="$shown"
if [ -z "$form" ]; then
  fail "no Save As Web Page dialog after the file dialog"
else
  keys alt+t ctrl+a
  xdotool type --delay 10 "Web page title"
  keys alt+c alt+Down
  sleep 0.5
  shot save-as-web-palette
  click_color 9932CC 0 || fail "the colour palette shows no dark orchid swatch"
  grep -q . <<<"$(xdotool search --onlyvisible --name '^Save As Web Page$')" || fail "the dialog closed with the colour"
  shot save-as-web-dialog
  keys alt+w
  for _ in $(seq 1 100); do [ -s "$work/opened/list" ] && break; sleep 0.1; done
  if [ ! -s "$work/opened/list" ]; then
    fail "Preview in Browser opened nothing"
  else
    opened="$(head -1 "$work/opened/list")"
    case "$opened" in
      "$target") fail "the preview opened the target itself" ;;
      */Page.htm) ;;
      *) fail "the preview opened $opened" ;;
    esac
    grep -qF "<title>Web page title</title>" "$work/opened/page.htm" ||
      fail "the previewed page lacks the title typed"
  fi
  [ -e "$target" ] && fail "the preview wrote the target before Save"
  xdotool windowactivate --sync "$form" 2>/dev/null
  keys alt+t Return
  for _ in $(seq 1 100); do [ -s "$target" ] && break; sleep 0.1; done
  sleep 0.5
  shot save-as-web-done
fi
if [ ! -s "$target" ]; then
  fail "Save wrote no $target"
else
  html="$(cat "$target")"
  grep -qF "<title>Web page title</title>" <<<"$html" || fail "the page lacks its title"
  grep -qiE "<body bgcolor=(#9932cc|darkorchid)" <<<"$html" || fail "the page lacks the colour: $(grep -o '<body[^>]*>' <<<"$html")"
  grep -qF 'src="Page_files/Img000001.png"' <<<"$html" || fail "the page does not show Page_files/Img000001.png"
  [ -s "$work/out/Page_files/Img000001.png" ] || fail "no Page_files/Img000001.png beside the page"
  grep -qF "Second line" <<<"$html" || fail "the page lacks the text"
fi
[ "$(wc -l <"$work/opened/list" 2>/dev/null || echo 0)" -eq 1 ] || fail "the opener was called $(wc -l <"$work/opened/list") times"

if [ "$failures" -eq 0 ]; then
  echo "all Save as Web Page checks passed"
else
  cat "$work/log"
  exit 1
fi
