// Checking, asking for and using the bookmark names the user types.
#include "ui/commands/BookmarkNames.h"

#include <string_view>
#include <vector>

#include "core/Errors.h"
#include "core/settings/ConfigMan.h"
#include "core/text/CharClasses.h"
#include "core/text/Unicode.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "document/Document.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "editing/Bookmarks.h"
#include "editing/CommandDispatcher.h"
#include "layout/SelectionQueries.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"

namespace qm {

namespace {

// The name that bulleted pictures keep their pictures under.
constexpr std::u16string_view kReservedBookmarkName = u"_PictureBullets";
// The general option bit of sorting the bookmark lists by name.
constexpr std::uint32_t kBookmarksByNameFlag = 1u << 17;

bool SameIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
  };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A name keeps only word characters and "_", and does not begin with a digit.
bool NameNeedsReplacements(const std::u16string& name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (c == u'_') continue;
    if (!IsWordChar(c) || (i == 0 && c >= u'0' && c <= u'9')) return true;
  }
  return false;
}

}  // namespace

bool CheckNewBookmarkName(const std::u16string& name) {
  IUserInterface& ui = UserInterface();
  if (name.empty()) {
    ui.MessageBox(UiText(kTxtValueCannotBeBlank), TMsgKind::kWarning, kBtnOK);
    return false;
  }
  if (SameIgnoringAsciiCase(name, kReservedBookmarkName)) {
    ui.MessageBox(FormatUiText(kTxtReservedBookmarkNameChooseAnother, Utf16ToUtf8(name)),
                  TMsgKind::kWarning, kBtnOK);
    return false;
  }
  if (NameNeedsReplacements(name)) {
    ui.MessageBox(UiText(kTxtInvalidBookmarkName), TMsgKind::kWarning, kBtnOK);
    return false;
  }
  TDoc* document = CommandContext().ActiveDocument();
  if (!document) return true;
  CollectMarks(*document, kAnyFieldType);
  if (!FindBookmark(*document, name)) return true;
  CommandContext().UpdateUiNow();
  return ui.MessageBox(FormatUiText(kTxtBookmarkExistsDelete, Utf16ToUtf8(name)),
                       TMsgKind::kConfirmation, kBtnYes | kBtnNo) == TMsgResult::kResultYes;
}

void InsertNamedBookmark(TDoc& document, const std::u16string& name) {
  std::u16string copy = name;
  // Two bookmarks never share a name: the one the user agreed to replace goes first.
  const bool replacing = FindBookmark(document, copy) != nullptr;
  if (replacing) {
    // Marks are no characters: the selection's ranges stay where they were.
    const TCompoundFragment selection = document.Selection;
    const TDocPos caret = document.Caret;
    PerformCommand(document, dcRemoveBookmark, &copy);
    document.Selection = selection;
    document.Caret = caret;
  }
  PerformCommand(document, dcInsertBookmark, &copy);
  if (replacing) LinkNestedOperation(document);
  RefreshObjectPlaces(document);
}

bool NewBookmark(TDoc& document) {
  std::u16string name = SuggestBookmarkName(document, document.Selection.Range(0));
  if (name.size() > static_cast<std::size_t>(kMaxBookmarkNameLength)) {
    name.resize(static_cast<std::size_t>(kMaxBookmarkNameLength));
  }
  if (!ExecStrEditDialog(GetCommandManager().GetCaption(4531), name, kMaxBookmarkNameLength,
                         CheckNewBookmarkName)) {
    return false;
  }
  InsertNamedBookmark(document, name);
  CommandContext().RefreshPanelsAfterCommand(document, 4531);
  CommandContext().UpdateUiNow();
  return true;
}

void GoToBookmarkItem(int index) {
  TDoc* document = CommandContext().ActiveDocument();
  if (!document || index < 0) return;
  const std::vector<TField*>& list = Bookmarks(*document, BookmarksSortedByName());
  if (static_cast<std::size_t>(index) >= list.size()) return;
  const std::u16string name = list[static_cast<std::size_t>(index)]->text;
  GoToBookmark(*document, name, false, nullptr);
}

bool BookmarksSortedByName() {
  return (static_cast<std::uint32_t>(GetConfigMan().Options().general.flags) &
          kBookmarksByNameFlag) != 0;
}

void SetBookmarksSortedByName(bool byName) {
  auto& flags = GetConfigMan().Options().general.flags;
  auto bits = static_cast<std::uint32_t>(flags);
  bits = byName ? bits | kBookmarksByNameFlag : bits & ~kBookmarksByNameFlag;
  flags = static_cast<std::int32_t>(bits);
}

}  // namespace qm
