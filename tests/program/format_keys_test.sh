#!/bin/bash
# The real program under Xvfb with a copy of a corpus RTF open, formatted by
# hot keys only, then saved with Ctrl+S; the saved RTF is read for what each
# key did. Characters: Ctrl+Shift+Right and Ctrl+B make the first word bold;
# End, Ctrl+B with nothing selected and "xy" typed give bold "xy".
# Paragraphs: Ctrl+E, Ctrl+2 and Ctrl+Shift+B centre the first paragraph,
# space it double and bullet it. Tables: in a copy of a second RTF, a key
# the settings file gives to Merge Cells joins two selected cells. When
# LibreOffice is installed, its DOCX of both saved files must hold each
# format. Pictures are left to be looked at.
# Usage: format_keys_test.sh <program> <xqvconv> <rtf> <table rtf> [folder for the screenshots]
set -u
program="$1"
convert="$2"
source="$3"
table_source="$4"
shots="${5:-}"
for input in "$source" "$table_source"; do
  [ -f "$input" ] || { echo "skipped: no $input (QUILMERE_SHARED_DIR)"; exit 77; }
done
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"
setxkbmap us
open_copy "$source" formats.rtf

# keys <key...>: hot keys, one after the other, given time to act.
keys() {
  xdotool key --delay 100 "$@"
  sleep 0.3
}

# save: Ctrl+S, and the saved file read back as text into saved.txt.
save() {
  save_by_keys || fail "Ctrl+S did not save $document"
  "$convert" "$document" "$work/saved.txt" >/dev/null 2>&1 || fail "the saved file does not open"
}

# The saved RTF from its first paragraph on, on one line (the tables and
# the style sheet before it carry formatting of their own).
rtf_body() {
  local rtf
  rtf="$(tr -d '\r\n' <"$document")"
  printf '%s' "${rtf#*\\pard}"
}

# expect_rtf <Perl regex> <what>: the body holds a match.
expect_rtf() {
  rtf_body | grep -qP "$1" || fail "$2: the saved RTF has no match for $1"
}

# The text of each bold run of the body, one a line: from \b to \b0.
bold_runs() { rtf_body | grep -oP '\\b(?![a-z0-9])(?:(?!\\b0).)*'; }

# expect_bold <text> <what>, expect_not_bold <text> <what>
expect_bold() { bold_runs | grep -qF "$1" || fail "$2: \"$1\" is not bold"; }
expect_not_bold() { ! bold_runs | grep -qF "$1" || fail "$2: \"$1\" is bold"; }

# ---- Characters ----
keys ctrl+Home ctrl+shift+Right ctrl+b End ctrl+b
xdotool type --delay 60 "xy"
sleep 0.5
shot format-keys-characters

# ---- Paragraphs ----
keys ctrl+Home ctrl+e ctrl+2 ctrl+shift+b
shot format-keys-paragraphs

save
expect_bold "This" "Ctrl+Shift+Right, Ctrl+B"
expect_not_bold "is a test" "Ctrl+Shift+Right, Ctrl+B"
expect_bold "xy" "End, Ctrl+B, typing"
grep -qF "secret.xy" "$work/saved.txt" || fail "\"xy\" is not at the end of the first line"
expect_rtf '\\qc(?![a-z])' "Ctrl+E"
expect_rtf '\\sl480(?![0-9])' "Ctrl+2"
expect_rtf '\\ls[0-9]' "Ctrl+Shift+B"
formats_document="$document"

# end_program: the program ends on SIGTERM once its work is saved.
end_program() {
  kill -TERM "$program_pid"
  for _ in $(seq 1 200); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$program_pid" 2>/dev/null && fail "the program did not end after saving"
}
end_program

# ---- Tables ----
# Merge Cells has no built-in key: the user's override gives it Ctrl+Alt+M
# (records of command, key count and keys, 32-bit little-endian, in hex).
settings="$HOME/Documents/Quilmere/Quilmere.ini"
mkdir -p "$(dirname "$settings")"
printf '[General]\nHotKeyOverridesEx=EE3E000001000000064D0000\n' >"$settings"
open_copy "$table_source" table.rtf
# The file's cells share one right edge, so its rows show as one column:
# A over E. Shift+Down from A takes both cells.
keys ctrl+Home Down shift+Down ctrl+alt+m
shot format-keys-table
save
grep -qP '\\clvmgf|\\clmgf' "$document" ||
  fail "Ctrl+Alt+M given to Merge Cells: the saved table has no merged cell"
end_program

# ---- LibreOffice's reading ----
# docx_xml <rtf>: LibreOffice's DOCX of the file, its document.xml on one line.
docx_xml() {
  local name
  name="$(basename "$1" .rtf)"
  (cd "$work" && soffice -env:UserInstallation="file://$work/lo-profile" --headless \
    --convert-to docx "$1" --outdir "$work/lo" >/dev/null 2>&1)
  python3 -c 'import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).read("word/document.xml").decode())' \
    "$work/lo/$name.docx" 2>/dev/null
}
# expect_docx <xml> <Perl regex> <what>
expect_docx() { grep -qP "$2" <<<"$1" || fail "LibreOffice's DOCX: $3: no match for $2"; }
if command -v soffice >/dev/null; then
  xml="$(docx_xml "$formats_document")"
  expect_docx "$xml" '<w:b/>(?:(?!</w:r>).)*<w:t[^>]*>This' "the bold word"
  expect_docx "$xml" '<w:b/>(?:(?!</w:r>).)*<w:t[^>]*>[^<]*xy' "the bold \"xy\""
  expect_docx "$xml" '<w:jc w:val="center"/>' "centred"
  expect_docx "$xml" '<w:spacing[^>]*w:line="480"' "double spacing"
  expect_docx "$xml" '<w:numPr>' "bullets"
  xml="$(docx_xml "$document")"
  expect_docx "$xml" '<w:vMerge w:val="restart"/>|<w:gridSpan w:val="2"/>' "merged cells"
else
  echo "LibreOffice is not installed: its reading is not checked"
fi

if [ "$failures" -eq 0 ]; then
  echo "all format-key checks passed"
else
  cat "$work/log"
  rtf_body | head -c 2000
  exit 1
fi
