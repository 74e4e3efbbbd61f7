#!/bin/bash
# Hyphenation in the real program under Xvfb with a window manager: a narrow
# page of long English words, the Hyphenation dialog (Ctrl+Alt+J) ticks
# automatic hyphenation and the words break with hyphens at the line ends;
# saved, the RTF says so. Opened again, Manual asks to switch automatic
# hyphenation off and then asks word by word in the manual dialog above the
# bottom of the window; Hyphenate puts an optional hyphen into the text.
# Pictures of the dialogs and the columns are left to be looked at.
# Usage: hyphenation_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap"
. "$(dirname "$0")/xvfb_session.sh"

# 870 (Hyphenation) on Ctrl+Alt+J.
hot_key_overrides 6603000001000000064A0000
words="Internationalization characteristically accompanies extraordinary typographical \
considerations, notwithstanding overwhelmingly incomprehensible hyphenation responsibilities."
printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\paperw4400\\paperh8000\\margl500\\margr500\\hyphauto0\\f0\\fs24\\lang1033 %s\\par}' \
  "$words" >"$work/source.rtf"
setxkbmap us
start_window_manager
open_copy "$work/source.rtf" hyphenation.rtf
. "$(dirname "$0")/dialog_steps.sh"

# hyphenation_dialog <what>: Ctrl+Alt+J opens the Hyphenation dialog.
hyphenation_dialog() {
  keys ctrl+alt+j
  [ -n "$(dialog "Hyphenation: English \(United States\)")" ] && return
  fail "$1: Ctrl+Alt+J opened no Hyphenation dialog"
  return 1
}

shot hyphenation-off
if hyphenation_dialog "automatic"; then
  keys alt+a
  shot hyphenation-options
  keys Return
  sleep 1
  shot hyphenation-on
  save "automatic hyphenation"
  expect_rtf '\\hyphauto1' "automatic hyphenation saved"
fi

if hyphenation_dialog "manual"; then
  keys alt+m
  sleep 1
  shot hyphenation-switch-off-question
  keys alt+y
  manual="$(dialog "Manual Hyphenation: English \(United States\)")"
  if [ -z "$manual" ]; then
    fail "Manual asked no word"
  else
    shot manual-hyphenation
    eval "$(xdotool getwindowgeometry --shell "$window")"
    main_bottom=$((Y + HEIGHT))
    eval "$(xdotool getwindowgeometry --shell "$manual")"
    [ $((Y + HEIGHT)) -lt "$main_bottom" ] || fail "the manual dialog is not above the window's bottom"
    keys alt+h
    sleep 0.5
    # The pass asks about the next line end, if any; Cancel ends it.
    [ -n "$(dialog "Manual Hyphenation: English \(United States\)")" ] && keys Escape
    sleep 1
    shot manual-hyphenation-done
    save "manual hyphenation"
    body | grep -q '\\hyphauto1' && fail "automatic hyphenation was not switched off"
    expect_rtf '\\-' "an optional hyphen placed by hand"
  fi
fi

if [ "$failures" -eq 0 ]; then echo "all hyphenation checks passed"; else exit 1; fi
