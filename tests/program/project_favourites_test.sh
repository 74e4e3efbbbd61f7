#!/bin/bash
# Document projects and favourites in the real program under Xvfb with a
# window manager: a project of two copies of a corpus RTF opens with both
# documents and names itself in the title; Favorites > Add to Favorites
# makes the project a favourite (a link file desktops accept), which
# Organize Favorites shows the folder of; File >
# Document Project > Close Document Project closes it with its documents;
# the favourite, chosen from the Favorites menu, opens the project again.
# With reopening on, the settings written at exit name the open project and
# the next start opens it again.
# Screenshots are left to be looked at.
# Usage: project_favourites_test.sh <program> <rtf> [folder for the screenshots]
set -u
xvfb_tools="xdotool desktop-file-validate"
. "$(dirname "$0")/desktop_session.sh"

export QT_LOGGING_RULES="quilmere.shell.debug=true;quilmere.window.debug=true"

title() { xdotool getwindowname "$window" 2>/dev/null; }

# loose <caption>: a pattern of the caption whatever letter the menu
# underlines ("&" may stand before any character).
loose() {
  local out="" c i
  for ((i = 0; i < ${#1}; i++)); do
    c="${1:i:1}"
    [ "$c" = . ] && c='\.'
    out+="&?$c"
  done
  printf '%s' "$out"
}

# click_item <menu line> <caption> <what>
click_item() {
  local place
  place="$(item_place "$1" "$(loose "$2")")"
  [ -n "$place" ] || { fail "no $3 in: $1"; return 1; }
  # shellcheck disable=SC2086
  xdotool mousemove $place click 1
  # Off the bars, where a resting pointer opens nothing.
  xdotool mousemove 900 650
}

# open_bar_menu <title>: opens the main menu of that title by a click.
open_bar_menu() {
  local place before
  eval "$(xdotool getwindowgeometry --shell "$window")"
  place="$(last_line "menu bar item $1 at" | grep -oP 'at \K[0-9]+,[0-9]+' | tr ',' ' ')"
  [ -n "$place" ] || { fail "the log does not place the $1 menu"; return 1; }
  before="$(count "menu $1 shown")"
  # shellcheck disable=SC2086
  xdotool mousemove --window "$window" $place click 1
  wait_for "menu $1 shown" "$before" || fail "the click did not open $1"
  sleep 0.5
}

# listed_windows: the documents the Window menu lists, empty when none.
listed_windows() {
  local before
  before="$(count "menu list windows")"
  open_bar_menu Window >/dev/null
  [ "$(count "menu list windows")" -gt "$before" ] && last_line "menu list windows" | sed 's/.*windows: //'
  xdotool key Escape
  sleep 0.3
}
both_listed() {
  local listed
  listed="$(listed_windows)"
  [[ "$listed" == *alpha.rtf* && "$listed" == *beta.rtf* ]] || fail "$1: the Window menu lists: $listed"
}

project="$work/two.qdpr"
for name in alpha beta; do
  cp "$source" "$work/$name.rtf"
  chmod u+w "$work/$name.rtf"
done
printf 'alpha.rtf\r\n*beta.rtf' >"$project"

# "Reload open documents at startup" on, with the other load-and-save flags
# at their defaults.
settings="$HOME/Documents/Quilmere/Quilmere.ini"
mkdir -p "$(dirname "$settings")"
printf '[LoadSave]\nFlags=%d\n' $((0x5AB3 | 0x40)) >"$settings"

# ---- The project opens with both documents ----
start_program "$project"
wait_until 'title | grep -qF "[Project \"two\"]"' || fail "the title does not name the project: $(title)"
wait_for "first paint" 0
sleep 1
xdotool windowfocus --sync "$window" 2>/dev/null
shot project-opened
both_listed "opened"

# ---- The project becomes a favourite ----
open_bar_menu Favorites
click_item "$(last_line "menu Favorites shown")" 'Add to Favorites...' "Add to Favorites"
pid="$program_pid" answer_box "$work/log" "Would you like to add the active document project \"two\"" \
  project-favourite-question Return
link="$HOME/Documents/Quilmere/Favorites/two.qdpr.desktop"
wait_until '[ -f "$link" ]' || fail "no favourite link $link"
[ -f "$link" ] && { desktop-file-validate "$link" || fail "the link does not validate"; }

# ---- Organize Favorites shows the folder ----
open_bar_menu Favorites
click_item "$(last_line "menu Favorites shown")" 'Organize Favorites...' "Organize Favorites"
visible_window '^Organize Favorites$' "$program_pid" >/dev/null || fail "no Organize Favorites window"
sleep 1
shot organize-favourites
xdotool key Escape
wait_until '! xdotool search --onlyvisible --name "^Organize Favorites$" >/dev/null 2>&1' ||
  fail "Esc left Organize Favorites open"

# ---- Closing the project closes its documents ----
# A loaded machine may show the submenu after the click has passed it by:
# the menus are opened once more when no question came.
for attempt in 1 2; do
  open_bar_menu File
  click_item "$(last_line "menu File shown")" 'Document Project' "Document Project"
  wait_for "menu Document Project shown" "$((attempt - 1))" || fail "the Document Project submenu did not open"
  sleep 0.5
  click_item "$(last_line "menu Document Project shown")" 'Close Document Project' "Close Document Project"
  wait_until 'grep -qF "message: Would you like to save the active document project" "$work/log"' && break
  xdotool key Escape Escape Escape
done
pid="$program_pid" answer_box "$work/log" "Would you like to save the active document project \"two\" before closing?" \
  project-close-question Return
wait_until '! title | grep -qF "[Project"' || fail "the title still names the project: $(title)"
sleep 1
shot project-closed
[ -z "$(listed_windows)" ] || fail "documents stayed open with the project closed"
grep -qF "*$work/beta.rtf" "$project" || fail "the saved project lost its active document: $(cat "$project")"

# ---- The favourite opens the project again ----
open_bar_menu Favorites
shot favourites-menu
click_item "$(last_line "menu Favorites shown")" 'two.qdpr' "the project's favourite"
wait_until 'title | grep -qF "[Project \"two\"]"' || fail "the reopened project is not in the title: $(title)"
sleep 1
shot project-reopened
both_listed "reopened"

# ---- Ended with the project open, the next start reopens it ----
stop_program() {
  kill -TERM "$program_pid"
  for _ in $(seq 1 200); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
}
stop_program
reload="$(python3 -c '
import configparser, sys
settings = configparser.RawConfigParser(strict=False, interpolation=None)
settings.optionxform = str
with open(sys.argv[1], encoding="utf-8", errors="replace") as text:
    settings.read_string(text.read())
print(settings.get("LoadSave", "DocsToReload", fallback=""))' "$settings")"
[ -n "$reload" ] && [ "$(realpath "$reload")" = "$(realpath "$project")" ] ||
  fail "the settings reopen \"$reload\", not the project"
start_program
wait_until 'title | grep -qF "[Project \"two\"]"' || fail "the next start did not reopen the project: $(title)"
wait_for "first paint" 0
sleep 1
shot project-reopened-at-start
both_listed "reopened at start"
stop_program

if [ "$failures" -eq 0 ]; then
  echo "all project and favourites checks passed"
else
  cat "$work/log"
  exit 1
fi
