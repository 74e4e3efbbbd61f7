/*
 * Runs the two address commands through dialogs that are installed from outside and kept in the
 * program state. Inserting first makes sure that a book exists, then lets the user choose entries,
 * turns them into one text and types it into the document as a single command. The dialogs must be
 * installed before either command runs.
 */
#include "ui/commands/AddressCommands.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "core/Errors.h"
#include "core/ProgramState.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "document/Document.h"
#include "document/StateFlags.h"
#include "editing/CommandDispatcher.h"
#include "core/TextLocalization.h"
#include "resources/UiTexts.h"

namespace qm {
namespace {

constexpr std::int32_t kCmdInsertAddresses = 5100;
constexpr std::int32_t kCmdAddressBooks = 5105;
constexpr char16_t kParagraphMark = 13;

TAddressBookDialogs& InstalledDialogs() { return ProgramState().Part<TAddressBookDialogs>(); }

void InsertAddresses(TDoc& doc) {
  if (!AddressBooksAvailable()) return;
  TAddressList chosen;
  if (!InstalledDialogs().chooseAddresses(chosen) || chosen.empty()) return;
  std::u16string text = AddressInsertionText(chosen);
  // The scope is a named object so that it lasts past the command below; a temporary would end at
  // once.
  const TFlagScope keepLanguage(doc, kFlagKeepCallerLanguage);
  PerformCommand(doc, dcTypeText, &text, 0);
}

}  // namespace

void SetAddressBookDialogs(TAddressBookDialogs dialogs) { InstalledDialogs() = std::move(dialogs); }

bool AddressBookDialogsInstalled() {
  const TAddressBookDialogs& dialogs = InstalledDialogs();
  return dialogs.manageBooks && dialogs.chooseAddresses;
}

std::u16string AddressBookFolder() {
  std::u16string folder = GetConfigMan().Options().envelopes.addressBookFolder;
  // An empty setting stays empty, since adding the slash would turn it into the root folder.
  if (!folder.empty() && folder.back() != u'/') folder += u'/';
  return folder;
}

std::vector<std::u16string> AddressBookFiles() {
  std::vector<std::u16string> books;
  std::error_code error;
  // With the error code, a folder that cannot be opened yields no entries instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(
           std::filesystem::path(AddressBookFolder()), error)) {
    if (entry.is_regular_file(error) && entry.path().extension() == ".txt") {
      books.push_back(entry.path().u16string());
    }
  }
  // Directory iteration has no fixed order.
  std::sort(books.begin(), books.end());
  return books;
}

bool AddressBooksAvailable() {
  if (!AddressBookFiles().empty()) return true;
  const TMsgResult answer = UserInterface().MessageBox(
      UiText(kTxtNoAddressBooksCurrentlyAvailable), TMsgKind::kConfirmation, kBtnYes | kBtnNo);
  // The result stays false even if a book was just made, so the insertion ends and has to be
  // started again.
  if (answer == kResultYes) InstalledDialogs().manageBooks();
  return false;
}

std::u16string AddressInsertionText(const TAddressList& addresses) {
  std::u16string text;
  for (const TEnvAddress& entry : addresses) {
    // Each address already ends with a mark, so this second one makes the empty paragraph: "A",
    // CR, LF, "B" followed by "C" gives A, mark, B, mark, mark, C, mark.
    if (!text.empty()) text += kParagraphMark;
    for (const char16_t c : entry.address) {
      // Dropping LF and turning CR into the mark makes a CR LF pair one paragraph end, not two.
      if (c != u'\n') text += c == u'\r' ? kParagraphMark : c;
    }
    text += kParagraphMark;
  }
  return text;
}

bool RunAddressCommand(TDoc& doc, std::int32_t command) {
  if (command != kCmdInsertAddresses && command != kCmdAddressBooks) return false;
  Check(AddressBookDialogsInstalled(), "an address command without the address book dialogs");
  if (command == kCmdAddressBooks) {
    InstalledDialogs().manageBooks();
  } else {
    InsertAddresses(doc);
  }
  return true;
}

}  // namespace qm
