#!/bin/bash
# The real program under Xvfb: F1 in Page Settings hands the topic's help
# page to the desktop's opener (a recording stand-in on PATH), once for
# two presses, and Help > About (through a key the settings file gives it)
# shows the About box, which Esc closes.
# Usage: help_about_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"

mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<SH
#!/bin/sh
printf '%s\n' "\$*" >>"$work/opened"
SH
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

# 260 (Page Settings) Ctrl+Alt+J, 101220 (About) Ctrl+Alt+B.
hot_key_overrides 0401000001000000064A0000 648B01000100000006420000
# The help is on the site the settings name; none is built in.
printf 'WebSite=https://help.example.org/\n' >>"$HOME/Documents/Quilmere/Quilmere.ini"
printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs22 Hello world\\par}' >"$work/source.rtf"
setxkbmap us
start_window_manager
open_copy "$work/source.rtf" help.rtf
. "$(dirname "$0")/dialog_steps.sh"

keys ctrl+alt+j
shown="$(dialog "Page Settings")"
if [ -z "$shown" ]; then
  fail "Ctrl+Alt+J did not open Page Settings"
else
  keys F1 F1
  sleep 1
  expected="https://help.example.org/en/help/_page_settings.htm"
  [ "$(cat "$work/opened" 2>/dev/null)" = "$expected" ] \
    || fail "F1 twice opened '$(cat "$work/opened" 2>/dev/null)', not $expected once"
  keys Escape
fi

keys ctrl+alt+b
about="$(dialog "About Quilmere Word Processor")"
if [ -z "$about" ]; then
  fail "Help > About showed no About box"
else
  shot help-about-box
  keys Escape
  sleep 0.5
  [ -z "$(xdotool search --onlyvisible --name '^About Quilmere Word Processor$' 2>/dev/null)" ] \
    || fail "Esc left the About box open"
fi

if [ "$failures" -eq 0 ]; then echo "all help and about checks passed"; else exit 1; fi
