// Case and keyboard-layout conversion of selected text, rewritten in place
// one character position at a time.
#include "editing/TextConversion.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "core/Errors.h"
#include "core/Languages.h"
#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/Undo.h"
#include "editing/CommandDispatcher.h"
#include "layout/SelectionState.h"
#include "layout/WordsAndSentences.h"

namespace qm {
namespace {

// One code point of the text and where its units lie.
struct TCodePoint {
  char32_t value;
  std::size_t at;
  std::size_t units;
};

// A high surrogate joins the unit after it only when that unit is a low surrogate: D83D DE00 gives
// 0x10000 + 0xF400 + 0x200 = 0x1F600 with two units. A lone surrogate becomes a point of its own
// with one unit, so the points cover the whole text without gaps.
std::vector<TCodePoint> CodePoints(const std::u16string& text) {
  std::vector<TCodePoint> points;
  for (std::size_t i = 0; i < text.size();) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      points.push_back({0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00), i, 2});
      i += 2;
    } else {
      points.push_back({c, i, 1});
      ++i;
    }
  }
  return points;
}

bool IsLower(char32_t c) { return u_islower(static_cast<UChar32>(c)); }
bool IsLetterOrDigit(char32_t c) { return u_isalnum(static_cast<UChar32>(c)); }
// Combining marks count as parts of a word. Otherwise a letter written as a base and a separate
// accent, such as "e" followed by U+0301, would split its word in two.
bool IsWordPart(char32_t c) {
  if (IsLetterOrDigit(c)) return true;
  const std::int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK;
}
bool IsBlankPoint(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }
bool EndsSentence(char32_t c) { return c == U'.' || c == U'!' || c == U'?'; }

char32_t Upper(char32_t c) { return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c))); }
char32_t Lower(char32_t c) { return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))); }

// Writes the mapped code point when it takes as many units as the old one.
void Put(std::u16string& text, const TCodePoint& point, char32_t mapped) {
  // The points are computed once and kept through the whole conversion, so no write may change the
  // length of the text. A pair is written back in halves: U+10400 leaves 0x400 above 0x10000,
  // which gives D801 and DC00.
  const std::size_t units = mapped >= 0x10000 ? 2 : 1;
  if (units != point.units) return;
  if (units == 1) {
    text[point.at] = static_cast<char16_t>(mapped);
  } else {
    text[point.at] = static_cast<char16_t>(0xD800 + ((mapped - 0x10000) >> 10));
    text[point.at + 1] = static_cast<char16_t>(0xDC00 + ((mapped - 0x10000) & 0x3FF));
  }
}

// Spans [first, last) of code-point indices.
struct TSpan {
  std::size_t first, last;
};

// The spans follow each other without gaps, and the blank after a full stop opens the next one:
// "Hi. Yes" gives [0, 3) and [3, 7). "3.14" stays whole, because no blank follows its point. The
// test for the last point comes first and keeps the look at i + 1 inside the vector.
std::vector<TSpan> Sentences(const std::vector<TCodePoint>& points) {
  std::vector<TSpan> spans;
  std::size_t start = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const bool last = i + 1 == points.size();
    if (last || (EndsSentence(points[i].value) && IsBlankPoint(points[i + 1].value))) {
      spans.push_back({start, i + 1});
      start = i + 1;
    }
  }
  return spans;
}

// Gives the longest runs of word parts inside the span. Anything else separates, so "well-known"
// yields two words.
std::vector<TSpan> Words(const std::vector<TCodePoint>& points, TSpan within) {
  std::vector<TSpan> words;
  for (std::size_t i = within.first; i < within.last;) {
    if (!IsWordPart(points[i].value)) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < within.last && IsWordPart(points[end].value)) ++end;
    words.push_back({i, end});
    i = end;
  }
  return words;
}

// Reads the values stored in the points, not the text. What was already rewritten therefore
// doesn't influence the answer for a later word or sentence.
bool HasLower(const std::vector<TCodePoint>& points, TSpan span) {
  for (std::size_t i = span.first; i < span.last; ++i) {
    if (IsLower(points[i].value)) return true;
  }
  return false;
}

// Returns span.last when the span holds no letter or digit. That index matches no character of the
// span, so callers can compare against it without a further test.
std::size_t FirstLetterOrDigit(const std::vector<TCodePoint>& points, TSpan span) {
  for (std::size_t i = span.first; i < span.last; ++i) {
    if (IsLetterOrDigit(points[i].value)) return i;
  }
  return span.last;
}

// A sentence with some lower case keeps its word initials and its words without lower case: "the
// NATO Treaty" becomes "The NATO Treaty". A sentence entirely without lower case gives no such
// hint and is lowered after its first character: "THE NATO TREATY" becomes "The nato treaty". A
// digit counts as the first character, so "3 apples" stays as it is.
void SentenceCase(std::u16string& text, const std::vector<TCodePoint>& points, TCaseState& state) {
  for (const TSpan sentence : Sentences(points)) {
    const bool noLower = !HasLower(points, sentence);
    const std::size_t first = FirstLetterOrDigit(points, sentence);
    if (first < sentence.last) {
      Put(text, points[first], Upper(points[first].value));
      state.capitalised = true;
    }
    for (const TSpan word : Words(points, sentence)) {
      const bool wordWithoutLower = !HasLower(points, word);
      for (std::size_t i = word.first; i < word.last; ++i) {
        if (i == first) continue;
        const bool keeps = !noLower && (i == word.first || wordWithoutLower);
        if (!keeps) Put(text, points[i], Lower(points[i].value));
      }
    }
  }
}

// The acronym test applies only in sentences that have lower case elsewhere: "the NATO treaty"
// becomes "The NATO Treaty", but "THE NATO TREATY" becomes "The Nato Treaty".
void HeadingCase(std::u16string& text, const std::vector<TCodePoint>& points) {
  for (const TSpan sentence : Sentences(points)) {
    const bool noLower = !HasLower(points, sentence);
    for (const TSpan word : Words(points, sentence)) {
      if (!noLower && !HasLower(points, word)) continue;  // an acronym stays
      const std::size_t first = FirstLetterOrDigit(points, word);
      for (std::size_t i = word.first; i < word.last; ++i) {
        Put(text, points[i], i == first ? Upper(points[i].value) : Lower(points[i].value));
      }
    }
  }
}

}  // namespace

void ConvertCase(std::u16string& text, TConvertMode mode, TCaseState& state) {
  const std::vector<TCodePoint> points = CodePoints(text);
  switch (mode) {
    case kConvertUpper:
      for (const TCodePoint& p : points) Put(text, p, Upper(p.value));
      break;
    case kConvertLower:
      for (const TCodePoint& p : points) Put(text, p, Lower(p.value));
      break;
    case kConvertInvert:
      for (const TCodePoint& p : points) {
        // A character that lowering changes was not lower case and takes the lowered form; the
        // others are raised. "aB" becomes "Ab", and characters without case stay.
        const char32_t lowered = Lower(p.value);
        Put(text, p, lowered != p.value ? lowered : Upper(p.value));
      }
      break;
    case kConvertSentence:
      SentenceCase(text, points, state);
      break;
    case kConvertHeading:
      HeadingCase(text, points);
      break;
    case kConvertKeyboardLayout:
      break;
  }
}

namespace {

TTextConversionServices& ConversionServices() {
  return ProgramState().Part<TTextConversionServices>();
}

// The text units of the characters from `from` to `to` (objects left out).
std::u16string TextUnits(const TPar& paragraph, std::int32_t from, std::int32_t to) {
  // The index counts characters as paragraph offsets do, including those that are tags, which add
  // no unit. The result can therefore be shorter than to - from.
  std::u16string units;
  std::int32_t index = 0;
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; index < to && walker.Next(item);) {
    if (!item.IsCharacter()) continue;
    if (index++ >= from && !item.isTag) units += item.unit;
  }
  return units;
}

// The range's end moves off the paragraph mark; an end at a paragraph's
// start moves to the end of the paragraph before.
TDocRange TrimmedEnd(const TDoc& document, TDocRange range) {
  // The mark sits at length - 1, so in a paragraph of length 6 an end at 6 becomes 5. Clamping
  // comes first: in a paragraph that is only its mark an end at 1 becomes 0, and the next test
  // then moves it to the paragraph before.
  const std::int32_t endLength = document.Par(range.end.paragraph).length;
  if (range.end.offset >= endLength) range.end.offset = endLength - 1;
  if (range.end.offset == 0 && range.end.paragraph > range.start.paragraph) {
    --range.end.paragraph;
    range.end.offset = document.Par(range.end.paragraph).length - 1;
  }
  return range;
}

TDocRange DefaultTarget(TDoc& document, TConvertMode mode) {
  if (mode == kConvertSentence) return SentenceAt(document, document.Caret);
  const TParSpan word = WordAt(document, document.Caret);
  TDocRange range;
  RangeOfSpan(range, word.pos, word.count);
  return range;
}

struct TLayoutPair {
  int source = 0, target = 0;
};

// Returns nothing when fewer than two layouts exist, when the user cancels or when an index is out
// of range; the caller then leaves the document alone.
std::optional<TLayoutPair> ChooseLayouts(TLayoutManager& layouts, const TLayoutChoice* choice) {
  if (layouts.Count() < 2) {
    UserInterface().MessageBox(
        FormatUiText(kTxtNeedsTwoKeyboardLayouts, OperationName(28 + kConvertKeyboardLayout)),
        TMsgKind::kInformation, kBtnOK, 0);
    return std::nullopt;
  }
  TLayoutPair pair;
  if (choice && choice->kind == 2) {
    pair = {choice->from, choice->to};
  } else {
    pair.source = layouts.ActiveIndex();
    // The previous layout in the list, wrapping at the front: with three layouts, active 0 gives
    // target 2 and active 2 gives target 1.
    pair.target = pair.source == 0 ? layouts.Count() - 1 : pair.source - 1;
    if (choice && choice->kind == 1 && ConversionServices().confirmLayouts) {
      TLayoutChoice asked{1, pair.source, pair.target};
      if (!ConversionServices().confirmLayouts(asked)) return std::nullopt;
      pair = {asked.from, asked.to};
    }
  }
  // Explicit indices come from the caller and confirmed ones may have been changed by the hook, so
  // the pair is checked only after every way of choosing it.
  if (pair.source < 0 || pair.target < 0 || pair.source >= layouts.Count() ||
      pair.target >= layouts.Count()) {
    return std::nullopt;
  }
  return pair;
}

}  // namespace

void SetTextConversionServices(TTextConversionServices services) {
  ConversionServices() = std::move(services);
}

bool ConvertText(TDoc& document, const TCompoundFragment* fragment, const TDocRange* range,
                 TConvertMode mode, std::uint32_t flags, const TLayoutChoice* layout) {
  std::optional<TLayoutPair> layouts;
  TLayoutManager* manager = nullptr;
  if (mode == kConvertKeyboardLayout) {
    manager = ConversionServices().layouts ? ConversionServices().layouts() : nullptr;
    if (!manager) return false;
    layouts = ChooseLayouts(*manager, layout);
    if (!layouts) return false;
  }

  // The ranges are copied, because the source may be the document's own selection and the loop
  // below edits the document.
  std::vector<TDocRange> targets;
  if (range) {
    targets.push_back(*range);
  } else {
    const TCompoundFragment& source = fragment ? *fragment : document.Selection;
    targets.assign(source.Ranges().begin(), source.Ranges().end());
  }
  // This also holds for an empty list, so an empty fragment, no selection and an empty explicit
  // range all fall back to the word or sentence at the caret. Should that be empty too, the loop
  // skips it.
  if (std::all_of(targets.begin(), targets.end(),
                  [](const TDocRange& r) { return IsRangeEmpty(r); })) {
    targets = {DefaultTarget(document, mode)};
  }

  // Caret and selection are saved before the first replacement. Both kinds of conversion keep the
  // number of units, so these positions still fit the text when they are put back at the end.
  const TDocPos caret = document.Caret;
  TCompoundFragment kept;
  kept.Assign(document.Selection);
  TCaseState state;
  bool changed = false;
  for (TDocRange target : targets) {
    if (IsRangeEmpty(target)) continue;
    target = TrimmedEnd(document, target);
    for (std::int32_t p = target.start.paragraph; p <= target.end.paragraph; ++p) {
      const TPar& paragraph = document.Par(p);
      const std::int32_t from = p == target.start.paragraph ? target.start.offset : 0;
      // Paragraphs before the last one are converted up to their mark, which is left out.
      const std::int32_t to = p == target.end.paragraph ? target.end.offset : paragraph.length - 1;
      const std::u16string units = TextUnits(paragraph, from, to);
      std::u16string converted = units;
      if (mode == kConvertKeyboardLayout) {
        for (char16_t& c : converted)
          c = manager->MapCharToLayout(c, layouts->source, layouts->target);
      } else {
        ConvertCase(converted, mode, state);
      }
      // Unchanged text executes no replacement. Upper-casing "ABC" therefore records nothing and
      // leaves the result false.
      if (converted == units) continue;
      TSubOperation::Execute(std::make_unique<TFastReplaceOperation>(document, p, from, converted));
      changed = true;
    }
  }
  // Happens once after all targets, even when no character changed.
  if (layouts && ConversionServices().activateLayout) {
    ConversionServices().activateLayout(layouts->target);
  }

  document.PostActions().Caret = caret;
  if (flags & kConvertRestoreSelection) {
    document.PostActions().Selection.Assign(kept);
  } else {
    ClearFragment(document.PostActions().Selection);
  }
  return changed;
}

namespace {

// 23: fragment = data, range = A, mode = B, flags = C, layout choice = D.
std::uint32_t ConvertTextWorker(TDoc& document, const TCommandArgs& args) {
  // The result of ConvertText is dropped here. A mode outside the known ones matches no case in
  // ConvertCase and leaves the text as it is.
  ConvertText(document, static_cast<const TCompoundFragment*>(args.data),
              ArgPointer<const TDocRange>(args.a), static_cast<TConvertMode>(LowByte(args.b)),
              static_cast<std::uint32_t>(args.c), ArgPointer<const TLayoutChoice>(args.d));
  return 0;
}

}  // namespace

void InstallTextConversionWorker() { SetCommandWorker(dcConvertText, ConvertTextWorker); }

}  // namespace qm
