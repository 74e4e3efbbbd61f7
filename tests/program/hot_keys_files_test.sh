#!/bin/bash
# The real program under Xvfb with a copy of a corpus RTF open, driven by
# hot keys only: Ctrl+N, two lines typed, Ctrl+A, Ctrl+C, Ctrl+End, Ctrl+V
# twice and Ctrl+Z once, Ctrl+S to a new name through the save dialog,
# Ctrl+W, then Ctrl+O of the saved file, a third line typed at its end and
# Ctrl+S again. The saved text is checked with xqvconv and, when it is
# installed, with LibreOffice's reading of the file. Pictures are left to be
# looked at.
# Usage: hot_keys_files_test.sh <program> <xqvconv> <rtf> [folder for the screenshots]
set -u
program="$1"
convert="$2"
source="$3"
shots="${4:-}"
[ -f "$source" ] || { echo "skipped: no $source (QUILMERE_SHARED_DIR)"; exit 77; }
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"
setxkbmap us
open_copy "$source" corpus-copy.rtf
saved="$work/typed.rtf"

# Waits until a top-level window of the program whose caption matches shows.
wait_for_window() {
  for _ in $(seq 1 100); do
    xdotool search --pid "$program_pid" --name "$1" >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  return 1
}
# Types a path into the focused file dialog's name box and accepts it.
answer_file_dialog() {
  wait_for_window "$1" || { fail "no \"$1\" dialog"; return; }
  sleep 0.5
  xdotool key --delay 50 ctrl+a
  xdotool type --delay 20 "$2"
  shot "hot-keys-files-$3"
  xdotool key Return
  sleep 1
}

xdotool key --delay 100 ctrl+n
sleep 1
xdotool type --delay 30 "First typed line"
xdotool key --delay 30 Return
xdotool type --delay 30 "Second typed line"
xdotool key --delay 100 ctrl+a ctrl+c ctrl+End ctrl+v ctrl+v ctrl+z
sleep 0.5
shot hot-keys-files-new
xdotool key --delay 100 ctrl+s
answer_file_dialog "Save As" "$saved" save-as
# A loaded machine may take longer than the dialog's second to write it.
for _ in $(seq 1 100); do [ -f "$saved" ] && break; sleep 0.1; done
[ -f "$saved" ] || fail "Ctrl+S did not save $saved"
xdotool key --delay 100 ctrl+w
sleep 1
xdotool key --delay 100 ctrl+o
answer_file_dialog "Open" "$saved" open
xdotool key --delay 100 ctrl+End
xdotool type --delay 30 " and more"
xdotool key --delay 100 ctrl+s
sleep 1
shot hot-keys-files-reopened

"$convert" "$saved" "$work/typed.txt" >/dev/null 2>&1 || fail "the saved file does not open"
# The paste lands after the second line's text, with a space between the
# words (smart spacing); the first paste stays, the second is undone. The
# copy held the last paragraph mark, so the end is a new empty paragraph,
# where the text typed after reopening goes; AutoCorrect capitalises its
# first word, which starts a sentence.
expected="$(printf 'First typed line\nSecond typed line First typed line\nSecond typed line\n And more')"
ours="$(tr -d '\r' <"$work/typed.txt" | sed -e '/^$/d')"
[ "$ours" == "$expected" ] || fail "xqvconv reads: $(printf '%q' "$ours")"

if command -v soffice >/dev/null; then
  (cd "$work" && soffice -env:UserInstallation="file://$work/lo-profile" --headless \
    --convert-to txt:Text "$saved" --outdir "$work/lo" >/dev/null 2>&1)
  theirs="$(tr -d '\r' <"$work/lo/typed.txt" 2>/dev/null | sed -e 's/^\xef\xbb\xbf//' -e '/^$/d')"
  [ "$theirs" == "$expected" ] || fail "LibreOffice reads: $(printf '%q' "$theirs")"
else
  echo "LibreOffice is not installed: its reading is not checked"
fi

if [ "$failures" -eq 0 ]; then
  echo "all file hot-key checks passed"
else
  cat "$work/log"
  exit 1
fi
