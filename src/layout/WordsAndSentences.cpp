// Word starts, words, addresses and file names at a position, sentences,
// and the plain text of spans.
#include "layout/WordsAndSentences.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <vector>

#include "core/text/CharClasses.h"
#include "core/text/NumberText.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/text/WebAddress.h"
#include "document/ContentStream.h"
#include "document/Paragraph.h"
#include "document/WordIndex.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionServices.h"
#include "layout/StoryRanges.h"

namespace qm {
namespace {

// Characters that may stand inside an address besides letters and digits. A blank is not among
// them, so it ends the address.
const TCharSetW& AddressChars() {
  static const TCharSetW set(u"!\"#$%&'()*+,-./:;<=>?@[\\]_~");
  return set;
}

// Stripped from both ends of a candidate, so brackets around an address and the full stop after it
// are left out. A slash is not in the set and stays at the end.
const TCharSetW& AddressTrimChars() {
  static const TCharSetW set(u"!\"%&()+,-.:;<>?@]");
  return set;
}

// The backslash is missing on purpose of the result: the two that open a network path must survive
// trimming for IsFileNameLink to see them.
const TCharSetW& FileNameTrimChars() {
  static const TCharSetW set = TCharSetW(u"!\"#$%&'()*+,-.:;<=>?@[]^`{|}").Joined(QuoteChars());
  return set;
}

bool IsWhite(char16_t c) { return WhiteSpaceChars().Contains(c); }
// Codes 2 to 8 are the marks, breaks and cell or row ends. The tab, code 9, is not an object here.
bool IsObjectChar(char16_t c) { return c >= 2 && c <= 8; }
bool IsBlankOrObject(char16_t c) { return BreakOrSpaceChars().Contains(c); }
bool IsQuoteOrInverted(char16_t c) { return QuoteChars().Contains(c) || c == u'¡' || c == u'¿'; }
bool IsSentenceEnd(char16_t c) { return c == u'.' || c == u'!' || c == u'?'; }

// The cache of the innermost open TParTextCacheScope, or null when none is open and each TWordText
// reads the paragraph itself.
TParTextCacheScope::TCache*& ActiveCache() {
  static TParTextCacheScope::TCache* cache = nullptr;
  return cache;
}

}  // namespace

// Holds one paragraph at a time, recognized by its address, length and content size. An edit that
// keeps all three would go unnoticed, so text must not be changed while a scope is open.
struct TParTextCacheScope::TCache {
  const TPar* par = nullptr;
  std::int32_t length = -1;
  std::size_t contentSize = 0;
  std::u16string text;
  std::vector<std::int32_t> symbols;
};

namespace {

// A paragraph's plain text with the characters of its SYMBOL fields, which
// separate words.
class TWordText {
 public:
  // With a cache, text_ and symbols_ point into it and hold only until a TWordText for a different
  // paragraph refills it. Don't keep one in use across a call that may read another paragraph.
  // Without a cache the object owns its text and symbols.
  TWordText(TDoc& document, std::int32_t paragraph) {
    TPar& par = document.Par(paragraph);
    TParTextCacheScope::TCache* cache = ActiveCache();
    if (!cache) {
      own_.emplace(par.GetText());
      text_ = own_->View();
      ownSymbols_ = par.SymbolFieldChars();
      // InSymbol uses a binary search, which needs the offsets in ascending order.
      std::sort(ownSymbols_.begin(), ownSymbols_.end());
      symbols_ = &ownSymbols_;
      return;
    }
    if (cache->par != &par || cache->length != par.length ||
        cache->contentSize != par.content.size()) {
      cache->par = &par;
      cache->length = par.length;
      cache->contentSize = par.content.size();
      cache->text = par.GetText().View();
      cache->symbols = par.SymbolFieldChars();
      std::sort(cache->symbols.begin(), cache->symbols.end());
    }
    text_ = cache->text;
    symbols_ = &cache->symbols;
  }

  std::int32_t Length() const { return static_cast<std::int32_t>(text_.size()); }
  // Yields 0 outside the text, so callers can look one character before or after a word without
  // testing the bounds.
  char16_t operator[](std::int32_t i) const {
    return i >= 0 && i < Length() ? text_[static_cast<std::size_t>(i)] : 0;
  }
  bool InSymbol(std::int32_t i) const {
    return !symbols_->empty() && std::binary_search(symbols_->begin(), symbols_->end(), i);
  }
  // The object that ends the paragraph (a mark, section break, cell or row end).
  bool IsParEnd(std::int32_t i) const {
    return i == Length() - 1 && (*this)[i] >= 2 && (*this)[i] <= 5;
  }
  // A character of a SYMBOL field counts as punctuation even when its code is that of a letter.
  bool WordAt(std::int32_t i) const { return IsWordChar((*this)[i]) && !InSymbol(i); }
  bool PunctuationAt(std::int32_t i) const {
    return IsNonSpaceSeparator((*this)[i]) || InSymbol(i);
  }

 private:
  std::optional<TParText> own_;
  std::vector<std::int32_t> ownSymbols_;
  std::u16string_view text_;
  const std::vector<std::int32_t>* symbols_ = nullptr;
};

// A reversed pair of offsets gives an empty span rather than a negative count.
TParSpan MakeSpan(std::int32_t paragraph, std::int32_t from, std::int32_t to) {
  return {MakePos(paragraph, from), std::max(to - from, 0)};
}

// Both ends count, so a caret right behind the last character is still within: a span at 4 with 3
// characters holds offsets 4 to 7. An empty span holds nothing.
bool Within(const TParSpan& span, std::int32_t offset) {
  return span.count > 0 && span.pos.offset <= offset && offset <= span.pos.offset + span.count;
}

// The run of word characters around the offset.
TParSpan PlainWordAt(TDoc& doc, const TDocPos& position) {
  // Grows from the offset in both directions, so a caret at the end of a word still finds it: in
  // "ab cd" offset 2 gives "ab". Between two blanks the span is empty.
  const TWordText text(doc, position.paragraph);
  std::int32_t end = std::clamp(position.offset, 0, text.Length());
  std::int32_t start = end;
  while (end < text.Length() && !text.IsParEnd(end) && text.WordAt(end)) ++end;
  while (start > 0 && !text.IsParEnd(start - 1) && text.WordAt(start - 1)) --start;
  return MakeSpan(position.paragraph, start, end);
}

// Passes one word or one run of punctuation, then the white space after it. In "ab, cd" the stops
// from 0 are 2, before the comma, and 4, before "cd". From the end of a paragraph it goes on to
// the next visible one, within the navigation range; if there is none, the position stays or moves
// behind the final mark.
TDocPos WordRightPlain(TDoc& doc, const TDocPos& position) {
  TDocPos q = MakePos(position.paragraph, position.offset);
  const TDocRange range = NavigationRange(doc);
  std::int32_t length = doc.Par(q.paragraph).length;
  if (q.paragraph >= range.end.paragraph && q.offset >= length) return q;
  // Set when the search came from behind the previous paragraph's end. Then only white space at
  // the start of the new paragraph is skipped, not its first word.
  bool continueAtStart = false;
  if (q.offset >= length) {
    const std::int32_t next = NextVisiblePar(doc, q.paragraph + 1);
    if (next >= doc.ParCount() || next > range.end.paragraph) return q;
    q = MakePos(next, 0);
    continueAtStart = true;
  } else if (q.offset == length - 1 && TWordText(doc, q.paragraph).IsParEnd(q.offset)) {
    const std::int32_t next = NextVisiblePar(doc, q.paragraph + 1);
    if (q.paragraph < range.end.paragraph && next < doc.ParCount() && next <= range.end.paragraph)
      return MakePos(next, 0);
    return MakePos(q.paragraph, length);
  }
  const TWordText text(doc, q.paragraph);
  std::int32_t& o = q.offset;
  if (!continueAtStart) {
    bool passedWord = false;
    while (o < text.Length() && !text.IsParEnd(o) && text.WordAt(o)) {
      ++o;
      passedWord = true;
      // A word character that is neither letter nor digit is passed but ends the run, so the caret
      // stops right behind it.
      if (!IsCharAlphaNumeric(text[o - 1])) break;
    }
    if (!passedWord) {
      for (bool first = true; o < text.Length() && !text.IsParEnd(o) && text.PunctuationAt(o);
           first = false) {
        // An object is a stop of its own: it is passed alone when it comes first, and ends a
        // punctuation run in front of it otherwise.
        if (IsObjectChar(text[o])) {
          if (first) ++o;
          break;
        }
        ++o;
      }
    }
  }
  while (o < text.Length() && !text.IsParEnd(o) && IsWhite(text[o])) ++o;
  return q;
}

// Word characters, "-", "." and the non-breaking hyphen count as word
// characters while a sentence's last word is read.
class TSentenceWordScope {
 public:
  // The character classes are shared by the word functions, so the change affects any word search
  // made while the scope lives. Keep it around the single lookup that needs it; the destructor
  // puts the former classes back.
  TSentenceWordScope() {
    for (std::size_t i = 0; i < kChars.size(); ++i) {
      saved_[i] = IsNonWordChar(kChars[i]);
      SetCharWordClass(kChars[i], kWordChar);
    }
  }
  ~TSentenceWordScope() {
    for (std::size_t i = 0; i < kChars.size(); ++i) SetCharWordClass(kChars[i], saved_[i]);
  }
  TSentenceWordScope(const TSentenceWordScope&) = delete;
  TSentenceWordScope& operator=(const TSentenceWordScope&) = delete;

 private:
  static constexpr std::array<char16_t, 3> kChars{kSpecialNoBreakHyphen, u'-', u'.'};
  std::array<int, 3> saved_{};
};

// Reads, from its end, as single letters each followed by a full stop, at
// least two of them ("e.g.", "U.S.A.").
bool IsDottedAbbreviation(std::u16string_view word) {
  // Steps back two characters at a time. "U.S.A." counts three stops and passes; "etc." counts
  // one, then meets "t" where a stop should be, and fails. A digit before the stop ends the count,
  // so "1.2." is no abbreviation.
  int dots = 0;
  std::size_t i = word.size();
  while (i >= 2 && word[i - 1] == u'.' && word[i - 2] != u'.' &&
         !(word[i - 2] >= u'0' && word[i - 2] <= u'9')) {
    ++dots;
    i -= 2;
  }
  return dots >= 2;
}

std::int32_t LanguageAt(TDoc& doc, std::int32_t paragraph, std::int32_t offset) {
  return CharFormatAt(doc, MakePos(paragraph, offset))[kCharLanguage];
}

// How the breaks, marks and the tab read with find codes and as placeholders.
struct TSpecialText {
  char16_t code;
  char16_t findCode;
  const char16_t* placeholder;  // none: the UI text of the paragraph mark
};
// Keep the tab last: SpecialText returns the last row for a code it doesn't find.
constexpr TSpecialText kSpecialTexts[] = {
    {2, u'p', nullptr},         {3, u'b', u"<section break>"}, {6, u'n', u"<column break>"},
    {7, u'l', u"<line break>"}, {8, u'm', u"<page break>"},    {9, u't', u"<tab character>"},
};

const TSpecialText& SpecialText(char16_t code) {
  for (const TSpecialText& text : kSpecialTexts) {
    if (text.code == code) return text;
  }
  return kSpecialTexts[std::size(kSpecialTexts) - 1];
}

// When several flags are set, find codes win over placeholders, and placeholders over spaces. A
// line break, code 7, gives "^l", "<line break>", a space, or a carriage return and line feed with
// none of them. One character can become several or none, so offsets in the result need not match
// those in the paragraph.
void AppendRendered(std::u16string& out, char16_t c, std::uint32_t f) {
  switch (c) {
    case 2:
    case 3:
    case 6:
    case 7:
    case 8:
    case 9:
      if (f & kTextFindCodes) {
        out += u'^';
        out += SpecialText(c).findCode;
      } else if (f & kTextPlaceholders) {
        const char16_t* placeholder = SpecialText(c).placeholder;
        out +=
            placeholder ? std::u16string(placeholder) : Utf8ToUtf16(UiText(kTxtParagraphEndMark));
      } else if (f & kTextSpacesForSpecials) {
        out += u' ';
      } else if (c == 8) {
        out += u'\f';
      } else if (c == 9) {
        out += u'\t';
      } else {
        out += u"\r\n";
      }
      return;
    // Cell and row ends have neither find code nor placeholder; only the flag for spaces changes
    // them.
    case 4:
    case 5:
      out += (f & kTextSpacesForSpecials) ? u" " : u"\r\n";
      return;
    case kTextPicture:
      if (f & kTextFindCodes) {
        out += u"^g";
      } else if (f & kTextPlaceholders) {
        out += u"<picture>";
      } else {
        out += u' ';
      }
      return;
    case kSpecialNoBreakSpace:
      out += (f & (kTextKeepNoBreakSpace | kTextFindCodes)) ? u'\u00A0' : u' ';
      return;
    case kSpecialNoBreakHyphen:
      out += (f & (kTextKeepHyphens | kTextFindCodes)) ? u'\u2011' : u'-';
      return;
    // With neither flag the optional hyphen vanishes, so a word reads the same with or without it.
    case kSpecialOptionalHyphen:
      if (f & kTextKeepHyphens) {
        out += u'\u00AD';
      } else if (f & kTextOptionalHyphenAsSpace) {
        out += u' ';
      }
      return;
    // Doubled among find codes, where a single "^" introduces a code.
    case u'^':
      out += (f & kTextFindCodes) ? u"^^" : u"^";
      return;
    case u'\u2002':
    case u'\u2003':
    case u'\u2005':
      out += (f & kTextSpacesForSpecials) ? u' ' : c;
      return;
    default:
      if (c < 32 && (f & (kTextSpacesForSpecials | kTextFindCodes | kTextPlaceholders))) {
        out += u' ';
      } else {
        out += c;
      }
      return;
  }
}

}  // namespace

// Moves to the start of the word or punctuation run on the left, skipping white space first. In
// "ab cd" offset 5 leads to 3, and 3 leads to 0. At offset 0 it goes to the last character of the
// previous visible paragraph, its mark, unless the navigation range starts here.
TDocPos WordLeftPos(TDoc& document, const TDocPos& position) {
  TDocPos q = MakePos(position.paragraph, position.offset);
  if (q.offset <= 0) {
    if (NavigationRange(document).start.paragraph >= q.paragraph) return q;
    const std::int32_t previous = PrevVisiblePar(document, q.paragraph - 1);
    if (previous < 0) return q;
    return MakePos(previous, std::max(document.Par(previous).length - 1, 0));
  }
  {
    const TWordText text(document, q.paragraph);
    std::int32_t& o = q.offset;
    // Starting one character to the left guarantees progress from any offset above 0.
    o = std::min(o, text.Length()) - 1;
    const std::int32_t from = o;
    while (o > 0 && IsWhite(text[o])) --o;
    int punctuation = 0;
    while (o > 0 && text.PunctuationAt(o) && text.PunctuationAt(o - 1) && !IsObjectChar(text[o]) &&
           !IsObjectChar(text[o - 1])) {
      --o;
      ++punctuation;
    }
    if (punctuation == 0) {
      while (o > 0 && text.WordAt(o) && IsCharAlphaNumeric(text[o - 1])) --o;
    }
    // The loop above tests only whether the character before is a letter or digit, so it can land
    // on one classed as a non-word character. This steps back onto the word, and the test on the
    // distance keeps the result left of where the search began.
    if (from - o > 1 && !IsWordChar(text[o]) && text.WordAt(o + 1)) ++o;
  }
  if (CaretMoveOptions().addressesAsWords) {
    const TParSpan address = WordAtEx(document, q);
    // A stop inside an address moves on to the start of the address, which is then passed as one
    // word.
    if (address.count > 0 && address.pos.offset < q.offset) q.offset = address.pos.offset;
  }
  return q;
}

// Uses the plain step unless the address at the position reaches further than that step.
TDocPos WordRightPos(TDoc& document, const TDocPos& position) {
  const TDocPos q = WordRightPlain(document, position);
  if (!CaretMoveOptions().addressesAsWords) return q;
  const TParSpan address = WordAtEx(document, position);
  const std::int32_t end = address.pos.offset + address.count;
  if (address.count == 0 || q.paragraph != position.paragraph || end <= q.offset) return q;
  // Restarts on the address's last character, so the plain step leaves the address and skips the
  // white space behind it. For an address at 10 with 20 characters that is offset 29.
  return WordRightPlain(document, MakePos(position.paragraph, end - 1));
}

TParSpan WordAt(TDoc& document, const TDocPos& position) {
  if (CaretMoveOptions().addressesAsWords) {
    const TParSpan address = WordAtEx(document, position);
    if (address.count > 0) return address;
  }
  return PlainWordAt(document, position);
}

// Takes the longest run of address characters around the position, trims it and lets LooksLikeURL
// decide. A count of 0 means no address, also when trimming has cut off the part where the
// position was.
TParSpan WordAtEx(TDoc& document, const TDocPos& position) {
  std::int32_t start = position.offset, end = position.offset;
  {
    const TWordText text(document, position.paragraph);
    auto inAddress = [&](std::int32_t i) {
      return IsCharAlphaNumeric(text[i]) || AddressChars().Contains(text[i]);
    };
    end = std::clamp(end, 0, text.Length());
    start = end;
    while (end < text.Length() && inAddress(end)) ++end;
    while (start > 0 && inAddress(start - 1)) --start;
    while (end > start && AddressTrimChars().Contains(text[end - 1])) --end;
    while (start < end && text[start] != u'+' && AddressTrimChars().Contains(text[start])) ++start;
  }
  const TParSpan span = MakeSpan(position.paragraph, start, end);
  if (!Within(span, position.offset)) return {position, 0};
  if (!LooksLikeURL(RangeText(document, span, kTextSpacesForSpecials))) return {position, 0};
  return span;
}

// Finds a file name or path the way WordAtEx finds an address, with the same empty result when
// there is none or the position lies in the trimmed part.
TParSpan LinkAt(TDoc& document, const TDocPos& position) {
  TParSpan span;
  {
    // Only the word search runs in link mode; the block ends the mode before the text is trimmed
    // and tested.
    const TLinkModeScope fileNames;
    span = PlainWordAt(document, position);
  }
  {
    const TWordText text(document, position.paragraph);
    std::int32_t start = span.pos.offset, end = start + span.count;
    while (end > start && FileNameTrimChars().Contains(text[end - 1])) --end;
    while (start < end && FileNameTrimChars().Contains(text[start])) ++start;
    span = MakeSpan(position.paragraph, start, end);
  }
  if (!Within(span, position.offset) ||
      !IsFileNameLink(RangeText(document, span, kTextSpacesForSpecials))) {
    return {position, 0};
  }
  return span;
}

// An address takes precedence; a file name is looked for only when there is none.
TParSpan WordOrLinkAt(TDoc& document, const TDocPos& position) {
  const TParSpan address = WordAtEx(document, position);
  return address.count > 0 ? address : LinkAt(document, position);
}

TParSpan AnyWordAt(TDoc& document, const TDocPos& position) {
  const TParSpan link = WordOrLinkAt(document, position);
  return link.count > 0 ? link : WordAt(document, position);
}

// A drive or a network share is enough by itself; other text needs a supported extension. "C:\a"
// passes by its drive. "\\srv\docs" passes because a share name follows the server, while "\\srv"
// alone has no share and no extension.
bool IsFileNameLink(std::u16string_view text) {
  bool drive = false;
  const bool letter = text.size() >= 2 && ((text[0] >= u'A' && text[0] <= u'Z') ||
                                           (text[0] >= u'a' && text[0] <= u'z'));
  if (letter && text[1] == u':') {
    drive = true;
    text.remove_prefix(2);
  } else if (text.starts_with(u"\\\\")) {
    const std::size_t server = text.find(u'\\', 2);
    if (server != std::u16string_view::npos && server > 2) {
      std::size_t share = text.find(u'\\', server + 1);
      if (share == std::u16string_view::npos) share = text.size();
      if (share > server + 1) {
        drive = true;
        text.remove_prefix(share);
      }
    }
  }
  const std::size_t dot = text.rfind(u'.');
  // A dot at the very end leaves no extension to look up. When no extension service is installed,
  // the answer counts as no.
  if (dot != std::u16string_view::npos && dot + 1 < text.size()) {
    if (SelectionServices().isSupportedFileExtension.Call(text.substr(dot + 1)).value_or(false))
      return true;
  }
  return drive;
}

// The span is clipped to the paragraph, so an offset or count beyond the text is harmless, and an
// unknown paragraph gives an empty string.
std::u16string RangeText(TDoc& document, const TParSpan& span, std::uint32_t flags) {
  std::u16string out;
  if (span.count <= 0 || span.pos.paragraph < 0 || span.pos.paragraph >= document.ParCount())
    return out;
  const TWordText text(document, span.pos.paragraph);
  const std::int32_t end = std::min(span.pos.offset + span.count, text.Length());
  for (std::int32_t i = std::max(span.pos.offset, 0); i < end; ++i) {
    if ((flags & kTextSymbolsAsStars) && text.InSymbol(i)) {
      out += u'*';
      continue;
    }
    AppendRendered(out, text[i], flags);
  }
  return out;
}

// Covers the first paragraph of the range only. When the range goes on into later paragraphs, the
// text stops before this one's mark; the maximum keeps the span from turning negative when the
// range starts behind it.
std::u16string FragmentText(TDoc& document, const TDocRange& range, std::uint32_t flags) {
  const std::int32_t p = range.start.paragraph;
  const std::int32_t end = range.end.paragraph == p
                               ? range.end.offset
                               : std::max(document.Par(p).length - 1, range.start.offset);
  return RangeText(document, MakeSpan(p, range.start.offset, end), flags);
}

// Paragraphs before the last are taken with their final mark, so with no flags set a line end
// separates them in the result.
std::u16string RangeTextAllPars(TDoc& document, const TDocRange& range, std::uint32_t flags) {
  std::u16string out;
  for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
    const std::int32_t from = p == range.start.paragraph ? range.start.offset : 0;
    const std::int32_t to = p == range.end.paragraph ? range.end.offset : document.Par(p).length;
    out += RangeText(document, MakeSpan(p, from, to), flags);
  }
  return out;
}

// Leaves out the paragraph mark and renders special spaces as plain ones, so that the trimming at
// the end, which looks for plain spaces only, removes them too. A paragraph of nothing but blanks
// without a label gives an empty string.
std::u16string ParTextWithNumber(TDoc& document, std::int32_t paragraph) {
  TPar& par = document.Par(paragraph);
  std::u16string text = RangeText(document, MakeSpan(paragraph, 0, std::max(par.length - 1, 0)),
                                  kTextSpacesForSpecials | kTextSymbolsAsStars);
  TDocRange whole;
  MakeParRange(whole, paragraph, 0, par.length);
  const TFontFormat common = CharFormatOfRange(document, whole);
  if (common[kCharSmallCaps] != 0 || common[kCharAllCaps] != 0) text = UpperCaseText(text);
  // Added after the capitals are applied, so the label keeps its own case.
  text = par.GetListLabelText() + text;
  const auto first = text.find_first_not_of(u' ');
  if (first == std::u16string::npos) return {};
  return text.substr(first, text.find_last_not_of(u' ') - first + 1);
}

// Accepts a number, a single letter or a Roman numeral followed by ")" or ".", such as "12)", "a."
// or "iv.". The word itself doesn't include that closing character.
bool IsListMarkerWord(TDoc& document, const TParSpan& word) {
  if (word.count <= 0) return false;
  const TWordText text(document, word.pos.paragraph);
  const std::int32_t start = word.pos.offset, end = start + word.count;
  // A marker stands at the start of the paragraph or right after a break; a blank before it rules
  // it out.
  if (start > 0 && !IsObjectChar(text[start - 1])) return false;
  bool digits = true;
  for (std::int32_t i = start; i < end; ++i) digits = digits && text[i] >= u'0' && text[i] <= u'9';
  const bool singleLetter = word.count == 1 && IsCharAlpha(text[start]);
  if (!digits && !singleLetter) {
    std::string roman;
    for (std::int32_t i = start; i < end; ++i) {
      const char16_t c = text[i];
      if (c > 0x7F) return false;
      // Raised to capitals first, so "iv" is read like "IV". A result of 0 means it is no numeral.
      roman += static_cast<char>(c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c);
    }
    if (RomanToInt(roman, 0) == 0) return false;
  }
  return text[end] == u')' || text[end] == u'.';
}

// Goes back over quotes and blanks to the last punctuation, then judges the word in front of it.
// In "He left. She" offset 9 leads back to "left." and is a start; offset 3 leads back to "He",
// which has no stop, and is not. A start of paragraph always counts, and a position inside a word
// never does.
bool IsSentenceStart(TDoc& document, const TDocPos& position) {
  const std::int32_t p = position.paragraph;
  std::int32_t o = position.offset;
  {
    const TWordText text(document, p);
    o = std::clamp(o, 0, text.Length());
    while (o > 0 && IsQuoteOrInverted(text[o - 1])) --o;
    if (o == 0) return true;
    // A star or symbol followed by white space or a tab works as a typed bullet, and the sentence
    // starts behind it.
    if (o == 2 && (text[0] == u'*' || text.InSymbol(0)) && (IsWhite(text[1]) || text[1] == 9))
      return true;
    if (!IsBlankOrObject(text[o - 1])) return false;
    while (o > 0 && (IsBlankOrObject(text[o - 1]) || QuoteChars().Contains(text[o - 1]))) --o;
    if (o == 0) return true;
  }
  const TDocPos before = MakePos(p, o);
  const TDocPos q = WordLeftPos(document, before);
  // Nothing lies to the left in this paragraph, so there is no earlier sentence to continue.
  if (ComparePos(q, before) == 0 || q.paragraph < p) return true;
  TParSpan word;
  {
    // With "." and "-" as word characters, "e.g." is read as one word, so the abbreviation tests
    // below see it whole.
    const TSentenceWordScope dotsInWords;
    word = PlainWordAt(document, q);
  }
  const TWordText text(document, p);
  // Extends the word to its closing punctuation: "What" in "What?!" becomes "What?!".
  std::int32_t end = word.pos.offset + word.count;
  while (end < text.Length() && !IsBlankOrObject(text[end]) && !IsSentenceEnd(text[end])) ++end;
  while (end < text.Length() && IsSentenceEnd(text[end])) ++end;
  const TParSpan extended = MakeSpan(p, word.pos.offset, end);
  if (extended.count == 0) return true;
  const std::u16string last = RangeText(document, extended, 0);
  // The stop in "1." belongs to the numbering, so the text behind it starts a sentence.
  if (IsListMarkerWord(document, word)) return true;
  if (word.pos.offset == 0 && text[0] == kSpecialNoteRefMark) return true;

  // `o` stands after the last word's punctuation (blanks, breaks and
  // quotes after it were passed).
  const char16_t stop = text[o - 1];
  if (!IsSentenceEnd(stop)) return false;
  // A question or exclamation mark inside closing quotes doesn't end the sentence: in "Really?"
  // she asked, with the first word quoted, "she" is no start. A full stop there does end it.
  if (QuoteChars().Contains(text[o]) && stop != u'.') return false;
  if (o >= 3 && text[o - 1] == u'.' && text[o - 2] == u'.' && text[o - 3] == u'.') return false;
  // The low ten bits of a Windows language identifier name the primary language, so 0x409 and the
  // other English variants give 9. Only English has the ellipsis with blanks, ". . .".
  const bool english = (LanguageAt(document, p, o) & 0x3FF) == 9;
  if (english && o >= 5 && text[o - 1] == u'.' && text[o - 2] == u' ' && text[o - 3] == u'.' &&
      text[o - 4] == u' ' && text[o - 5] == u'.') {
    return false;
  }
  // Nor does one start inside such an ellipsis: the second and third stops
  // would otherwise start the sentence that the words after it continue.
  const std::int32_t at = std::clamp(position.offset, 0, text.Length());
  if (english && stop == u'.' && at == o + 1 && text[at] == u'.' && text[o] == u' ') return false;
  if (IsDottedAbbreviation(last)) return false;
  const std::int32_t w = extended.pos.offset;
  // Exceptions are looked up for whole words only, those at the start of the paragraph or after a
  // blank or break. Without an installed service there are none.
  if (w == 0 || IsBlankOrObject(text[w - 1])) {
    const bool exception = SelectionServices()
                               .isSentenceException.Call(LanguageAt(document, p, w + 2), last)
                               .value_or(false);
    if (exception) return false;
  }
  return true;
}

// Starts from the word at the position and moves both ends outward a word at a time until
// IsSentenceStart agrees, without leaving the paragraph. For offset 4 in "He left. She" the start
// goes from 3 to 0, the end from 8 to 9, and trimming the blank gives 0 to 8.
TDocRange SentenceAt(TDoc& document, const TDocPos& position) {
  const std::int32_t p = position.paragraph;
  const std::int32_t length = document.Par(p).length;
  TParSpan word = WordAt(document, position);
  // On a list marker the word behind it is used instead; the extra 1 passes the marker's ")" or
  // ".".
  if (IsListMarkerWord(document, word))
    word = WordAt(document, MakePos(p, word.pos.offset + word.count + 1));
  TDocPos start, end;
  if (word.count == 0) {
    // With no word here the search begins at the next one, or at the paragraph's mark when the
    // next word lies in another paragraph.
    const bool beforeMark = position.offset < length - 1;
    start = beforeMark ? WordRightPos(document, position) : MakePos(p, std::max(length - 1, 0));
    if (start.paragraph != p) start = MakePos(p, std::max(length - 1, 0));
    end = start;
  } else {
    start = word.pos;
    end = MakePos(p, word.pos.offset + word.count);
  }
  end.offset = std::min(end.offset + 1, length);

  while (start.offset > 0 && !IsSentenceStart(document, start)) {
    const TDocPos previous = WordLeftPos(document, start);
    // Ends the loop when the step leaves the paragraph or makes no progress.
    if (previous.paragraph != p || previous.offset >= start.offset) break;
    start = previous;
  }
  // Takes a list marker into the sentence it numbers: in "1. Text" the start moves from 3 to 0.
  if (start.offset > 0) {
    const TDocPos previous = WordLeftPos(document, start);
    if (previous.paragraph == p) {
      const TParSpan marker = PlainWordAt(document, previous);
      if (IsListMarkerWord(document, marker)) start = marker.pos;
    }
  }
  if (end.offset <= start.offset) end.offset = std::min(start.offset + 1, length);
  {
    // Draws in the quotes that open the sentence, and moves the end past a run of closing ones so
    // that they stay with it.
    const TWordText text(document, p);
    while (start.offset > 0 && IsQuoteOrInverted(text[start.offset - 1])) --start.offset;
    while (end.offset < length && IsQuoteOrInverted(text[end.offset - 1])) ++end.offset;
  }
  // Stopping at length - 1 keeps the paragraph mark out of the search.
  while (end.offset < length - 1 && !IsSentenceStart(document, end)) {
    const TDocPos next = WordRightPos(document, end);
    if (next.paragraph != p || next.offset <= end.offset) break;
    end = next;
  }
  {
    // The end now stands at the next sentence's start, so the blanks and breaks between the two
    // are given back.
    const TWordText text(document, p);
    while (end.offset > start.offset && IsBlankOrObject(text[end.offset - 1])) --end.offset;
  }
  TDocRange range;
  MakeRangeBetween(range, start, end);
  return range;
}

// Scopes nest: each starts with an empty cache of its own and remembers the one before, so they
// must end in reverse order of their creation.
TParTextCacheScope::TParTextCacheScope()
    : cache_(std::make_unique<TCache>()), previous_(ActiveCache()) {
  ActiveCache() = cache_.get();
}

TParTextCacheScope::~TParTextCacheScope() { ActiveCache() = previous_; }

// Hands this code to modules that reach it through function objects. The sentence finder returns
// the first sentence of a paragraph, or an empty string when there is none.
void InstallSentenceFinder() {
  SetSentenceFinder([](TDoc& document, std::int32_t paragraph) {
    const TDocRange sentence = SentenceAt(document, MakePos(paragraph, 0));
    if (IsRangeEmpty(sentence)) return std::u16string();
    return FragmentText(document, sentence, 0);
  });
  // Works on a copy of the current services, so the entries not set here are kept when it is
  // installed again.
  TWordIndexServices words = WordIndexServices();
  words.sentenceEnd = [](TDoc& document, std::int32_t paragraph, std::int32_t offset) {
    const TDocRange sentence = SentenceAt(document, MakePos(paragraph, offset));
    return sentence.end.paragraph == paragraph ? sentence.end.offset
                                               : document.Par(paragraph).length;
  };
  words.withinLink = [](TDoc& document, std::int32_t paragraph, std::int32_t start,
                        std::int32_t end) {
    const TParSpan link = WordOrLinkAt(document, MakePos(paragraph, start));
    // The whole word from start to end must lie in the link; one that merely begins in it doesn't
    // count.
    return link.count > 0 && link.pos.paragraph == paragraph && link.pos.offset <= start &&
           end <= link.pos.offset + link.count;
  };
  SetWordIndexServices(std::move(words));
}

}  // namespace qm
