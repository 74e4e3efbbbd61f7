// The Daderu Vavi: gathering fragments into the bank document, pasting the
// bank over fragments, emptying it, and its file.
#include "editing/ClippyBank.h"

#include <algorithm>

#include "core/AttrAccess.h"
#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "editing/CopyAndPaste.h"
#include "editing/InsertDelete.h"
#include "editing/ListMerge.h"
#include "editing/Typing.h"
#include "formats/Dispatch.h"
#include "document/StateFlags.h"
#include "formats/Open.h"
#include "platform/base/FileSystem.h"
#include "resources/UiTexts.h"

namespace qm {

namespace {

// Runs `change` as one operation of the kind on the document.
template <class Change>
void AsOperation(TDoc& document, std::uint8_t kind, Change change) {
  auto operation = document.BeginOperation(kind);
  change();
  document.EndOperation();
  document.UpdateAfterOperation();
  document.CommitOperation(std::move(operation));
}

// The paragraph is a row-end paragraph of a table (its mark is the row's end).
bool IsRowEndPar(const TDoc& document, std::int32_t paragraph) {
  const TPar& par = document.Par(paragraph);
  return par.length == 1 && par.LastChar() == kTextRowEnd;
}

// The end of the main text before its final paragraph mark.
TDocPos MainTextEnd(const TDoc& document) {
  const std::int32_t last = document.StoryEnd(kStoryMain);
  return MakePos(last, document.Par(last).length - 1);
}

}  // namespace

// The global bank is a document that can be shown, with an undo history of
// its own; a temporary bank needs neither.
TClippyBank::TClippyBank(TDoc* source)
    : source_(source), bank_(std::make_unique<TDoc>(source == nullptr)) {
  bank_->InitNewDocument();
  bank_->Format = kFormatRTF;
}

TClippyBank::~TClippyBank() = default;

void TClippyBank::Adopt(std::unique_ptr<TDoc> document) { bank_ = std::move(document); }

bool TClippyBank::IsEmpty() const {
  return bank_->StoryEnd(kStoryMain) == 0 && bank_->Par(0).length <= 1;
}

bool TClippyBank::HasContent() const {
  if (!IsEmpty()) return true;
  if (GetAttr(bank_->Par(0).format, kParList) != 0) return true;
  const bool bookmarks = std::any_of(bank_->Fields.begin(), bank_->Fields.end(),
                                     [](const auto& f) { return f->kind == kFieldBookmark; });
  return bookmarks || !bank_->Shapes.empty();
}

void TClippyBank::Reset() {
  if (!HasContent()) return;
  TDoc& bank = *bank_;
  AsOperation(bank, kOpDeleteText, [&] {
    DeleteRange(bank, nullptr, MakePos(0, 0), MainTextEnd(bank), 0);
    bank.PostActions().Caret = MakePos(0, 0);
  });
  bank.Caret = MakePos(0, 0);
}

void TClippyBank::AddFromDoc(TDoc& source) {
  TDoc& bank = *bank_;
  std::vector<TDocRange> ranges;
  for (int i = 0; i < source.Selection.Count(); ++i) {
    const TDocRange& range = source.Selection.Range(i);
    if (ComparePos(range.start, range.end) >= 0) continue;
    // A range that is only a row's end mark carries nothing of the table.
    if (range.start.paragraph == range.end.paragraph &&
        IsRowEndPar(source, range.start.paragraph)) {
      continue;
    }
    ranges.push_back(range);
  }
  if (ranges.empty()) return;
  TDocPos at = bank.Caret;
  AsOperation(bank, kOpPaste, [&] {
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      if (ranges.size() > 1 && at.offset > 0) {
        InsertText(bank, u"\r", at, 0);
        at = bank.PostActions().Caret;
      }
      const std::string rtf = WriteRangeToMemory(source, ranges[i], kFormatRTF, kSaveSelection);
      TDoc scratch(false);
      std::int32_t parCount = 0;
      if (!LoadScratchDocument(scratch, bank, rtf, false, parCount)) continue;
      std::vector<TAutoList*> addedLists;
      TInsDelContent content = InsertDocument(bank, scratch, parCount, &addedLists);
      if (content.Empty() && content.HeldCount() == 0) continue;
      at = InsertContent(bank, std::move(content), at, 0);
      bank.Caret = at;
      MergeInsertedLists(bank, addedLists);
    }
    bank.PostActions().Caret = at;
  });
  bank.Caret = at;
  bank.Modified = true;
}

std::string TClippyBank::ContentAsRtf() {
  TDocRange range;
  const TDocPos end = MainTextEnd(*bank_);
  MakeRange(range, 0, 0, end.paragraph, end.offset);
  return WriteRangeToMemory(*bank_, range, kFormatRTF);
}

void TClippyBank::PasteInto(TDoc& target) {
  AsOperation(target, kOpPaste, [&] { PasteContentInto(target); });
}

void TClippyBank::PasteContentInto(TDoc& target) {
  const std::string rtf = ContentAsRtf();
  if (rtf.empty()) return;
  std::vector<TDocRange> fragments;
  for (int i = 0; i < target.Selection.Count(); ++i) {
    const TDocRange& range = target.Selection.Range(i);
    if (ComparePos(range.start, range.end) < 0) fragments.push_back(range);
  }
  TPasteRequest request;
  request.source = kPasteFromMemory;
  request.memory = rtf;
  if (fragments.size() <= 1) {
    Paste(target, request);
    return;
  }
  // Last fragment first, so that the earlier ranges keep their places.
  request.flags = kPasteKeepSelection | kPasteNoSmartSpacing;
  for (auto fragment = fragments.rbegin(); fragment != fragments.rend(); ++fragment) {
    DeleteRange(target, nullptr, fragment->start, fragment->end, 0);
    target.Caret = fragment->start;
    ClearFragment(target.Selection);
    Paste(target, request);
  }
}

// ---- The global bank ------------------------------------------------------------------------

std::u16string ClippyBankFileName() { return DataFilePath(kClippyBankFile); }

std::unique_ptr<TClippyBank> LoadGlobalClippyBank() {
  auto bank = std::make_unique<TClippyBank>();
  // The flag is what commands, rules and saving know the Daderu Vavi by.
  bank->Document().SetFlag(kFlagIsClippyBank, true);
  const std::u16string file = ClippyBankFileName();
  if (file.empty() || !platform::PathExists(Utf16ToUtf8(file))) return bank;
  auto loaded = std::make_unique<TDoc>(true);
  TDocOpeningOptions options;
  options.fileName = file;
  options.format = kFormatRTF;
  options.mode |= kOpenComplete | kOpenNoFormatQuestion;
  if (!LoadFromFile(*loaded, options)) {
    // The file stays as it is for the user to rescue; a file that is no RTF
    // at all is reported here, reading failures by the open routine.
    if (options.failure == TOpenFailure::kFormatRefused) {
      UserInterface().MessageBox(FormatUiText(kTxtErrorReadingFile, Utf16ToUtf8(file)),
                                 TMsgKind::kError, kBtnOK);
    }
    bank->LoadFailed = true;
    return bank;
  }
  loaded->Format = kFormatRTF;
  loaded->Modified = false;
  loaded->SetFlag(kFlagIsClippyBank, true);
  bank->Adopt(std::move(loaded));
  return bank;
}

void SaveGlobalClippyBank(TClippyBank& bank) {
  if (bank.LoadFailed || !bank.Document().Modified) return;
  TDocSavingOptions options;
  options.format = kFormatRTF;
  options.fileName = ClippyBankFileName();
  options.range = WholeDocumentRange(bank.Document());
  if (WriteDocument(bank.Document(), options) == kWriteDone) bank.Document().Modified = false;
}

}  // namespace qm
