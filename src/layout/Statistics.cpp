// Counting the statistics of a fragment, and the statistics message.
#include "layout/Statistics.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/text/CharClasses.h"
#include "core/Files.h"
#include "core/text/LocaleDateTime.h"
#include "core/text/NumberText.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "document/ContentStream.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/TableRows.h"
#include "layout/CaretAndScroll.h"
#include "layout/Pagination.h"
#include "layout/SelectionServices.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"
#include "layout/WordsAndSentences.h"

namespace qm {
namespace {

using TPair = std::pair<std::int32_t, std::int32_t>;

// Distinct (paragraph, offset) pairs; a pair equal to the last one added is
// not added again, the rest are made distinct at the end.
class TPairs {
 public:
  void Add(std::int32_t paragraph, std::int32_t offset) {
    const TPair pair{paragraph, offset};
    if (!pairs_.empty() && pairs_.back() == pair) return;
    pairs_.push_back(pair);
  }
  // Sorting first brings together repeats that were not added one after another, since unique
  // drops neighbours alone. Adding (3,0), (3,0), (4,0), (3,0) stores three pairs and counts two.
  std::int32_t Count() {
    std::sort(pairs_.begin(), pairs_.end());
    pairs_.erase(std::unique(pairs_.begin(), pairs_.end()), pairs_.end());
    return static_cast<std::int32_t>(pairs_.size());
  }

 private:
  std::vector<TPair> pairs_;
};

// Ends are exclusive, so a word from 5 to 9 does not overlap a part that begins at 9.
bool Overlaps(std::int32_t start, std::int32_t end, std::int32_t from, std::int32_t to) {
  return start < to && end > from;
}

// The offset of the paragraph's terminating object, or its length when it
// has none (the document's last paragraph).
std::int32_t MarkOffset(const TPar& par) {
  const char16_t last = par.LastChar();
  return last >= 2 && last <= 5 ? par.length - 1 : par.length;
}

// Counts in one of three depths: quick counts words and characters, full counts everything, and
// between them lines, paragraphs, tables and sentences are left out. Call CountPages if pages are
// wanted, CountPart for each paragraph part, then Finish once. Items that two ranges can share go
// into TPairs and count once, while characters and pictures are added straight to the statistics,
// so no part may be passed twice.
class TCounter {
 public:
  TCounter(TDoc& doc, TDocStatistics& s, bool wordsAndCharactersOnly = false)
      : doc_(doc),
        s_(s),
        quick_(wordsAndCharactersOnly || doc.Flag(kFlagQuickWordCount)),
        full_(!quick_ && !doc.Flag(kFlagStatisticsForFields)) {}

  void CountPages(const TCompoundFragment& fragment) {
    for (const TDocRange& r : fragment.Ranges()) {
      TDocPos start = r.start;
      TDocPos end = r.end;
      // A range ending in hidden text is measured to the end of the last visible paragraph before
      // it.
      const std::int32_t visible = PrevVisiblePar(doc_, end.paragraph);
      if (visible >= 0 && visible != end.paragraph) end = ParEndPos(doc_, visible);
      LayOutToPos(doc_, start, false);
      LayOutToPos(doc_, end, false);
      // A position that has no page after layout drops its whole range from the page count.
      if (start.pageHint == kNone || end.pageHint == kNone) continue;
      // Ranges on pages 2 to 3 and 3 to 5 share page 3, and the pairs make that four pages.
      for (std::int32_t page = start.pageHint; page <= end.pageHint; ++page) pages_.Add(page, 0);
    }
  }

  void CountPart(std::int32_t p, std::int32_t from, std::int32_t to) {
    TPar& par = doc_.Par(p);
    // Row ends and covered paragraphs add nothing, not even a paragraph.
    if ((IsTablePar(doc_, p) && IsRowEnd(doc_, p)) || IsCoveredPar(doc_, p)) return;
    const std::int32_t mark = MarkOffset(par);
    if (full_) {
      // Counted before any look at the text, so an empty paragraph is one too.
      paragraphs_.Add(p, 0);
      if (!par.lines.empty()) {
        const std::int32_t first = par.LineOfChar(from, 0x7FFFFFFF, false);
        const std::int32_t last = par.LineOfChar(to, 0, false);
        for (std::int32_t line = first; line <= last; ++line) lines_.Add(p, line);
      }
      // The table's first paragraph stands for the table, so its cells together count as one.
      if (IsTablePar(doc_, p)) tables_.Add(TableFirstPar(doc_, p), 0);
    }
    CountWords(p, from, std::min(to, mark), mark);
    // Gets the end unclipped, because CountCharacters passes over control codes by itself.
    CountCharacters(p, from, to);
    if (full_ && from < mark) CountSentences(p, from, std::min(to, mark));
  }

  void Finish(const TCompoundFragment& fragment) {
    // Quick counting has filled neither the pairs nor anything else read below, and the fragment
    // is not looked at.
    if (quick_) {
      s_.words = directWords_;
      return;
    }
    s_.pages = pages_.Count();
    s_.words = words_.Count();
    s_.sentences = sentences_.Count();
    s_.paragraphs = paragraphs_.Count();
    s_.lines = lines_.Count();
    s_.tables = tables_.Count();
    for (const auto& field : doc_.Fields) {
      // A note counts where its reference stands in the fragment; a linked field supplies the kind
      // when there is one.
      if (field->kind != kFieldNoteReference || !PosInFragment(field->start, fragment)) continue;
      const std::uint8_t kind = field->linked ? field->linked->noteKind : field->noteKind;
      (kind == kEndnote ? s_.endnotes : s_.footnotes) += 1;
    }
    s_.fileSize = doc_.Props.FileSize;
    s_.format = doc_.Format;
  }

 private:
  // The first round looks at the part's start, which may lie inside a word; later rounds step from
  // word to word.
  void CountWords(std::int32_t p, std::int32_t from, std::int32_t to, std::int32_t mark) {
    TDocPos q = MakePos(p, from);
    std::int32_t lastQuickStart = -1;
    for (bool first = true;; first = false) {
      if (!first) {
        const TDocPos next = WordRightPos(doc_, q);
        // The step must stay in the paragraph and move forward, or the loop would not end.
        if (next.paragraph != p || next.offset <= q.offset || next.offset >= to ||
            next.offset >= mark) {
          break;
        }
        q = next;
      }
      const TParSpan word = WordAt(doc_, q);
      if (word.count <= 0 ||
          !Overlaps(word.pos.offset, word.pos.offset + word.count, from, std::max(to, from + 1))) {
        continue;
      }
      if (quick_) {
        // A stop after a word finds that word again; it counts once.
        if (word.pos.offset != lastQuickStart) ++directWords_;
        lastQuickStart = word.pos.offset;
      } else {
        words_.Add(p, word.pos.offset);
      }
    }
  }

  void CountCharacters(std::int32_t p, std::int32_t from, std::int32_t to) {
    const TParText text = doc_.Par(p).GetText();
    for (std::int32_t i = from; i < to && i < text.Length(); ++i) {
      const char16_t c = text[i];
      if (c == kTextPicture) {
        ++s_.pictures;
        continue;
      }
      // Codes below 32 are left out except the no-break space and hyphen. Counting goes by UTF-16
      // units, so a character outside the basic plane adds two.
      if (c < 32 && c != kSpecialNoBreakSpace && c != kSpecialNoBreakHyphen) continue;
      ++s_.charsWithSpaces;
      if (c != kSpecialNoBreakSpace && !WhiteSpaceChars().Contains(c)) ++s_.charsWithoutSpaces;
    }
  }

  // Digits and punctuation alone do not make a sentence. The whole sentence is searched, even
  // where the part covers a piece of it, and it must end in the paragraph it starts in.
  bool HasLetter(const TDocRange& sentence) {
    const TParText text = doc_.Par(sentence.start.paragraph).GetText();
    for (std::int32_t i = sentence.start.offset; i < sentence.end.offset; ++i) {
      if (IsCharAlpha(text[i])) return true;
    }
    return false;
  }

  void CountSentences(std::int32_t p, std::int32_t from, std::int32_t to) {
    TDocPos q = MakePos(p, from);
    while (q.offset < to) {
      const TDocRange sentence = SentenceAt(doc_, q);
      if (!IsRangeEmpty(sentence) &&
          Overlaps(sentence.start.offset, sentence.end.offset, from, to) && HasLetter(sentence)) {
        // Keyed by its start, so two ranges inside one sentence count it once.
        sentences_.Add(p, sentence.start.offset);
      }
      // Both this test and the one after the step demand progress, which keeps the loop finite.
      if (sentence.end.offset <= q.offset) break;
      const TDocPos next = WordRightPos(doc_, sentence.end);
      if (next.paragraph != p || next.offset <= q.offset) break;
      q = next;
    }
  }

  TDoc& doc_;
  TDocStatistics& s_;
  // Must stay declared before full_, whose initialiser reads it.
  const bool quick_;
  const bool full_;
  TPairs pages_, words_, sentences_, paragraphs_, lines_, tables_;
  std::int32_t directWords_ = 0;
};

const char* const kTitleSelection = "Selection Statistics";
const char* const kTitleHeaderFooter = "Header/Footer Statistics";
const char* const kTitleDocument = "Document Statistics";
const char* const kUnsavedDocument = "(unsaved document)";

std::string DateLine(const char* label, double date) {
  return std::string(label) + Utf16ToUtf8(FormatShortDateTime(date));
}

std::string FormatName(const TDoc& doc) {
  // Formats beyond plain text are named as plain text. The name is found by adding the format to
  // the first text id, so those ids must stay consecutive and in the formats' order; the twelve
  // encodings below work the same way.
  const int format = std::min<int>(doc.Format, kFormatTXT);
  const std::string name = UiText(static_cast<TUiText>(kTxtFormatNameRtf + format));
  if (format < kFormatTXT) return name;
  const std::int32_t encoding = std::clamp(doc.TextEncoding, 0, 11);
  return FormatUiText(kTxtFormatWithEncoding, name,
                      UiText(static_cast<TUiText>(kTxtEncodingUtf8Nobom + encoding)));
}

std::string FileSizeText(const TDoc& doc) {
  if (doc.FileName.empty() || doc.Flag(kFlagNeverSaved)) return kUnsavedDocument;
  // A negative size shows as 0, and one above 2147483647 is capped there before the cast to 32
  // bits.
  const std::int64_t size = std::max<std::int64_t>(FileSizeByName(doc.FileName), 0);
  return FormatUiText(
      kTxtSizeBytes,
      FormatThousands(static_cast<std::int32_t>(std::min<std::int64_t>(size, 0x7FFFFFFF))));
}

}  // namespace

TDocStatistics CollectStatistics(TDoc& document, bool progress) {
  TDocStatistics s;
  const bool quick = document.Flag(kFlagQuickWordCount);
  // Lines and pages are read from the layout, so it must be complete before counting; quick
  // counting uses neither.
  if (!quick) CompletePagination(document);
  TCompoundFragment fragment;
  if (HasSelection(document)) {
    fragment = document.Selection;
  } else {
    // Makes one range to assign into; of the search range just the end is kept, the start going to
    // the document's beginning.
    fragment.SetRange(0, 0, 0, 0);
    fragment.Range(0) = SearchRange(document);
    fragment.Range(0).start = MakePos(0, 0);
  }
  const TSelectionServices& services = SelectionServices();
  const std::int32_t first = fragment.Range(0).start.paragraph;
  const std::int32_t last = fragment.LastRange().end.paragraph;
  // The total spans from the first to the last paragraph, gaps between ranges included. Ranges 2
  // to 3 and 10 to 12 give 11 and steps 0, 1, 8, 9, 10.
  if (progress) services.showProgress.Call(UiText(kTxtPreparingStatistics), last - first + 1);

  // Held until the count ends, as the counter asks for a paragraph's text again for the characters
  // and for sentences.
  const TParTextCacheScope cache;
  TCounter counter(document, s);
  if (!quick) counter.CountPages(fragment);
  for (const TDocRange& r : fragment.Ranges()) {
    for (std::int32_t p = r.start.paragraph; p <= r.end.paragraph; ++p) {
      if (progress) services.stepProgress.Call(p - first);
      // A range from (2, 5) to (4, 3) counts paragraph 2 from offset 5, paragraph 3 whole and
      // paragraph 4 up to offset 3.
      const std::int32_t from = p == r.start.paragraph ? r.start.offset : 0;
      const std::int32_t to = p == r.end.paragraph ? r.end.offset : document.Par(p).length;
      counter.CountPart(p, from, to);
    }
  }
  counter.Finish(fragment);
  if (progress) services.hideProgress.Call();
  return s;
}

// Forces quick counting whatever the document's flags say, so words, characters and pictures are
// filled in and no pagination is needed.
TDocStatistics CountParagraphPart(TDoc& document, std::int32_t paragraph, std::int32_t from,
                                  std::int32_t to) {
  TDocStatistics s;
  TCounter counter(document, s, true);
  counter.CountPart(paragraph, from, std::min(to, document.Par(paragraph).length));
  // An empty fragment will do, since Finish returns before reading it in quick mode.
  counter.Finish(TCompoundFragment());
  return s;
}

TStatisticsMessage StatisticsMessage(TDoc& document) {
  TStatisticsMessage message;
  std::string& text = message.text;
  if (HasSelection(document)) {
    message.title = kTitleSelection;
    text = FormatUiText(kTxtSelectedFragmentsCount, document.Selection.Count());
  } else {
    message.title = document.EditedHeaderFooter ? kTitleHeaderFooter : kTitleDocument;
  }
  const TDocStatistics s = CollectStatistics(document, true);
  // Pages are reported only in a view that shows them, though they may have been counted.
  if (ShowsPages(document)) text += FormatUiText(kTxtStatisticsPages, FormatThousands(s.pages));
  text +=
      FormatUiText(kTxtStatisticsReport, FormatThousands(s.words), FormatThousands(s.sentences),
                   FormatThousands(s.charsWithoutSpaces), FormatThousands(s.charsWithSpaces),
                   FormatThousands(s.paragraphs), FormatThousands(s.lines), s.footnotes, s.endnotes,
                   s.tables, s.pictures, FileSizeText(document), FormatName(document));

  const TDocProps& props = document.Props;
  text += "\r\r" + DateLine("Created: ", props.Created);
  // Left out when the document has no such date or has not changed since it was created.
  if (props.Revised != 0 && props.Revised != props.Created)
    text += "\r" + DateLine("Modified: ", props.Revised);
  // The document keeps who saved it last; its author stands in only when
  // it does not say.
  const std::u16string& savedBy = props.LastAuthor.empty() ? props.Author : props.LastAuthor;
  if (!document.Flag(kFlagNeverSaved) && !savedBy.empty())
    text += "\rLast saved by: " + Utf16ToUtf8(savedBy);
  if (props.Printed != 0) text += "\r" + DateLine("Last printed: ", props.Printed);
  // Plain text formats get no revision line, nor does a revision of 0.
  if (document.Format < kFormatTXT && props.Revision > 0)
    text += "\r\r" + FormatUiText(kTxtRevisionNumber, props.Revision);
  return message;
}

void ShowStatistics(TDoc& document) {
  const TStatisticsMessage message = StatisticsMessage(document);
  const TSelectionServices& services = SelectionServices();
  services.playSound.Call(kSoundStatistics);
  // The message box is the fallback for when the service returns false.
  if (!services.showStatistics.Call(message.title, message.text))
    UserInterface().MessageBox(message.text, TMsgKind::kInformation, kBtnOK);
}

}  // namespace qm
