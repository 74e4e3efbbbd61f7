#!/bin/bash
# Saves of the real program under Xvfb, killed (kill -9) at a random moment:
# a copy of long.rtf is opened, a word typed at its start, and then either
# Ctrl+S saves it in place or F12 (Save As) saves it over a second existing
# copy. Whenever the program dies, the target holds either its old bytes or
# a complete file: xqvconv reads the typed word and the whole text, and
# LibreOffice reads each differing complete file. Runs alternate between the
# two saves; QUILMERE_SAVE_KILL_RUNS sets how many (6 by default).
# Usage: save_kill_test.sh <program> <xqvconv> <long.rtf> [folder for the screenshots]
set -u
program="$1"
convert="$2"
source="$3"
shots="${4:-}"
runs="${QUILMERE_SAVE_KILL_RUNS:-6}"
[ -f "$source" ] || { echo "skipped: no $source (QUILMERE_SHARED_DIR)"; exit 77; }
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"
setxkbmap us

"$convert" "$source" "$work/original.txt" >/dev/null 2>&1 || { echo "skipped: $source does not convert"; exit 77; }
original_words="$(wc -w <"$work/original.txt")"
kept=0
complete=0
checked_by_libreoffice=""

# A complete save: our reader finds the typed word first and every word of
# the original after it; LibreOffice reads the same number of words when it
# has not yet read a file of that content.
check_complete() {
  local file=$1
  "$convert" "$file" "$work/saved.txt" >/dev/null 2>&1 || { fail "run $run: $file does not open"; return; }
  local words
  words="$(wc -w <"$work/saved.txt")"
  head -c 200 "$work/saved.txt" | grep -q "Killed" || fail "run $run: the typed word is not at the start"
  [ "$words" -eq $((original_words + 1)) ] || fail "run $run: $words words, not $((original_words + 1))"
  command -v soffice >/dev/null || return
  local digest
  digest="$(sed -e 's/{\\\(creatim\|revtim\|printim\)[^}]*}//g' "$file" | md5sum | cut -c1-32)"
  [[ "$checked_by_libreoffice" == *"$digest"* ]] && return
  checked_by_libreoffice+=" $digest"
  rm -rf "$work/lo"
  cp "$file" "$work/lo-input.rtf"
  soffice -env:UserInstallation="file://$work/lo-profile" --headless --convert-to txt:Text \
    "$work/lo-input.rtf" --outdir "$work/lo" >/dev/null 2>&1
  local theirs
  theirs="$(wc -w <"$work/lo/lo-input.txt" 2>/dev/null || echo 0)"
  [ "$theirs" -gt $((original_words * 95 / 100)) ] || fail "run $run: LibreOffice reads $theirs words"
}

for run in $(seq 1 "$runs"); do
  open_copy "$source" long.rtf
  target="$document"
  if ((run % 2 == 0)); then
    target="$work/other.rtf"
    cp "$source" "$target"
    chmod u+w "$target"
  fi
  cp "$target" "$work/before.rtf"
  sleep 1
  xdotool key --delay 50 ctrl+Home
  xdotool type --delay 30 "Killed "
  if ((run % 2 == 1)); then
    xdotool key ctrl+s
  else
    xdotool key F12
    sleep 1.5
    xdotool key --delay 50 ctrl+a
    xdotool type --delay 10 "$target"
    xdotool key Return
    sleep 0.7
    [ "$run" -eq 2 ] && shot save-kill-replace-question
    xdotool key alt+y
  fi
  sleep "0.$(printf '%03d' $((RANDOM % 250)))"
  kill -KILL "$program_pid" 2>/dev/null
  wait "$program_pid" 2>/dev/null
  if cmp -s "$target" "$work/before.rtf"; then
    kept=$((kept + 1))
  else
    complete=$((complete + 1))
    check_complete "$target"
  fi
  rm -f "$work"/*.tmp* "$work"/.*.tmp* 2>/dev/null
done
echo "$runs saves killed: $kept left the old bytes, $complete complete new files"
[ "$complete" -gt 0 ] || echo "note: no save completed before its kill"

if [ "$failures" -eq 0 ]; then
  echo "all save-kill checks passed"
else
  cat "$work/log"
  exit 1
fi
