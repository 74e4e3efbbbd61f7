#!/bin/bash
# Address books in the real program under Xvfb with a window manager, as a
# new user meets them: Insert > Addresses with no book offers to make one;
# Address Books makes "My Address Book 1", whose editor gets a typed
# address, written to the book on OK. After a restart the address is chosen
# and inserted into a document; one Ctrl+Z takes it out whole, and inserted
# again it is saved with the document. The nested dialogs are clicked where
# their pictures at scale 1 place the controls.
# Usage: address_books_test.sh <program> [folder for the screenshots]
set -u
program="$1"
shots="${2:-}"
xvfb_tools="xdotool setxkbmap python3"
. "$(dirname "$0")/xvfb_session.sh"
. "$(dirname "$0")/dialog_steps.sh"
# click_in <caption> <x> <y>: a click at that place of the dialog's inside
# (the places of the dialogs' pictures at scale 1).
click_in() {
  local id
  id="$(dialog "$1")"
  [ -n "$id" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$id")"
  xdotool mousemove $((X + $2)) $((Y + $3)) click 1
  sleep 0.5
}


export QT_LOGGING_RULES="quilmere.shell.debug=true;quilmere.window.debug=true"
start_on_empty_document addresses.rtf
# Insert > Addresses..., clicked where the menu's report puts it.
insert_addresses() {
  open_menu alt+i
  local place
  place="$(item_place "$(last_line "menu Insert shown")" 'Addre&?sses\.\.\.')"
  [ -n "$place" ] || { fail "the Insert menu has no Addresses: $(last_line "menu Insert shown")"; return; }
  # shellcheck disable=SC2086
  xdotool mousemove $place click 1
  sleep 1
}
book_entries() { python3 - "$1" <<'PY'
import sys
text = open(sys.argv[1], encoding="utf-8-sig").read()
print("|".join(block.split("\n")[0] for block in text.replace("\r\n", "\n").strip().split("\n\n")))
PY
}

insert_addresses
answer_box "$work/log" "No address books are currently available." offer-to-make-a-book Return
if ! shown "Address Books"; then
  fail "Yes to the offer showed no Address Books dialog"
else
  keys alt+n
  if ! shown "Create New Address Book"; then
    fail "New... showed no save dialog"
  else
    sleep 0.5
    shot new-address-book
    keys Return
  fi
  sleep 1
  book="$(find "$HOME" -name 'My Address Book 1.txt' | head -1)"
  [ -n "$book" ] || fail "no book file My Address Book 1.txt"
  keys alt+e
  editor="Edit Address Book - My Address Book 1"
  if ! shown "$editor"; then
    fail "Edit... showed no book editor"
  else
    for entry in "Home:1 Main St:Springfield"; do
      IFS=: read -r name first second <<<"$entry"
      click_in "$editor" 496 42
      shown "New Address" || { fail "New... showed no address dialog for $name"; shot no-new-$name; continue; }
      click_in "New Address" 135 61
      xdotool type --delay 40 "$name"
      keys alt+a
      xdotool type --delay 40 "$first"
      keys Return
      xdotool type --delay 40 "$second"
      shot typed-address
      keys Tab Return
      sleep 0.5
    done
    shot book-editor
    click_in "$editor" 424 280
    sleep 1
    [ "$(book_entries "$book")" = "Home" ] ||
      { fail "the book holds $(book_entries "$book")"; cat -A "$book" | head -20; }
  fi
  shown "Address Books" && keys Escape
fi

# A new start lists the book's address, and it goes into the document.
end_not_saving
start_program "$document"
sleep 1
xdotool windowfocus --sync "$window" 2>/dev/null
keys ctrl+End
insert_addresses
if ! shown "Choose Addresses"; then
  fail "Insert > Addresses showed no choice of addresses after the restart"
else
  sleep 0.5
  keys ctrl+a
  shot choose-addresses
  keys Return
  sleep 1
  shot addresses-inserted
  keys ctrl+z
  sleep 0.5
  shot addresses-undone
  # A word typed after the undo makes the document one to save.
  xdotool type --delay 40 "Undone"
  save "Ctrl+Z"
  body | grep -qF "Undone" || fail "the word typed after Ctrl+Z was not saved"
  for text in "1 Main St" "Springfield"; do
    body | grep -qF "$text" && fail "one Ctrl+Z left $text in the document"
  done
  # Inserted once more and saved, the address is in the file.
  insert_addresses
  if shown "Choose Addresses"; then
    keys ctrl+a Return
    sleep 1
    save "Insert addresses"
    for text in "1 Main St" "Springfield"; do
      body | grep -qF "$text" || fail "the document lacks $text"
    done
  else
    fail "Insert > Addresses showed no choice of addresses the second time"
  fi
fi

if [ "$failures" -eq 0 ]; then
  echo "all address book checks passed"
else
  cat "$work/log"
  exit 1
fi
