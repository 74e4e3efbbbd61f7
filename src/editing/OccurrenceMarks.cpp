/*
 * Captures the selected word for a search for its other occurrences, and ends that search either
 * by selecting its matches or by dropping it. The document's Occurrences record is the shared
 * state: capturing resets it, then stores the word and the paragraph to start from, and the other
 * two entry points read the matches and set the state back to idle. A selection that does not
 * qualify leaves the record reset, so matches of an earlier word do not survive.
 */
#include "editing/OccurrenceMarks.h"

#include "core/text/CharClasses.h"
#include "document/ContentStream.h"
#include "document/Paragraph.h"
#include "editing/FragmentHighlight.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"
#include "layout/WordsAndSentences.h"

namespace qm {
namespace {

constexpr std::uint32_t kEditNoOccurrenceMarks = 0x10000;
constexpr std::int32_t kMaxMarkedWordLength = 1024;

// Apostrophes separate words while the selection is judged, so that the
// word of "John's" is "John".
class TApostrophesSeparate {
 public:
  // The apostrophe class is a shared setting, so it holds for every word test made while this
  // object lives; the destructor returns it to the user's option.
  TApostrophesSeparate() { SetApostropheWordClass(kApostropheSeparator); }
  ~TApostrophesSeparate() { SetApostropheWordClass(kApostropheFromOption); }
  TApostrophesSeparate(const TApostrophesSeparate&) = delete;
  TApostrophesSeparate& operator=(const TApostrophesSeparate&) = delete;
};

// The one selected range, when it lies in one paragraph and holds whole
// words, less a final cell or row-end mark.
bool MarkableRange(TDoc& document, TDocRange& range) {
  if (document.Selection.Count() != 1) return false;
  range = document.Selection.Range(0);
  if (IsRangeEmpty(range) || range.start.paragraph != range.end.paragraph) return false;
  // Measured before a final cell mark is taken off.
  if (range.end.offset - range.start.offset > kMaxMarkedWordLength) return false;
  const char16_t last = document.Par(range.end.paragraph).CharAt(range.end.offset - 1);
  if (last == kTextCellEnd || last == kTextRowEnd) --range.end.offset;
  // Tested again because a selection of just a cell mark is empty once the mark is removed.
  return !IsRangeEmpty(range) && RangeIsWholeWords(document, range);
}

// A letter or digit outside the two-character codes ("^t" and the like).
bool HasLetterOrDigit(std::u16string_view text) {
  // A caret skips itself and the next character: "^t" yields false, while "^ta" yields true
  // because of the "a".
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'^') {
      ++i;
      continue;
    }
    if (IsCharAlphaNumeric(text[i])) return true;
  }
  return false;
}

}  // namespace

void CaptureSelectedWord(TDoc& document, std::uint32_t editFlags) {
  TOccurrenceMarks& marks = document.Occurrences;
  marks.state = TOccurrenceMarks::kIdle;
  marks.searchPlace = static_cast<std::int32_t>(0x80000000u);
  marks.searchCount = 0;
  marks.captured = std::chrono::steady_clock::now();
  ClearFragment(marks.matches);
  marks.word.clear();
  if ((editFlags & kEditNoOccurrenceMarks) != 0 || IsSpotlightOn(document)) return;
  // Must exist before MarkableRange judges the word boundaries.
  const TApostrophesSeparate apostrophes;
  TDocRange range;
  if (!MarkableRange(document, range)) return;
  marks.word = FragmentText(document, range, kTextFindCodes);
  // The state now holds a paragraph number instead of kIdle or kFinished. A word without letters
  // or digits stays stored, but the state remains idle.
  if (HasLetterOrDigit(marks.word)) marks.state = SearchRange(document).start.paragraph;
}

void SelectAllMatches(TDoc& document) {
  EndShowFragmentAt(document, false);
  TOccurrenceMarks& marks = document.Occurrences;
  // Without matches the selection and caret stay unchanged, yet the search still ends and the view
  // is repainted.
  if (marks.matches.Count() > 0 && !IsFragmentEmpty(&marks.matches)) {
    document.Selection.Assign(marks.matches);
    document.Caret = marks.matches.Range(0).start;
    document.SelectionAnchor = document.Caret;
    SelectionChanged(document);
  }
  marks.state = TOccurrenceMarks::kIdle;
  Repaint(document);
}

void StopMatchSearch(TDoc& document) {
  if (document.Flag(kFlagKeepMatchSearch)) return;
  TOccurrenceMarks& marks = document.Occurrences;
  // Must be read before the state is reset in the next step.
  const bool marked = marks.state == TOccurrenceMarks::kFinished && marks.matches.Count() > 1;
  marks.state = TOccurrenceMarks::kIdle;
  if (marked) Repaint(document);
}

}  // namespace qm
