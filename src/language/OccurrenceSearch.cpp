/*
 * Searches the document for whole-word matches of the marked word in slices bounded by time,
 * keeping its progress in the document's occurrence marks. A call resumes at the stored paragraph
 * and offset, compiles the word again and takes one result at a time from the matcher. It then
 * either stores the place for the next call or finishes the search. The text wrapper and the
 * apostrophe rule last for one call, so the marks alone link the slices.
 */
#include "language/OccurrenceSearch.h"

#include "core/text/CharClasses.h"
#include "language/DocumentSearchText.h"
#include "language/SearchCommands.h"
#include "language/SearchMatcher.h"
#include "language/SearchPattern.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"

namespace qm {
namespace {

constexpr std::int32_t kSearchFromParStart = static_cast<std::int32_t>(0x80000000u);

// The document's searchable text whatever scope the find dialog last used:
// the marks cover the whole text.
class TWholeText final : public ISearchText {
 public:
  explicit TWholeText(TDoc& document) : text_(document, nullptr) {}
  std::int32_t ParCount() const override { return text_.ParCount(); }
  std::u16string_view Text(std::int32_t paragraph) override { return text_.Text(paragraph); }
  bool Continues(std::int32_t from, std::int32_t to) override { return text_.Continues(from, to); }
  bool IsTablePar(std::int32_t paragraph) override { return text_.IsTablePar(paragraph); }
  bool IsFootnoteMark(std::int32_t paragraph, std::int32_t offset) override {
    return text_.IsFootnoteMark(paragraph, offset);
  }

 private:
  TDocSearchText text_;
};

// Apostrophes join words while the marks are searched: "can" is no
// occurrence inside "can't".
class TApostrophesJoin {
 public:
  TApostrophesJoin() { SetApostropheWordClass(kApostropheWord); }
  ~TApostrophesJoin() { SetApostropheWordClass(kApostropheFromOption); }
  TApostrophesJoin(const TApostrophesJoin&) = delete;
  TApostrophesJoin& operator=(const TApostrophesJoin&) = delete;
};

void Finish(TDoc& document) {
  TOccurrenceMarks& marks = document.Occurrences;
  marks.state = TOccurrenceMarks::kFinished;
  // With fewer than two ranges there is no second occurrence to show, so the repaint is saved.
  if (marks.matches.Count() > 1) Repaint(document);
}

}  // namespace

bool ContinueOccurrenceSearch(TDoc& document, std::chrono::steady_clock::duration budget) {
  TOccurrenceMarks& marks = document.Occurrences;
  // Zero or more is the paragraph to search next; a negative state means no search is running.
  if (marks.state < 0) return false;
  const TDocRange range = SearchRange(document);
  if (marks.state > range.end.paragraph) {
    Finish(document);
    return false;
  }
  TPatternOptions patternOptions;
  patternOptions.wholeWords = true;
  TFindPattern pattern;
  if (!CompileFindPattern(marks.word, patternOptions, pattern)) {
    marks.state = TOccurrenceMarks::kIdle;
    return false;
  }
  // Undone on every way out below, so code that runs between slices sees the apostrophe rule of
  // the options again.
  const TApostrophesJoin apostrophes;
  TWholeText text(document);
  TSearchOptions options;
  options.wholeWords = true;
  TPatternMatcher matcher(pattern, text, options);

  TFindRequest request;
  request.start =
      MakePos(marks.state, marks.searchPlace == kSearchFromParStart ? 0 : marks.searchPlace);
  request.firstPar = range.start.paragraph;
  request.lastPar = range.end.paragraph;
  request.deadline = std::chrono::steady_clock::now() + budget;
  request.hasDeadline = true;
  for (;;) {
    const TFindResult result = matcher.FindFrom(request);
    if (!result.found && result.stopReason != TSearchStop::kDeadline) break;
    if (result.found) {
      // As many as Find & Select All would select.
      if (marks.searchCount >= kMaxSelectedOccurrences) break;
      // The capture left the fragment holding one empty range.
      if (marks.searchCount == 0) marks.matches.SetCount(0);
      // Counted apart from the list because the list starts with the captured range: at a count of
      // 0 it is emptied first, and this match becomes its item 0.
      marks.matches.Insert(marks.matches.Count(), result.range);
      ++marks.searchCount;
    }
    if (result.stop.paragraph > range.end.paragraph) break;
    request.start = result.stop;
    // A match with time left goes on from its stop. Otherwise, also when the deadline passed
    // without a match, the place is kept for the next slice.
    if (result.found && std::chrono::steady_clock::now() < request.deadline) continue;
    marks.state = result.stop.paragraph;
    marks.searchPlace = result.stop.offset;
    return true;
  }
  Finish(document);
  return false;
}

}  // namespace qm
