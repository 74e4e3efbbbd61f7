// Looking up the word at the selection in the thesaurus and replacing it.
#include "language/ThesaurusCommand.h"

#include "core/FormatTypes.h"
#include "document/Document.h"
#include "document/Operations.h"
#include "editing/CommandDispatcher.h"
#include "language/SpellingText.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionState.h"
#include "layout/WordsAndSentences.h"

namespace qm {
namespace {

// Works out which word the thesaurus should look up, lets the caller's chooser pick a synonym and
// types that over the word. RunThesaurusCommand ties the steps together: the query is built first,
// the chooser gets its text and language, and the answer is adapted in case before it replaces the
// range. An empty answer ends the command with nothing typed.
constexpr std::uint8_t kOpThesaurus = 60;

bool IsOneWord(TDoc& document, const TDocRange& range) {
  if (range.start.paragraph != range.end.paragraph) return false;
  const std::int32_t length = range.end.offset - range.start.offset;
  if (length <= 0 || length > kMaxThesaurusWord) return false;
  // The range must start where the word starts and be just as long: "hous" selected in "house" has
  // length 4 against 5 and fails.
  const TParSpan word = WordAt(document, range.start);
  return word.pos.offset == range.start.offset && word.count == length;
}

std::optional<TDocRange> WordRange(TDoc& document, const TThesaurusPlaces& places) {
  const TCompoundFragment& selection = document.Selection;
  if (selection.Count() > 1) {
    if (!places.rightClick) return std::nullopt;
    for (int i = 0; i < selection.Count(); ++i) {
      if (PosInRange(*places.rightClick, selection.Range(i))) return selection.Range(i);
    }
    return std::nullopt;
  }
  // A selection that is not one word gives no range; the word at the caret is not tried instead.
  if (HasSelection(document)) {
    const TDocRange range = selection.Range(0);
    if (IsOneWord(document, range)) return range;
    return std::nullopt;
  }
  TDocRange range;
  if (places.misspeltAtCaret) {
    range = *places.misspeltAtCaret;
  } else {
    const TParSpan word = WordAt(document, document.Caret);
    MakeParRange(range, word.pos.paragraph, word.pos.offset, word.pos.offset + word.count);
  }
  const std::int32_t length = range.end.offset - range.start.offset;
  if (range.start.paragraph != range.end.paragraph || length < 1 || length > kMaxThesaurusWord) {
    return std::nullopt;
  }
  return range;
}

}  // namespace

TThesaurusQuery ThesaurusQueryAt(TDoc& document, const TThesaurusPlaces& places) {
  TThesaurusQuery query;
  query.range = WordRange(document, places);
  // A right-clicked range of a multiple selection arrives without the one-word test and may span
  // paragraphs; the text then stays empty.
  if (query.range && query.range->start.paragraph == query.range->end.paragraph) {
    const TParSpan span{query.range->start, query.range->end.offset - query.range->start.offset};
    query.text = RangeText(document, span, 0);
  }
  for (char16_t& c : query.text) {
    if (!IsApostrophe(c)) continue;
    query.apostrophe = c;
    c = u'\'';
  }
  const TDocPos start = HasSelection(document) ? document.Selection.Range(0).start : document.Caret;
  query.language = CharFormatAt(document, start)[kCharLanguage];
  return query;
}

std::u16string AdaptThesaurusCase(std::u16string_view lookedUp, std::u16string result) {
  if (lookedUp.empty() || result.empty()) return result;
  // A single capital ("I", "A") reads as a capitalised word, not as capitals.
  if (lookedUp.size() > 1 && IsAllUpper(lookedUp) && !IsAllLower(lookedUp)) return ToUpper(result);
  // "House" turns "home" into "Home", while a result with capitals of its own is left as it is.
  if (IsUpperChar(lookedUp.front()) && IsAllLower(result)) return Capitalized(result);
  return result;
}

void ReplaceByThesaurus(TDoc& document, const TThesaurusQuery& query, std::u16string result) {
  // The text is typed over the selection, so the word has to be selected first; without a range
  // the present selection is used.
  if (query.range) SelectRange(document, *query.range, 0);
  if (query.apostrophe != 0) {
    for (char16_t& c : result) {
      if (c == u'\'') c = query.apostrophe;
    }
  }
  document.KindOverride = kOpThesaurus;
  PerformCommand(document, dcTypeText, &result, 0);
}

bool RunThesaurusCommand(TDoc& document, const TThesaurusChooser& choose,
                         const TThesaurusPlaces& places) {
  // The range is taken before the chooser runs and used after it, so the document must not change
  // in between.
  const TThesaurusQuery query = ThesaurusQueryAt(document, places);
  std::u16string result = choose(query.text, query.language);
  if (result.empty()) return false;
  ReplaceByThesaurus(document, query, AdaptThesaurusCase(query.text, std::move(result)));
  return true;
}

}  // namespace qm
