#!/bin/bash
# The small settings dialogs in the real program under Xvfb with a window
# manager: Document Formats & Templates from its command, with the Plain
# Text Files settings behind its button, and Clip Library Options from
# theirs. Plain Text chosen as the format of new documents and a fixed
# Unicode encoding reach the settings file the program writes at its end.
# The dialogs' pictures are left to be looked at.
# Usage: small_settings_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"

# Document formats & templates (643) on Ctrl+Alt+K, Clip Library Options
# (5215) on Ctrl+Alt+Q.
hot_key_overrides 8302000001000000064B0000 5F1400000100000006510000
settings="$HOME/Documents/Quilmere/Quilmere.ini"
printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24\\lang1033 Settings\\par}' >"$work/source.rtf"
setxkbmap us
start_window_manager
open_copy "$work/source.rtf" settings.rtf
. "$(dirname "$0")/dialog_steps.sh"

keys ctrl+alt+k
formats="$(dialog "Document Formats & Templates")"
if [ -z "$formats" ]; then
  fail "Ctrl+Alt+K showed no Document Formats & Templates dialog"
else
  sleep 0.5
  # The default format's list: its last item is Plain Text.
  keys alt+d End
  shot small-settings-formats
  # Alt+T is the template's too: the second press reaches the button.
  keys alt+t alt+t space
  plain="$(dialog "Plain Text Files")"
  if [ -z "$plain" ]; then
    fail "the button showed no Plain Text Files dialog"
  else
    # "always use", then Unicode (the third encoding) with LF only.
    keys alt+a alt+c Home Down Down alt+e End Up
    shot small-settings-plain-text
    keys Return
  fi
  sleep 0.5
  # Return on the focused button would open Plain Text Files again.
  keys alt+f Return
  sleep 0.5
  xdotool search --onlyvisible --name '^Document Formats & Templates$' >/dev/null &&
    fail "Return left Document Formats & Templates open"
fi

keys ctrl+alt+q
clips="$(dialog "Clip Library Options")"
if [ -z "$clips" ]; then
  fail "Ctrl+Alt+Q showed no Clip Library Options dialog"
else
  sleep 0.5
  shot small-settings-clip-library
  keys Escape
  sleep 0.5
  xdotool search --onlyvisible --name '^Clip Library Options$' >/dev/null &&
    fail "Escape left Clip Library Options open"
fi

# The settings are written when the program ends.
kill -TERM "$program_pid"
for _ in $(seq 1 200); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
for line in DefDocFmt=TXT TxtEncoding=2 TxtLineEnd=2; do
  tr -d '\r' <"$settings" | grep -qx "$line" || fail "the settings file has no $line"
done

if [ "$failures" -eq 0 ]; then
  echo "all small settings checks passed"
else
  cat "$work/log"
  exit 1
fi
