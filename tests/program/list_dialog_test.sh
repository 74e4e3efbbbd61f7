#!/bin/bash
# The List dialog in the real program under Xvfb with a window manager, in
# one run. Three paragraphs selected, Paragraph, List... opens it: the
# Outline tab, a double click on the "1.1.1." gallery cell, and level 1's
# text edited to "Step %1:" (typed, with the level's number inserted from
# "Insert level number"); OK numbers the paragraphs "Step 1:" .. "Step 3:".
# Then the Simple bulleted tab with a picture chosen for the bullet (the
# picture dialog opens in the clip library's bullets folder) and enlarged to
# a fixed 36 pt in Picture Size. The large preview of the outline offers
# its full preview. Each visit changes the text on
# the screen and Ctrl+Z brings back the picture it had before; the steps
# redone with Ctrl+Y and saved are in the RTF's level text. Pictures are
# left to be looked at.
# Usage: list_dialog_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap xprop fvwm import compare convert"
. "$(dirname "$0")/xvfb_session.sh"
setxkbmap us
start_window_manager
printf '%s' '{\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24 Alpha\par Beta\par Gamma\par}' >"$work/plain.rtf"
# A small picture for the bullet, in the clip library's bullets folder,
# where "Picture..." looks first, among GIF images.
bullets="$HOME/Documents/Quilmere/Clip Library/Images/Bullets"
mkdir -p "$bullets"
convert -size 24x24 xc:'#2060C0' -fill white -draw 'circle 12,12 12,5' "$bullets/dot.gif"
export QT_LOGGING_RULES="quilmere.shell.debug=true;quilmere.window.debug=true;quilmere.floating.debug=true"
open_copy "$work/plain.rtf" lists.rtf

rtf_body() {
  local rtf
  rtf="$(tr -d '\r\n' <"$document")"
  printf '%s' "$rtf"
}
save() { save_by_keys || fail "Ctrl+S did not save: $1"; }

dialog_up() {
  visible_window "^$1\$" "$program_pid" >/dev/null || { fail "no $1 dialog"; return 1; }
  sleep 0.4
}
dialog_gone() {
  for _ in $(seq 1 100); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || break
    sleep 0.05
  done
  xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 && fail "the $1 dialog did not close"
  # The pointer off the toolbars, whose buttons open pop-ups on hovering.
  xdotool mousemove 700 700
  xdotool windowfocus --sync "$window" 2>/dev/null
  sleep 0.4
}
# click_in <title> <x> <y> [double]: a click at a point of the dialog's
# client area.
click_in() {
  local id
  id="$(xdotool search --onlyvisible --name "^$1\$" | head -1)"
  xdotool mousemove --window "$id" "$2" "$3"
  sleep 0.1
  if [ "${4:-}" = double ]; then
    xdotool click --repeat 2 --delay 120 1
  else
    xdotool click 1
  fi
  sleep 0.3
}

open_list_dialog() {
  xdotool key ctrl+a
  sleep 0.3
  open_menu alt+p
  # "Align Left" shares the L: the item is clicked.
  local place
  place="$(item_place "$(last_line "menu Paragraph shown")" '&?L&?i&?s&?t\.\.\.')"
  [ -n "$place" ] || { fail "the Paragraph menu has no List item"; return 1; }
  # shellcheck disable=SC2086
  xdotool mousemove $place click 1
  dialog_up "List"
}

# full_preview: the pointer over the large preview, which cannot show all
# nine levels, brings the "Full preview" button; pressing it shows them all
# over the dialog, and a key press takes that away again.
full_preview() {
  local before place
  before="$(count "full preview button at")"
  xdotool mousemove --window "$(xdotool search --onlyvisible --name '^List$' | head -1)" 70 100
  sleep 0.2
  xdotool mousemove_relative 2 2
  wait_until "[ \"\$(count 'full preview button at')\" -gt $before ]" ||
    { fail "no Full preview button over the List dialog's preview"; return; }
  place="$(last_line "full preview button at" | sed 's/.* at \([0-9]*\),\([0-9]*\) \([0-9]*\)x.*/\1 \2 \3/')"
  read -r px py side <<<"$place"
  xdotool mousemove $((px + side / 2)) $((py + side / 2))
  sleep 0.3
  before="$(count "full preview shown")"
  xdotool click 1
  wait_until "[ \"\$(count 'full preview shown')\" -gt $before ]" ||
    fail "the Full preview button showed no preview"
  sleep 0.3
  shot list-dialog-full-preview
  xdotool key shift
  sleep 0.3
}

# step_list: the "1.1.1." outline with level 1 reading "Step %1:".
step_list() {
  open_list_dialog || return
  # The Outline tab, then the second outline entry of the gallery (the
  # first cell is "(No list)").
  click_in List 500 24
  click_in List 342 487 double
  shot list-dialog-outline-loaded
  full_preview
  xdotool key alt+t End BackSpace BackSpace BackSpace BackSpace
  xdotool type --delay 30 "Step "
  xdotool key alt+e Down
  sleep 0.3
  xdotool type --delay 30 ":"
  sleep 0.3
  shot list-dialog-step-text
  xdotool key Return
  dialog_gone List
}

# picture_bullet: the Simple bulleted tab, a picture for the bullet and a
# fixed 36 pt size for it.
picture_bullet() {
  open_list_dialog || return
  click_in List 220 24
  xdotool key alt+p
  if visible_window "Open Picture|Insert Picture|Picture" "$program_pid" >/dev/null; then
    sleep 0.5
    shot bullet-picture-folder
    # The name alone: the dialog opened in the bullets folder.
    xdotool type --delay 10 "dot.gif"
    xdotool key Return
    sleep 0.5
  else
    fail "no picture dialog"
  fi
  xdotool key alt+z
  if dialog_up "Bullet Picture Size"; then
    xdotool key alt+f ctrl+a
    xdotool type --delay 30 "36"
    sleep 0.3
    shot bullet-picture-size
    xdotool key Return
    dialog_gone "Bullet Picture Size"
  fi
  shot list-dialog-picture-bullet
  xdotool key Return
  dialog_gone List
}

press key ctrl+Home
# The text selected, as each visit leaves it.
xdotool key ctrl+a
text_area start

# ---- A picture bullet, enlarged, then undone ----
picture_bullet
shot list-picture-bullet
changed_from start "picture bullet"
xdotool key ctrl+z
back_to start "picture bullet"

# ---- "Step 1:" .. "Step 3:", undone, redone and saved ----
step_list
shot list-steps
changed_from start "step list"
xdotool key ctrl+z
back_to start "step list"
xdotool key ctrl+y
save "step list"
rtf_body | grep -qP "leveltext[^}]*Step \\\\'00:" || fail "the saved level text is not \"Step %1:\": $(rtf_body | grep -o 'leveltext[^}]*' | head -3)"

kill -TERM "$program_pid"
for _ in $(seq 1 200); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done

if [ "$failures" -eq 0 ]; then
  echo "all list dialog checks passed"
else
  cat "$work/log" | tail -40
  exit 1
fi
