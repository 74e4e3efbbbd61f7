// The close question of a document window.
#include "ui/windows/DocClosing.h"

#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "document/DocWindow.h"
#include "document/Document.h"
#include "document/Operations.h"
#include "layout/ViewGeometry.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandContext.h"

namespace qm {

namespace {

// The file name the question shows: the name without its folder.
std::string ShownName(const TDoc& document) {
  std::u16string name = document.FileName;
  const std::size_t slash = name.find_last_of(u"/\\");
  if (slash != std::u16string::npos) name.erase(0, slash + 1);
  return Utf16ToUtf8(name);
}

}  // namespace

bool CloseNeedsQuestion(const TDoc& document) {
  if (!document.Modified) return false;
  if (CommandContext().DaderuVavi() == &document) return false;
  const auto& undo = document.UndoList;
  if (undo.size() == 1 && undo.front()->Kind == kOpHeaderFooter) return false;
  // One step since the last save that only locked text or marked a place.
  if (document.UndoIndex == document.SavedUndoIndex + 1 && document.UndoIndex >= 0 &&
      undo[static_cast<std::size_t>(document.UndoIndex)]->IsNavigationOnly()) {
    return false;
  }
  return true;
}

bool DocCloseQuery(TDoc& document, const TOptionalService<bool(TDoc&)>& save) {
  if (CommandContext().CustomizeToolbarsOpen()) return false;
  if (!CloseNeedsQuestion(document)) return true;
  if (IDocWindow* window = WindowOf(document)) window->BringToFront();
  const TMsgResult answer =
      UserInterface().MessageBox(FormatUiText(kTxtDocumentModifiedSaveChanges, ShownName(document)),
                                 TMsgKind::kConfirmation, kBtnYes | kBtnNo | kBtnCancel);
  if (answer == kResultYes) return save.Call(document).value_or(false);
  return answer == kResultNo;
}

}  // namespace qm
