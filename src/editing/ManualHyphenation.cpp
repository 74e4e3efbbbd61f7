// The manual hyphenation pass.
#include "editing/ManualHyphenation.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/AttrAccess.h"
#include "core/text/CharClasses.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "document/ContentStream.h"
#include "document/LineBreakerInterface.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "editing/CommandDispatcher.h"
#include "layout/CaretAndScroll.h"
#include "layout/Hyphenation.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"

namespace qm {
namespace {

// An optional hyphen reads as its object code in paragraph text.
constexpr char16_t kOptionalHyphenUnit = kSpecialOptionalHyphen;

// Optional hyphens count as part of the word, so a word that already carries some is scanned as
// one piece.
bool IsWordUnit(char16_t c) { return c == kOptionalHyphenUnit || IsCharAlpha(c); }

// The word that the end of a line splits: it runs over the next line's start.
struct TCandidate {
  // The range is half-open and counts optional hyphens, so it can be longer than the word.
  std::int32_t start = 0, end = 0;    // paragraph offsets
  std::u16string word;                // without its optional hyphens
  std::int32_t onLine = 0;            // characters of the word on the line
  // In ascending order; HyphenatePar deletes them from the back.
  std::vector<std::int32_t> hyphens;  // offsets of its optional hyphens
};

// Grows outwards in both directions from the first character of the next line. A word that begins
// exactly there also qualifies, with onLine 0: for "hyphen" at offsets 10 to 15 and nextLineStart
// 10, the range is 10 to 16.
bool FindCandidate(const TPar& paragraph, std::int32_t nextLineStart, TCandidate& candidate) {
  const TParText text = paragraph.GetText();
  // Leaves out the paragraph's last unit, its mark.
  const std::int32_t textEnd = text.Length() - 1;
  std::int32_t start = nextLineStart, end = nextLineStart;
  while (start > 0 && IsWordUnit(text[start - 1])) --start;
  while (end < textEnd && IsWordUnit(text[end])) ++end;
  candidate = {start, end, {}, 0, {}};
  for (std::int32_t i = start; i < end; ++i) {
    if (text[i] == kOptionalHyphenUnit) {
      candidate.hyphens.push_back(i);
    } else {
      candidate.word += text[i];
      if (i < nextLineStart) ++candidate.onLine;
    }
  }
  // A hyphen goes between two characters, so a one-letter word offers no place for it.
  return candidate.word.size() >= 2;
}

// Takes the language from the character format at the word's start. Without a line breaker the
// language stays 0, and without hyphenation data the points stay empty; the user is asked either
// way.
std::vector<std::int32_t> HyphenPoints(const TPar& paragraph, const TCandidate& candidate,
                                       std::int32_t& language) {
  language = 0;
  if (ILineBreaker* breaker = LineBreaker()) {
    language =
        breaker->ParCharFormatAt(const_cast<TPar&>(paragraph), candidate.start)[kCharLanguage];
  }
  std::vector<std::int32_t> points;
  if (THyphManager* manager = GetHyphManager()) {
    if (const TLangHyphData* data = manager->DataForLang(language)) {
      data->GetHyphenPoints(candidate.word, points);
    }
  }
  return points;
}

// One step of the pass, given kind 56 and linked to the step before it
// when it continues a choice.
template <class F>
void Step(TDoc& document, bool linked, F&& perform) {
  document.KindOverride = kOpHyphenation;
  const std::size_t before = document.UndoList.size();
  perform();
  document.KindOverride = 255;
  // If perform recorded nothing, the last entry belongs to an earlier action and must not be
  // linked.
  if (linked && document.UndoList.size() > before) {
    document.UndoList.back()->Flags |= kOpFlagLinked;
  }
}

// Asks about each line end of the paragraph from `from` to `to`; false when
// the user cancelled.
bool HyphenatePar(TDoc& document, std::int32_t p, std::int32_t from, std::int32_t to,
                  THyphenationPass& pass) {
  std::int32_t line = kNone;
  for (;;) {
    // The layout is renewed in each round, because a hyphen placed in the round before can move
    // all later line starts.
    TDocPos end = MakePos(p, document.Par(p).length - 1);
    LayOutToPos(document, end, false);
    const TPar& paragraph = document.Par(p);
    to = std::min(to, paragraph.length);
    // The starting line can be looked up only once the layout exists; after that the loop just
    // counts on.
    if (line == kNone) line = paragraph.LineOfChar(from, 0, false);
    // The last line has no following line whose start could split a word.
    if (line + 1 >= paragraph.LineCount()) return true;
    const std::int32_t next = paragraph.lines[static_cast<std::size_t>(line + 1)]->firstChar;
    // Only the line's start is compared with `to`, so a line that begins inside the range is still
    // asked about when it ends beyond it.
    if (paragraph.lines[static_cast<std::size_t>(line)]->firstChar >= to) return true;

    TCandidate candidate;
    if (FindCandidate(paragraph, next, candidate)) {
      std::int32_t language = 0;
      const std::vector<std::int32_t> points = HyphenPoints(paragraph, candidate, language);
      SelectChars(document, p, candidate.start, 0, candidate.end - candidate.start);
      const int answer =
          UserInterface().AskHyphenation(candidate.word, language, candidate.onLine, points);
      if (answer == IUserInterface::kHyphenCancel) return false;
      // An answer counts the characters before the new hyphen. Zero or the full length places
      // nothing and leaves the word's existing hyphens alone.
      if (answer > 0 && answer < static_cast<int>(candidate.word.size())) {
        bool linked = false;
        // Back to front, so the offsets still to come stay valid: with hyphens at 12 and 15,
        // deleting 15 first leaves 12 in place. The first step stays unlinked and the later ones
        // are linked to it.
        for (auto it = candidate.hyphens.rbegin(); it != candidate.hyphens.rend(); ++it) {
          TDocPos start = MakePos(p, *it), stop = MakePos(p, *it + 1);
          Step(document, linked, [&] {
            PerformCommand(document, dcDeleteRange, nullptr, PointerArg(&start), PointerArg(&stop),
                           0);
          });
          linked = true;
          --to;
        }
        // The answer ignores optional hyphens, so this offset fits only after they are deleted:
        // start 10 and answer 2 give offset 12.
        SetCaret(document, MakePos(p, candidate.start + answer), kCaretCollapseSelection);
        std::u16string hyphen(1, u'\u00AD');
        Step(document, linked, [&] { PerformCommand(document, dcTypeText, &hyphen, 0); });
        // Deletions and the insertion both adjust `to`, which keeps it at the same place in the
        // text.
        ++to;
        ++pass.hyphensPlaced;
      }
    }
    // Moves on whatever the answer was, so no line number is asked about twice.
    ++line;
  }
}

}  // namespace

THyphenationPass Hyphenate(TDoc& document, const THyphenationSettings& options) {
  THyphenationPass pass;
  THyphenationSettings settings = options;
  PerformCommand(document, dcHyphenationOptions, &settings);

  // The ranges are copied first, because HyphenatePar selects each word it asks about and so
  // overwrites the document's selection.
  std::vector<TDocRange> ranges;
  if (HasSelection(document)) {
    ranges.assign(document.Selection.Ranges().begin(), document.Selection.Ranges().end());
  } else {
    ranges.push_back(CurrentStoryRange(document));
  }
  for (const TDocRange& range : ranges) {
    for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph && !pass.cancelled; ++p) {
      if (GetAttrOr(document.Par(p).format, kParNoHyphenation, 0) == 1) {
        ++pass.skippedParagraphs;
        continue;
      }
      // Only the first and last paragraphs of a range are limited by its offsets; those between
      // are walked whole.
      const std::int32_t from = p == range.start.paragraph ? range.start.offset : 0;
      const std::int32_t to = p == range.end.paragraph ? range.end.offset : document.Par(p).length;
      pass.cancelled = !HyphenatePar(document, p, from, to, pass);
    }
    if (pass.cancelled) break;
  }
  // Drops the selection left on the last word asked about, also after a cancel.
  SetCaret(document, document.Caret, kCaretCollapseSelection);
  // Choices made before the cancel stay in the document and are counted in the result; only the
  // completion message is left out.
  if (pass.cancelled) return pass;
  if (pass.skippedParagraphs > 0) {
    UserInterface().MessageBox(FormatUiText(kTxtHyphenationCompleteSkipped, pass.skippedParagraphs),
                               TMsgKind::kInformation, kBtnOK, 0);
  } else {
    UserInterface().MessageBox(UiText(kTxtHyphenationComplete), TMsgKind::kInformation, kBtnOK, 0);
  }
  return pass;
}

}  // namespace qm
