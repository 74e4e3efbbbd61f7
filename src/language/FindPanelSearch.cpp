// The find panel's slices of searching and the context lines of its matches.
#include "language/FindPanelSearch.h"

#include <algorithm>
#include <unordered_map>

#include "core/text/CharClasses.h"
#include "document/Paragraph.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"

namespace qm {

namespace {

// A cut moves to a word's boundary only when more than this many characters stay, so a boundary
// that would keep exactly 8 is not taken.
constexpr std::int32_t kKeptWordStart = 8;
// What a part is read of: enough beyond the kept length to see the word
// the cut would split, so that a long paragraph is not copied per match.
constexpr std::int32_t kPartWindow = kContextPartLength + 48;

// Control codes below 32 are ruled out first, so a break code inside a part counts as a word's
// edge.
bool IsWordCharacter(char16_t c) { return c >= 32 && IsNonWordChar(c) == kWordChar; }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == 0x00A0; }

// The paragraphs' plain texts, each read once: reading a character of a
// paragraph walks its stream from the start.
class TParTexts {
 public:
  explicit TParTexts(const TDoc& document) : document_(document) {}
  const TDoc& Document() const { return document_; }
  // The view points into the map's own string. An unordered_map leaves its elements in place when
  // it grows, so earlier views stay valid while this object lives. Later edits of the document are
  // not noticed, so keep an instance no longer than one slice.
  std::u16string_view Text(std::int32_t paragraph) {
    auto [it, added] = texts_.try_emplace(paragraph);
    if (added) it->second = std::u16string(document_.Par(paragraph).GetText().View());
    return it->second;
  }

 private:
  const TDoc& document_;
  std::unordered_map<std::int32_t, std::u16string> texts_;
};

// The paragraph's characters in [from, to), its mark left out, with every
// code below 32 shown as a space.
std::u16string ParText(TParTexts& texts, std::int32_t paragraph, std::int32_t from,
                       std::int32_t to) {
  const std::u16string_view all = texts.Text(paragraph);
  // The last character is the paragraph's mark, hence the - 1; an empty or reversed span simply
  // gives an empty string.
  to = std::min(to, static_cast<std::int32_t>(all.size()) - 1);
  std::u16string text;
  for (std::int32_t i = std::max(from, 0); i < to; ++i) {
    const char16_t c = all[static_cast<std::size_t>(i)];
    text += c < 32 ? u' ' : c;
  }
  return text;
}

// A second paragraph's text after a break: its leading blanks go.
void AppendAfterBreak(std::u16string& part, std::u16string text) {
  const auto first = std::find_if(text.begin(), text.end(), [](char16_t c) { return !IsBlank(c); });
  part += kContextBreak;
  part.append(first, text.end());
}

// `b` may be one before the first or one past the last paragraph, so the range test must run
// before StoryOfPar sees it.
bool SameStory(const TDoc& document, std::int32_t a, std::int32_t b) {
  return b >= 0 && b < document.ParCount() && document.StoryOfPar(a) == document.StoryOfPar(b);
}

std::u16string Enclosed(char16_t code, const std::u16string& part) {
  return code + part + code;
}

// The main text and the notes: headers and footers are not searched.
TDocRange PanelSearchRange(const TDoc& document) {
  TDocRange range = StoryRange(document, kStoryMain);
  const TDocRange endnotes = StoryRange(document, kStoryEndnotes);
  const TDocRange footnotes = StoryRange(document, kStoryFootnotes);
  if (ComparePos(footnotes.end, range.end) > 0) range.end = footnotes.end;
  if (ComparePos(endnotes.end, range.end) > 0) range.end = endnotes.end;
  return range;
}

// The document's search scope, mode and last match for the time of a slice.
class TScopeKept {
 public:
  explicit TScopeKept(TDoc& document)
      : document_(document), scope_(document.Search.scope), mode_(document.Search.scopeMode) {}
  // Restoring in the destructor covers the early return at a deadline as well as an exception
  // thrown during the slice.
  ~TScopeKept() {
    document_.Search.scope.Assign(scope_);
    document_.Search.scopeMode = mode_;
  }
  TScopeKept(const TScopeKept&) = delete;
  TScopeKept& operator=(const TScopeKept&) = delete;

 private:
  TDoc& document_;
  TCompoundFragment scope_;
  std::uint8_t mode_;
};

}  // namespace

std::u16string ShortenContextPart(std::u16string_view part, bool keepEnd) {
  const auto length = static_cast<std::int32_t>(part.size());
  if (length <= kContextPartLength) return std::u16string(part);
  if (!keepEnd) {
    std::int32_t cut = kContextPartLength;
    // A word is split when both neighbours of the cut belong to it. With 40 characters and a word
    // at 28 to 35, the cut goes from 32 back to 28; a single word of 40 letters starts at 0 and is
    // split at 32.
    if (IsWordCharacter(part[cut - 1]) && IsWordCharacter(part[cut])) {
      std::int32_t wordStart = cut - 1;
      while (wordStart > 0 && IsWordCharacter(part[wordStart - 1])) --wordStart;
      if (wordStart > kKeptWordStart) cut = wordStart;
    }
    return std::u16string(part.substr(0, cut)) + kContextEllipsis;
  }
  // The mirror image: the kept end loses the tail of a word cut in two.
  std::int32_t cut = length - kContextPartLength;
  // With 50 characters the cut starts at 18; a word at 15 to 22 moves it on to 23, and 27
  // characters stay. The length is above kContextPartLength here, so cut - 1 is never negative.
  if (IsWordCharacter(part[cut - 1]) && IsWordCharacter(part[cut])) {
    std::int32_t wordEnd = cut;
    while (wordEnd < length && IsWordCharacter(part[wordEnd])) ++wordEnd;
    if (length - wordEnd > kKeptWordStart) cut = wordEnd;
  }
  return kContextEllipsis + std::u16string(part.substr(cut));
}

namespace {

std::u16string ContextLine(TParTexts& texts, const TDocRange& found) {
  const TDoc& document = texts.Document();
  const std::int32_t first = found.start.paragraph;
  const std::int32_t last = found.end.paragraph;
  const std::int32_t lastLength = document.Par(last).length;

  std::u16string before;
  if (found.start.offset == 0 && SameStory(document, first, first - 1)) {
    const std::int32_t end = document.Par(first - 1).length - 1;
    before = ParText(texts, first - 1, end - kPartWindow, end);
    before += kContextBreak;
  } else {
    before = ParText(texts, first, found.start.offset - kPartWindow, found.start.offset);
  }

  std::u16string match;
  for (std::int32_t p = first; p <= last; ++p) {
    const std::int32_t from = p == first ? found.start.offset : 0;
    const std::int32_t to = p == last ? found.end.offset : document.Par(p).length;
    // The match is later cut to kContextPartLength from its start anyway, so a window of each
    // paragraph is enough however long the paragraph is.
    std::u16string text = ParText(texts, p, from, std::min(to, from + kPartWindow));
    if (p == first) {
      match = std::move(text);
    } else {
      AppendAfterBreak(match, std::move(text));
    }
  }

  std::u16string after;
  // The mark of a paragraph of length 12 stands at offset 11, so an end of 11 or 12 shows the next
  // paragraph.
  if (found.end.offset >= lastLength - 1 && SameStory(document, last, last + 1)) {
    AppendAfterBreak(after, ParText(texts, last + 1, 0, kPartWindow));
  } else {
    after = ParText(texts, last, found.end.offset, found.end.offset + kPartWindow);
  }

  // The text before keeps its end and the other two keep their start, so the characters next to
  // the match survive. A part takes at most 32 characters, 5 of ellipsis and 2 codes.
  return Enclosed(kContextAround, ShortenContextPart(before, true)) +
         Enclosed(kContextMatch, ShortenContextPart(match, false)) +
         Enclosed(kContextAround, ShortenContextPart(after, false));
}

}  // namespace

std::u16string PanelContextLine(const TDoc& document, const TDocRange& found) {
  TParTexts texts(document);
  return ContextLine(texts, found);
}

bool CollectPanelMatchesStep(TDoc& document, const TFindPattern& pattern,
                             const TSearchOptions& options,
                             std::chrono::steady_clock::time_point deadline,
                             const TFindFormat* condition) {
  TFindPanelMatches& results = document.FindPanel;
  const TDocRange range = PanelSearchRange(document);
  if (!results.valid) {
    results.Invalidate();
    results.valid = true;
    results.resumePar = range.start.paragraph;
    results.resumeOffset = 0;
  }
  // -1 stands for a finished search whose matches are still valid; calls return here at once until
  // `valid` is cleared.
  if (results.resumePar < 0) return false;
  if (results.resumePar > range.end.paragraph) {
    results.resumePar = -1;
    return false;
  }

  // Must be made before the scope is changed below, since it copies the scope on construction.
  TScopeKept kept(document);
  TDocSearchState& state = document.Search;
  state.scopeMode = kSearchSelection;
  state.scope.SetCount(0);
  state.scope.Insert(0, {range.start, range.end});
  ExcludeCollapsed(document, state.scope);

  TDocSearchText text(document, condition);
  TParTexts texts(document);
  TSearchOptions forward = options;
  // Slices resume at a stored position that moves towards the end, so the caller's backward option
  // is dropped.
  forward.backward = false;
  TPatternMatcher matcher(pattern, text, forward);
  TFindRequest request;
  request.start = MakePos(results.resumePar, results.resumeOffset);
  request.firstPar = range.start.paragraph;
  request.lastPar = range.end.paragraph;
  request.deadline = deadline;
  request.hasDeadline = true;
  for (;;) {
    const TFindResult result = matcher.FindFrom(request);
    if (result.found) {
      // The three lists grow together, so one index names a match's range, its whole match and its
      // context line.
      results.matches.Insert(results.matches.Count(), result.range);
      results.wholeMatches.push_back(result.whole);
      results.contexts.push_back(ContextLine(texts, result.range));
    } else if (result.stopReason != TSearchStop::kDeadline) {
      break;
    }
    if (result.stop.paragraph > range.end.paragraph) break;
    // An empty match (a pattern of context alone) must not be found again.
    request.start = result.stop;
    if (result.found && IsRangeEmpty(result.range)) ++request.start.offset;
    // The clock is read after a result has been handled, so a call whose deadline has already
    // passed still runs FindFrom once, and the next slice starts from where that stopped.
    if (std::chrono::steady_clock::now() < deadline) continue;
    results.resumePar = request.start.paragraph;
    results.resumeOffset = request.start.offset;
    return true;
  }
  results.resumePar = -1;
  SetIdleDelay(document, 100);
  return false;
}

}  // namespace qm
