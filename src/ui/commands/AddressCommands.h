// Insert addresses (5100) and Address books (5105): addresses chosen from the
// user's address books go into the document as paragraphs. The dialogs are
// installed by the dialogs' library; until then both commands are disabled.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "output/addresses/AddressBook.h"

namespace qm {

class TDoc;

struct TAddressBookDialogs {
  // The Address Books dialog.
  std::function<void()> manageBooks;
  // The editor choosing several addresses from any book; true on OK, with
  // the chosen entries appended to the list.
  std::function<bool(TAddressList&)> chooseAddresses;
};
void SetAddressBookDialogs(TAddressBookDialogs dialogs);
bool AddressBookDialogsInstalled();

// The folder of the books, with its trailing separator.
std::u16string AddressBookFolder();
// The books of the folder ("*.txt"), sorted by name, as full paths.
std::vector<std::u16string> AddressBookFiles();
// True when a book exists; otherwise offers to make one (the Address Books
// dialog on Yes) and is false either way.
bool AddressBooksAvailable();

// The text inserted for the chosen addresses: each address as paragraphs,
// an empty paragraph between two addresses.
std::u16string AddressInsertionText(const TAddressList& addresses);

// Runs 5100 or 5105 on the document; false for other commands.
bool RunAddressCommand(TDoc& doc, std::int32_t command);

}  // namespace qm
