#!/bin/bash
# The real program under Xvfb with a window manager: the Format Picker (a
# key the settings file gives to it) takes the format of a red bold word
# into the Format Palette, whose panel shows on the side board with the new
# entry highlighted;
# that entry applied to the last word (a key given to "Apply highlighted
# format") makes it look the same. The document is saved with Ctrl+S: both
# words are bold and red in the RTF and, when LibreOffice is installed, in
# its DOCX. At the end the settings file keeps the changed palette, which
# the next start reads: a second pick adds to it.
# Usage: format_palette_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"
setxkbmap us
start_window_manager

# Ctrl+Alt+P picks a format (706), Ctrl+Alt+A applies the highlighted entry
# (15835): records of command, key count and keys, 32-bit little-endian, in hex.
settings="$HOME/Documents/Quilmere/Quilmere.ini"
mkdir -p "$(dirname "$settings")"
printf '[General]\nHotKeyOverridesEx=C20200000100000006500000DB3D00000100000006410000\n' >"$settings"
printf '%s' '{\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}{\colortbl;\red255\green0\blue0;}' \
  '\pard\f0\fs24{\b\cf1 Crimson} plain words after\par}' >"$work/source.rtf"
open_copy "$work/source.rtf" palette.rtf

# ---- Picking ----
xdotool key ctrl+alt+p
sleep 0.5
# The text begins 96 pixels right of the page's left edge, the first line's
# middle 104 below its top: "Crimson" is the first word.
xdotool mousemove $(page_at 115 104) click 1
# The panel comes forward on the side board.
palette_shown() {
  for _ in $(seq 1 200); do
    grep -qF "control board 1 panel 9 refreshed" "$work/log" && return 0
    sleep 0.05
  done
  return 1
}
palette_shown || fail "the Format Palette did not show after the pick"
sleep 0.5
shot format-palette-picked

# ---- Applying to the last word ----
xdotool windowfocus --sync "$window" 2>/dev/null
sleep 0.3
press key ctrl+End
press key ctrl+shift+Left
xdotool key ctrl+alt+a
sleep 0.5
press key End
shot format-palette-applied

save_by_keys || fail "Ctrl+S did not save $document"
# rtf_state <word>: "b cf" in force where the word begins in the saved RTF's
# body, following groups and the words that set and reset them.
rtf_state() {
  python3 - "$document" "$1" <<'PY'
import re, sys
rtf = open(sys.argv[1], encoding="latin-1").read().replace("\r", "").replace("\n", "")
body = rtf[rtf.index("\\pard"):]
state, stack, text = {"b": 0, "cf": 0}, [], ""
for token in re.finditer(r"\\([a-z]+)(-?\d+)? ?|\\.|[{}]|[^\\{}]+", body):
    word, value = token.group(1), token.group(2)
    if token.group() == "{":
        stack.append(dict(state))
    elif token.group() == "}":
        state = stack.pop() if stack else state
    elif word == "plain":
        state = {"b": 0, "cf": 0}
    elif word in ("b", "cf"):
        state[word] = 1 if word == "b" and value is None else int(value)
    elif word is None and not token.group().startswith("\\"):
        text += token.group()
        if sys.argv[2] in text:
            print(state["b"], state["cf"])
            break
PY
}
grep -qF '\red255\green0\blue0;' "$document" || fail "the saved colour table has no red"
for word in Crimson after; do
  read -r bold colour <<<"$(rtf_state "$word")"
  [ "${bold:-0}" = 1 ] || fail "\"$word\" is not bold in the saved RTF"
  [ "${colour:-0}" -gt 0 ] || fail "\"$word\" has no colour in the saved RTF"
done

kill -TERM "$program_pid"
for _ in $(seq 1 200); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
grep -q '^FormatPalette={\\rtf1.*Format 1' "$settings" ||
  fail "the settings file does not keep the palette with \"Format 1\""
# The next start reads the stored palette: a second pick adds "Format 2"
# after "Format 1".
saved="$document"
open_copy "$saved" again.rtf
xdotool key ctrl+alt+p
sleep 0.5
xdotool mousemove $(page_at 115 104) click 1
palette_shown || fail "the Format Palette did not show after the second pick"
kill -TERM "$program_pid"
for _ in $(seq 1 200); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
grep -q '^FormatPalette={\\rtf1.*Format 1.*Format 2' "$settings" ||
  fail "after a restart the palette does not hold \"Format 1\" and \"Format 2\""

if command -v soffice >/dev/null; then
  (cd "$work" && soffice -env:UserInstallation="file://$work/lo-profile" --headless \
    --convert-to docx "$saved" --outdir "$work/lo" >/dev/null 2>&1)
  xml="$(python3 -c 'import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).read("word/document.xml").decode())' \
    "$work/lo/palette.docx" 2>/dev/null)"
  for word in Crimson after; do
    run="$(grep -oP "<w:r>(?:(?!</w:r>).)*<w:t[^>]*>[^<]*${word}" <<<"$xml" | tail -1)"
    grep -qF '<w:b/>' <<<"$run" || fail "LibreOffice's DOCX: \"$word\" is not bold"
    grep -qF '<w:color w:val="FF0000"/>' <<<"$run" || fail "LibreOffice's DOCX: \"$word\" is not red"
  done
else
  echo "LibreOffice is not installed: its reading is not checked"
fi

if [ "$failures" -eq 0 ]; then
  echo "all Format Palette checks passed"
else
  cat "$work/log"
  head -c 1500 "$saved"
  exit 1
fi
