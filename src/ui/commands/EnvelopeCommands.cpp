/*
 * Answers the questions of the Envelopes command from the document's layout and appends new
 * envelopes to it. Envelope pages are taken to be the last pages, so the first one follows from
 * the page total and the envelope page count. Caret and selection changes share one end position,
 * just before the last end mark of the main text. Page numbers come from laid-out lines, which is
 * why the page list is built only after pagination is completed.
 */
#include "ui/commands/EnvelopeCommands.h"

#include <algorithm>
#include <set>

#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Lines.h"
#include "document/Paragraph.h"
#include "editing/Envelopes.h"
#include "layout/CaretMovement.h"
#include "layout/Pagination.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"
#include "output/addresses/AddressBook.h"
#include "platform/base/Locale.h"
#include "program/Templates.h"
#include "resources/DocTemplates.h"
#include "ui/commands/AddressCommands.h"
#include "ui/commands/CommandRoutines.h"

namespace qm {
namespace {

bool SelectionHoldsEnvelope(const TDoc& document) {
  for (const TDocRange& range : document.Selection.Ranges()) {
    for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
      if (IsEnvelopeParagraph(document, p)) return true;
    }
  }
  return false;
}

// A paragraph without lines comes in as null and yields -1, which SelectedEnvelopePages reads as
// no page.
std::int32_t EnvelopePageOfLine(TDoc& document, const TLine* line) {
  return line ? LayoutOf(document).PageOfLine(*line) : -1;
}

// The caret's place at the end of the main text: before the last
// paragraph's end mark.
TDocPos MainTextEndCaret(const TDoc& document) {
  const TDocPos end = MainTextRange(document).end;
  // An end paragraph of length 6 caps the offset at 5; one of length 0 would give -1, which the
  // inner max turns into 0.
  return MakePos(end.paragraph,
                 std::min(end.offset, std::max(0, document.Par(end.paragraph).length - 1)));
}

}  // namespace

bool AddressInBooks(const std::u16string& address) {
  const platform::Lcid locale = platform::UserDefaultLocale();
  for (const std::u16string& book : AddressBookFiles()) {
    for (const TEnvAddress& entry : LoadAddressBook(Utf16ToUtf8(book))) {
      if (platform::CompareIgnoringCase(locale, entry.address, address) == 0) return true;
    }
  }
  return false;
}

bool OffersEnvelopePrinting(TDoc& document) {
  if (CaretStory(document) != 0) return false;
  if (HasSelection(document)) return SelectionHoldsEnvelope(document);
  if (EnvelopePageCount(document) == 0) return false;
  // The caret moves before the test, so it stays at the end of the text even when the answer is
  // false.
  MoveCaretToMainTextEnd(document);
  return IsEnvelopeParagraph(document, document.Caret.paragraph);
}

bool SelectAttachedEnvelopes(TDoc& document) {
  const std::int32_t envelopePages = EnvelopePageCount(document);
  if (envelopePages == 0) return false;
  const TDocLayout& layout = LayoutOf(document);
  // With 10 pages of which 2 are envelopes, this is page 8, counted from 0.
  const std::int32_t firstPage = layout.PageCount() - envelopePages;
  const TDocPos end = MainTextEndCaret(document);
  for (std::int32_t p = 0; p <= end.paragraph; ++p) {
    for (const TLine* line : document.Par(p).lines) {
      if (layout.PageOfLine(*line) != firstPage) continue;
      // The paragraph may begin on the page before, so the selection starts at this line's first
      // character, not at offset 0.
      SelectRange(document, {MakePos(p, line->firstChar), end}, 0);
      return true;
    }
  }
  return false;
}

void MoveCaretToMainTextEnd(TDoc& document) {
  ClearFragment(document.Selection);
  MoveCaretToPos(document, MainTextEndCaret(document), 0);
}

std::vector<std::int32_t> SelectedEnvelopePages(TDoc& document) {
  CompletePagination(document);
  std::int32_t first = -1, last = -1;
  if (HasSelection(document) && HasSingleSelection(document)) {
    const TDocRange& range = document.Selection.Range(0);
    const TPar& start = document.Par(range.start.paragraph);
    const TPar& end = document.Par(range.end.paragraph);
    first = EnvelopePageOfLine(document, start.lines.empty() ? nullptr : start.lines.front());
    last = EnvelopePageOfLine(document, end.lines.empty() ? nullptr : end.lines.back());
  } else {
    const TPar& caret = document.Par(document.Caret.paragraph);
    for (const TLine* line : caret.lines) {
      // There is no break, so the last line starting at or before the caret wins: with lines at 0,
      // 40 and 80 and the caret at 50, the line at 40.
      if (document.Caret.offset >= line->firstChar) first = last = EnvelopePageOfLine(document, line);
    }
  }
  std::vector<std::int32_t> pages;
  if (first < 0) return pages;
  // The max keeps at least the first page when the last paragraph has no lines: first 8 and last
  // -1 give page 8 alone.
  for (std::int32_t page = first; page <= std::max(first, last); ++page) pages.push_back(page);
  return pages;
}

std::unique_ptr<TDoc> MakeEnvelopeDocument(const std::vector<std::u16string>& addresses,
                                           TEnvelopeOptions& options) {
  auto document = std::make_unique<TDoc>(true);
  LoadFromMemory(*document, DocTemplateResource("NORMAL"));
  const auto styles = LoadEnvelopeStyles(options);
  InsertEnvelopes(*document, addresses, options, &styles->Styles, true);
  CompletePagination(*document);
  return document;
}

void AddEnvelopesToDocument(TDoc& document, const std::vector<std::u16string>& addresses,
                            TEnvelopeOptions& options) {
  CloseHeaderFooterIfOpen();
  MoveCaretToMainTextEnd(document);
  const auto styles = LoadEnvelopeStyles(options);
  InsertEnvelopes(document, addresses, options, &styles->Styles, false);
}

}  // namespace qm
