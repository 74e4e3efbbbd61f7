/*
 * Turns the choices made in the table of contents and index dialogs into field instruction text,
 * and such text back into records. The functions keep no state between calls: each works from its
 * arguments and returns a new value. For an index entry, ReadXERecord gives the record,
 * CheckXERecord names the first problem, MessageOf finds its text and BuildXEInstruction writes
 * the record out. BuildXEInstruction checks nothing itself, so a caller has to run CheckXERecord
 * first.
 */
#include "dialogs/TocIndexRecords.h"

#include <string>

#include "core/TextLocalization.h"
#include "core/text/AsciiText.h"
#include "core/text/Unicode.h"

namespace qm {

namespace {

constexpr int kMaxTocStyleLevel = 9;

std::u16string QuotedArg(std::u16string_view text) { return u"\"" + QuoteFieldArg(text) + u"\""; }

std::u16string TrimmedArg(std::u16string_view text) { return std::u16string(TrimBlanks(text)); }

std::u16string NumberText(std::int32_t value) { return Utf8ToUtf16(std::to_string(value)); }

std::u16string UiText16(TUiText slot) { return Utf8ToUtf16(UiText(slot)); }

}  // namespace

// The outer loop over levels does the sorting, so the list order survives within a level: A at 2,
// B at 1 and C at 2 give "B,1,A,2,C,2". A level of 0 or above 9 is never matched.
std::u16string BuildTocStyleLevels(const std::vector<TTocStyleLevel>& styles) {
  std::u16string text;
  for (int level = 1; level <= kMaxTocStyleLevel; ++level) {
    for (const auto& [name, styleLevel] : styles) {
      if (styleLevel != level) continue;
      if (!text.empty()) text += u',';
      text += name + u"," + NumberText(level);
    }
  }
  return text;
}

TTOC_Options TocDialogRecord(const std::u16string& rememberedCode) {
  TTOC_Options options;
  ParseTOCField(rememberedCode, options);
  // Comes after the parse, so a title found in the remembered code wins over the standard one.
  if (options.title.empty()) options.title = UiText16(kTxtTableOfContentsTitle);
  return options;
}

TTocRemembered TocRememberedAfterModify(const TTocRemembered& saved,
                                        const std::u16string& chosenTemplate) {
  TTocRemembered kept = saved;
  kept.formatTemplate = chosenTemplate;
  return kept;
}

std::u16string BuildIndexInstruction(const TIndexInstructionInput& input,
                                     TIndexInstructionForm form) {
  const TIndexOptions& o = input.options;
  std::u16string code = u"INDEX";
  if (input.columnsAllowed) {
    std::int32_t columns = o.columns;
    // A count of 0 stands for automatic columns. With 2 section columns the preview gets \c "2",
    // while the other two forms leave the switch out.
    if (form == TIndexInstructionForm::kPreview && columns == 0) columns = input.sectionColumns;
    if (columns > 0) code += u" \\c " + QuotedArg(NumberText(columns));
  }
  if (o.letterHeadings) code += u" \\h \"A\"";
  if (o.runIn) {
    code += u" \\r";
  } else if (o.tabPageNumbers) {
    code += u" \\e \"\t\" \\y";
    // Leaders 0 to 3 become the digits 1 to 4, and a larger value falls back to leader 1, written
    // as 2.
    code += static_cast<char16_t>(u'1' + (o.leader <= 3 ? o.leader : 1));
  }
  // The entry type and bookmark go into the document form only. Blanks around them are dropped,
  // and a blank-only value leaves its switch out.
  if (form == TIndexInstructionForm::kDocument) {
    const std::u16string identifier = TrimmedArg(o.entryType);
    if (!identifier.empty()) code += u" \\f " + QuotedArg(identifier);
    const std::u16string bookmark = TrimmedArg(o.bookmark);
    if (!bookmark.empty()) code += u" \\b " + QuoteFieldArg(bookmark);
  }
  code += u" \\z " + QuotedArg(NumberText(o.language));
  return code;
}

TXERecord ReadXERecord(const std::u16string& instruction) {
  TXERecord record;
  record.options = ParseXEField(instruction);
  if (!record.options.crossReference.empty()) {
    record.reference = TXEReference::kCrossReference;
  } else {
    // Prefills the text in case the entry is switched to a cross-reference later. It does not
    // reach the instruction by itself, because BuildXEInstruction writes the text only for
    // kCrossReference.
    record.options.crossReference = u"See ";
    if (!record.options.pageRangeBookmark.empty()) record.reference = TXEReference::kPageRange;
  }
  return record;
}

// The reference kind decides which switch is written, not which texts are filled in, so a
// cross-reference and a bookmark never appear together.
std::u16string BuildXEInstruction(const TXERecord& record) {
  const TXEOptions& o = record.options;
  std::u16string code = u"XE " + QuotedArg(o.entryText);
  const std::u16string identifier = TrimmedArg(o.entryType);
  if (!identifier.empty()) code += u" \\f " + QuotedArg(identifier);
  if (record.reference == TXEReference::kCrossReference) {
    code += u" \\t " + QuotedArg(o.crossReference);
  } else if (record.reference == TXEReference::kPageRange) {
    code += u" \\r " + QuotedArg(TrimmedArg(o.pageRangeBookmark));
  }
  if (o.bold) code += u" \\b";
  if (o.italic) code += u" \\i";
  return code;
}

std::optional<TXEProblem> CheckXERecord(const TXERecord& record, bool markAll) {
  if (markAll && record.reference != TXEReference::kCurrentPage) {
    return TXEProblem::kMarkAllNeedsCurrentPage;
  }
  const std::u16string entry = TrimmedArg(record.options.entryText);
  if (entry.empty()) return TXEProblem::kEmpty;
  // An entry a:b passes, while a::b, :a and a: fail. The empty check above must stay first, since
  // front and back need at least one character.
  if (entry.find(u"::") != std::u16string::npos || entry.front() == u':' || entry.back() == u':') {
    return TXEProblem::kInvalid;
  }
  if (record.reference == TXEReference::kCrossReference && record.options.crossReference.empty()) {
    return TXEProblem::kNoCrossReference;
  }
  if (record.reference == TXEReference::kPageRange &&
      TrimmedArg(record.options.pageRangeBookmark).empty()) {
    return TXEProblem::kNoBookmark;
  }
  return std::nullopt;
}

TUiText MessageOf(TXEProblem problem) {
  switch (problem) {
    case TXEProblem::kMarkAllNeedsCurrentPage:
      return kTxtMarkAllNeedsCurrentPage;
    case TXEProblem::kEmpty:
      return kTxtIndexEntryEmpty;
    case TXEProblem::kInvalid:
      return kTxtInvalidIndexEntryText;
    case TXEProblem::kNoCrossReference:
      return kTxtCrossReferenceEmpty;
    case TXEProblem::kNoBookmark:
      return kTxtNoBookmarkName;
  }
  return kTxtIndexEntryEmpty;
}

std::u16string IndexEntryRowText(const TXEOptions& entry) {
  std::vector<std::string> details;
  const std::string identifier = Utf16ToUtf8(entry.entryType);
  if (!identifier.empty()) details.push_back(FormatUiText(kTxtIndexEntryId, identifier));
  // A cross-reference hides the page range, the same precedence ReadXERecord uses.
  if (!entry.crossReference.empty()) {
    details.push_back(FormatUiText(kTxtIndexEntryCrossReference, Utf16ToUtf8(entry.crossReference)));
  } else if (!entry.pageRangeBookmark.empty()) {
    details.push_back(FormatUiText(kTxtIndexEntryPageRange, Utf16ToUtf8(entry.pageRangeBookmark)));
  }
  if (entry.bold && entry.italic) {
    details.push_back(UiText(kTxtIndexEntryBoldItalic));
  } else if (entry.bold) {
    details.push_back(UiText(kTxtIndexEntryBold));
  } else if (entry.italic) {
    details.push_back(UiText(kTxtIndexEntryItalic));
  }
  std::u16string text = entry.entryText;
  if (details.empty()) return text;
  std::string joined;
  for (const std::string& detail : details) joined += (joined.empty() ? "" : ", ") + detail;
  return text + u"\n" + Utf8ToUtf16(FormatUiText(kTxtIndexEntryDetails, joined));
}

}  // namespace qm
