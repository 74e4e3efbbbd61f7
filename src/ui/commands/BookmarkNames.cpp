// Checking, asking for and using the bookmark names the user types.
#include "ui/commands/BookmarkNames.h"

#include <string_view>
#include <utility>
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
#include "editing/FieldCommands.h"
#include "document/FieldCodes.h"
#include "document/Operations.h"
#include "document/StateFlags.h"
#include "layout/SelectionQueries.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ListStyleCommands.h"

namespace qm {

namespace {

// The name that bulleted pictures keep their pictures under.
constexpr std::u16string_view kReservedBookmarkName = u"_PictureBullets";
// The bookmark commands this file names.
constexpr std::int32_t kCmdRenameBookmark = 4532;
constexpr std::int32_t kCmdSortBookmarksByName = 4534;
constexpr std::int32_t kCmdSortBookmarksByPlace = 4535;
// The optional message that offers to retarget the links of a renamed bookmark.
constexpr int kRenamedBookmarkLinksMessage = 38;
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

// The check of a typed name; `renamed` is the bookmark being renamed, which
// may keep its own name in another case.
bool CheckTypedBookmarkName(const std::u16string& name, const TField* renamed) {
  IUserInterface& ui = UserInterface();
  if (name.empty()) {
    ui.MessageBox(UiText(kTxtValueCannotBeBlank), TMsgKind::kWarning, kBtnOK);
    return false;
  }
  if (!CheckBookmarkName(name)) return false;
  std::u16string mended = name;
  if (MakeBookmarkName(mended)) {
    ui.MessageBox(UiText(kTxtInvalidBookmarkName), TMsgKind::kWarning, kBtnOK);
    return false;
  }
  TDoc* document = CommandContext().ActiveDocument();
  if (!document) return true;
  CollectMarks(*document, kAnyFieldType);
  const TField* existing = FindBookmark(*document, name);
  if (!existing || existing == renamed) return true;
  CommandContext().UpdateUiNow();
  return ui.MessageBox(FormatUiText(kTxtBookmarkExistsDelete, Utf16ToUtf8(name)),
                       TMsgKind::kConfirmation, kBtnYes | kBtnNo) == TMsgResult::kResultYes;
}

// The hyperlinks of the document that lead to the bookmark of that name.
std::vector<TField*> LinksToBookmark(TDoc& document, const std::u16string& name) {
  RefreshFieldList(document);
  std::vector<TField*> links;
  for (TField* field : document.FieldList) {
    if (field->kind != kFieldField || field->fieldType != kFieldTypeHyperlink) continue;
    const THyperlinkParts parts = ParseHyperlinkField(field->text);
    if (parts.address.empty() && SameIgnoringAsciiCase(parts.location, name)) {
      links.push_back(field);
    }
  }
  return links;
}

// Counts the undo steps a series of edits makes and links every one after
// the first to the step before, so that one Undo takes the series back.
class TOneUndoStep {
 public:
  explicit TOneUndoStep(TDoc& document) : doc_(document), last_(document.UndoIndex) {}
  // Called after each edit of the series.
  void Made() {
    if (!doc_.ForEditing() || doc_.UndoIndex <= last_) return;
    if (steps_ > 0) doc_.UndoList[static_cast<std::size_t>(doc_.UndoIndex)]->Flags |= kOpFlagLinked;
    ++steps_;
    last_ = doc_.UndoIndex;
  }

 private:
  TDoc& doc_;
  std::int32_t last_;
  int steps_ = 0;
};

// Points the hyperlinks at the new name, keeping their tips: one undo step.
void RetargetLinks(TDoc& document, const std::vector<TField*>& links, const std::u16string& name) {
  constexpr std::uint8_t kFormatHyperlinksKind = 43;
  auto operation = document.BeginOperation(kFormatHyperlinksKind);
  for (TField* link : links) {
    const THyperlinkParts parts = ParseHyperlinkField(link->text);
    SetFieldText(document, *link, BuildHyperlinkField(u"", name, parts.tip));
  }
  document.SavePostSelection();
  document.EndOperation();
  document.UpdateAfterOperation();
  document.CommitOperation(std::move(operation));
}

std::vector<std::u16string> BookmarkNamesOf(TDoc& document, bool byName) {
  std::vector<std::u16string> names;
  for (const TField* bookmark : Bookmarks(document, byName)) names.push_back(bookmark->text);
  return names;
}

}  // namespace

bool CheckBookmarkName(const std::u16string& name) {
  if (!SameIgnoringAsciiCase(name, kReservedBookmarkName)) return true;
  UserInterface().MessageBox(
      FormatUiText(kTxtReservedBookmarkNameChooseAnother, Utf16ToUtf8(kReservedBookmarkName)),
      TMsgKind::kInformation, kBtnOK);
  return false;
}

bool CheckNewBookmarkName(const std::u16string& name) {
  return CheckTypedBookmarkName(name, nullptr);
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

bool RenameBookmark(TDoc& document, const std::u16string& name) {
  CollectMarks(document, kAnyFieldType);
  TField* bookmark = FindBookmark(document, name);
  if (!bookmark) return false;
  const std::u16string oldName = bookmark->text;
  std::u16string newName = oldName;
  if (!ExecStrEditDialog(GetCommandManager().GetCaption(kCmdRenameBookmark), newName,
                         kMaxBookmarkNameLength, [bookmark](const std::u16string& typed) {
                           return CheckTypedBookmarkName(typed, bookmark);
                         })) {
    return false;
  }
  if (newName == oldName) return true;
  const TFlagScope panelEdit(document, kFlagKeepPanelState, true);
  TOneUndoStep step(document);
  // Two bookmarks never share a name: the one the user agreed to replace goes first.
  if (const TField* other = FindBookmark(document, newName); other && other != bookmark) {
    std::u16string otherName = other->text;
    PerformCommand(document, dcRemoveBookmark, &otherName);
    step.Made();
  }
  PerformCommand(document, dcEditField, bookmark, reinterpret_cast<std::intptr_t>(&newName));
  step.Made();
  if (const std::vector<TField*> links = LinksToBookmark(document, oldName); !links.empty()) {
    if (UserInterface().OptionalMessage(kRenamedBookmarkLinksMessage,
                                        UiText(kTxtRenamedBookmarkWasTarget),
                                        TMsgKind::kConfirmation,
                                        kBtnYes | kBtnNo) == TMsgResult::kResultYes) {
      // Undone with the rename: an Undo that brought the old name back
      // alone would leave these links broken.
      RetargetLinks(document, links, newName);
      step.Made();
    }
  }
  RefreshObjectPlaces(document);
  CommandContext().RequestUiUpdate();
  SelectBrokenHyperlinks(document);
  return true;
}

int ItemAfterDeletion(const std::vector<bool>& selected, int focused) {
  const int count = static_cast<int>(selected.size());
  if (focused < 0 || focused >= count) focused = 0;
  for (int i = focused; i < count; ++i) {
    if (!selected[static_cast<std::size_t>(i)]) return i;
  }
  for (int i = focused - 1; i >= 0; --i) {
    if (!selected[static_cast<std::size_t>(i)]) return i;
  }
  return -1;
}

void DeleteBookmarks(TDoc& document, const std::vector<std::u16string>& names) {
  {
    const TFlagScope panelEdit(document, kFlagKeepPanelState, true);
    TOneUndoStep step(document);
    for (std::u16string name : names) {
      PerformCommand(document, dcRemoveBookmark, &name);
      step.Made();
    }
    RefreshObjectPlaces(document);
  }
  CommandContext().RequestUiUpdate();
  SelectBrokenHyperlinks(document);
}

void LinkSelectionToBookmark(TDoc& document, const std::u16string& name) {
  const TFlagScope panelEdit(document, kFlagKeepPanelState, true);
  TOneUndoStep step(document);
  CollectMarks(document, kAnyFieldType);
  if (!document.MarkedHyperlinks.empty()) {
    // The links give way to the new one; undo lists the pair as a link change.
    constexpr std::uint8_t kFormatHyperlinksKind = 43;
    if (document.ForEditing()) document.KindOverride = kFormatHyperlinksKind;
    PerformCommand(document, dcDeactivateHyperlinks);
    document.KindOverride = 255;
    step.Made();
  }
  std::u16string code = BuildHyperlinkField(u"", name, u"");
  PerformCommand(document, dcSetHyperlink, &code);
  step.Made();
  CommandContext().RequestUiUpdate();
}

bool ExecChooseBookmarkDialog(TDoc& document, std::u16string& name) {
  TBookmarkChoice choice;
  choice.byName = BookmarksSortedByName();
  choice.names = BookmarkNamesOf(document, choice.byName);
  choice.name = name;
  choice.sort = [&document](bool byName) {
    ExecuteCommand(byName ? kCmdSortBookmarksByName : kCmdSortBookmarksByPlace);
    return BookmarkNamesOf(document, BookmarksSortedByName());
  };
  if (!UserInterface().ExecChooseBookmarkDialog(choice)) return false;
  name = choice.name;
  return true;
}

namespace {
// Installed once by the program, as the other windows' services are.
TBookmarkPanelRunner& PanelRunner() {
  static TBookmarkPanelRunner runner;
  return runner;
}
}  // namespace

void SetBookmarkPanelRunner(TBookmarkPanelRunner runner) { PanelRunner() = std::move(runner); }

bool BookmarkPanelInstalled() { return static_cast<bool>(PanelRunner()); }

bool RunBookmarkPanelCommand(std::int32_t command) {
  if (command != 4530 && command != 4532 && command != 4533 && command != 4536) return false;
  if (!PanelRunner()) CommandToolMissing(command, "the bookmarks panel");
  PanelRunner()(command);
  return true;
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
