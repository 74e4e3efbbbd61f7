// The refusal of direct list formatting under a list style, and the edit of
// a style's list format.
#include "editing/StyleListFormat.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Errors.h"
#include "core/Styles.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "document/Undo.h"
#include "editing/CommandDispatcher.h"
#include "editing/FormattingWorkers.h"
#include "layout/ViewGeometry.h"
#include "resources/UiTexts.h"

namespace qm {
namespace {

bool IsLevel(std::int32_t value) { return value >= 0 && value < kListLevelCount; }

// The level the style's paragraphs take in its list: the style's own, else
// a heading's, else its outline level, else the first.
std::int32_t StyleListLevel(const TStyle& style) {
  const std::int32_t own = GetAttr(style.parFormat, kParListLevel);
  if (IsLevel(own)) return own;
  if (HasOutlineLevel(style)) return style.identifier - 1;
  const std::int32_t outline = GetAttr(style.parFormat, kParOutlineLevel);
  return IsLevel(outline) ? outline : 0;
}

bool HoldsList(const TDoc& document, const TAutoList* list) {
  return std::any_of(document.ListDefs.begin(), document.ListDefs.end(),
                     [&](const auto& own) { return own.get() == list; });
}

}  // namespace

bool CheckStyleListFormat(TDoc& document) {
  const std::int32_t index = GetAttr(ViewOf(document).CurrentParFormat, kParStyle);
  if (index < 0 || index >= document.Styles.Count()) return true;
  const TStyle& style = document.Styles[index];
  if (!style.HasList()) return true;
  const std::string name = Utf16ToUtf8(style.displayName.empty() ? style.name : style.displayName);
  if (UserInterface().MessageBox(FormatUiText(kTxtListFormatStyleControlled, name),
                                 TMsgKind::kConfirmation, kBtnYes | kBtnNo) == kResultYes) {
    EditStyleListFormat(document, index);
  }
  return false;
}

void EditStyleListFormat(TDoc& document, int styleIndex) {
  Check(styleIndex >= 0 && styleIndex < document.Styles.Count(), "no such style to edit");
  const TStyle& style = document.Styles[styleIndex];
  TListFormatRequest request;
  request.document = &document;
  request.caption =
      FormatUiText(kTxtStyleListFormatCaption,
                   Utf16ToUtf8(style.displayName.empty() ? style.name : style.displayName));
  request.flags = kListDialogGallery | kListDialogNoList;
  request.previewStyle = styleIndex;
  request.list = ObjectFromRef<TAutoList>(GetAttr(style.parFormat, kParList));
  request.level = StyleListLevel(style);

  // The dialog edits the document's lists in place; these copies undo that.
  std::vector<std::unique_ptr<TAutoList>> saved;
  saved.reserve(document.ListDefs.size());
  for (const auto& list : document.ListDefs) saved.push_back(NewAutoListFrom(*list));

  if (!UserInterface().ShowListFormatDialog(request)) {
    for (std::size_t i = 0; i < saved.size() && i < document.ListDefs.size(); ++i) {
      if (!SameAutoList(*saved[i], *document.ListDefs[i], 0))
        document.ListDefs[i]->Assign(*saved[i]);
    }
    return;
  }

  TStyleListChange change;
  TAutoList* chosen = request.list;
  if (request.created) {
    chosen = request.created.get();
    change.newList = std::move(request.created);
  } else if (chosen && !HoldsList(document, chosen)) {
    // A list the dialog kept for itself: the document gets its own copy.
    change.newList = NewAutoListFrom(*chosen);
    chosen = change.newList.get();
  }
  change.info = std::make_unique<TFormatStyleListInfo>(&document);
  TParFormat& format = change.info->List[styleIndex].parFormat;
  if (chosen) {
    SetAttr(format, kParList, static_cast<std::int32_t>(chosen->Ref()));
    SetAttr(format, kParListLevel, std::clamp<std::int32_t>(request.level, 0, kListLevelCount - 1));
  } else {
    // Said outright, so that neither a base style's list shows through nor
    // the paragraphs keep the list they had from this style.
    SetAttr(format, kParList, 0);
    SetAttr(format, kParListLevel, kUndefined);
  }
  // The style's paragraphs follow its new list.
  change.info->AddStyleFamily(styleIndex);
  change.savedListDefs = std::move(saved);
  PerformCommand(document, dcDocumentStyles, &change);
}

}  // namespace qm
