#!/bin/bash
# The real program under Xvfb with a copy of a corpus RTF open, formatted by
# hot keys only, then saved with Ctrl+S; the saved RTF is read for what each
# key did. Characters: Ctrl+Shift+Right and Ctrl+B make the first word bold;
# End, Ctrl+B with nothing selected and "xy" typed give bold "xy". Pictures
# are left to be looked at.
# Usage: format_keys_test.sh <program> <xqvconv> <rtf> [folder for the screenshots]
set -u
program="$1"
convert="$2"
source="$3"
shots="${4:-}"
[ -f "$source" ] || { echo "skipped: no $source (QUILMERE_SHARED_DIR)"; exit 77; }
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

save
expect_bold "This" "Ctrl+Shift+Right, Ctrl+B"
expect_not_bold "is a test" "Ctrl+Shift+Right, Ctrl+B"
expect_bold "xy" "End, Ctrl+B, typing"
grep -qF "secret.xy" "$work/saved.txt" || fail "\"xy\" is not at the end of the first line"

kill -TERM "$program_pid"
for _ in $(seq 1 200); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$program_pid" 2>/dev/null && fail "the program did not end after saving"

if [ "$failures" -eq 0 ]; then
  echo "all format-key checks passed"
else
  cat "$work/log"
  rtf_body | head -c 2000
  exit 1
fi
