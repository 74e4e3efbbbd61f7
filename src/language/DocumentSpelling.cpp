// Spelling around each open document.
#include "language/DocumentSpelling.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "core/text/CharClasses.h"
#include "core/FormatTypes.h"
#include "core/ProgramState.h"
#include "core/text/WebAddress.h"
#include "document/Document.h"
#include "document/DocumentServices.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/WordIndex.h"
#include "core/text/NumberText.h"
#include "language/LanguageIds.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "language/SpellAtCaret.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"
#include "language/SpellingText.h"
#include "editing/FormattingWorkers.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionServices.h"
#include "layout/ViewGeometry.h"

namespace qm {
namespace {

// The typing animation's frames up to this one leave the text as it is.
constexpr std::uint8_t kLastQuietAnimationState = 3;

// The scan of each open document, by its serial.
struct TDocSpellings {
  // Inserting into an unordered_map leaves references to its other entries valid, so a
  // TDocSpelling reference holds until ForgetDocSpelling erases that document's entry.
  std::unordered_map<std::int32_t, TDocSpelling> bySerial;
};

std::unordered_map<std::int32_t, TDocSpelling>& States() {
  return ProgramState().Part<TDocSpellings>().bySerial;
}

// Compares by address with the list the openDocuments hook returns at this moment. Until the
// program has set that hook no document counts as open, and RestartSpellingScan does nothing.
bool IsOpen(TDoc& document) {
  const auto& open = SpellServices().openDocuments;
  if (!open) return false;
  const std::vector<TDoc*> documents = open();
  return std::find(documents.begin(), documents.end(), &document) != documents.end();
}

// Apostrophes are decided by their neighbours, whatever class the table
// gives them at the moment.
bool IsWordCharNotApostrophe(char16_t c) {
  return IsNonWordChar(c) == kWordChar && !IsApostrophe(c);
}

// An address runs between blanks; it counts when it starts like one or
// holds an at sign between other characters (a mail address).
std::optional<TSpellWord> AddressAt(std::u16string_view text, std::int32_t paragraph,
                                    std::int32_t offset) {
  // Besides the space, control characters below 32 (tabs, for example) and the no-break space 0xA0
  // end an address.
  const auto isBlank = [](char16_t c) { return c == u' ' || c < 32 || c == 0xA0; };
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t start = std::min(offset, length);
  std::int32_t end = start;
  while (start > 0 && !isBlank(text[static_cast<std::size_t>(start - 1)])) --start;
  while (end < length && !isBlank(text[static_cast<std::size_t>(end)])) ++end;
  if (end == start) return std::nullopt;
  const std::u16string_view token =
      text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
  const std::size_t at = token.find(u'@');
  // Only the first at sign is tested, and it needs a character on each side: "a@b" has it at 1 of
  // 3 characters and passes, while "@b" and "a@" fail.
  const bool mail = at != std::u16string_view::npos && at > 0 && at + 1 < token.size();
  if (!HasURLPrefix(token) && !mail) return std::nullopt;
  // The address carries language 0 and the closing flag instead of a language of its own, since no
  // spellchecker is consulted for it. Punctuation touching the address stays in its text.
  return TSpellWord{
      {MakePos(paragraph, start), MakePos(paragraph, end)}, std::u16string(token), 0, true};
}


// ---- The word for spelling ----

struct TCharSpan {
  // Half-open offsets into the paragraph's text: the character at start belongs to the span, the
  // one at end does not, and equal values mean an empty span.
  std::int32_t start = 0;
  std::int32_t end = 0;
};

bool IsLetterOrDigit(char16_t c) {
  // Hyphen and period are refused whatever class the table gives them, because CoreWordAt decides
  // separately whether they belong to a word. Control characters are refused as well.
  return c >= 32 && c != u'-' && c != u'.' && IsWordCharNotApostrophe(c);
}

bool IsHyphenLike(char16_t c) { return c == u'-' || c == kOptionalHyphen; }

// The characters through which two words touching each other are checked
// as one unit ("end.Next", "said,yes"): a missing space is a misspelling.
bool JoinsNeighbours(char16_t c) {
  // Hyphens are not listed: CoreWordAt itself decides whether a hyphenated word stays whole or is
  // cut, and joining across them here would undo that cut.
  switch (c) {
    case u'!': case u'"': case u'\'': case u'(': case u')': case u',': case u'.':
    case u':': case u';': case u'?': case u'`': case 0x00AB: case 0x00BB:
    case 0x2018: case 0x2019: case 0x201C: case 0x201D: case 0x201E:
      return true;
    default:
      return false;
  }
}

// At least one digit is required, so "3.14" and "1,000" are numbers while "." and an empty word
// are not. Any other character, a minus sign included, makes it a word.
bool IsNumberText(std::u16string_view word) {
  bool digit = false;
  for (const char16_t c : word) {
    if (c >= u'0' && c <= u'9') {
      digit = true;
    } else if (c != u'.' && c != u',') {
      return false;
    }
  }
  return digit;
}

bool IsEnglish(std::int32_t language) {
  return PrimaryLang(language) == platform::kPrimaryEnglish;
}

// "U.S.A.", "e.g.": single characters each followed by a period or hyphen.
bool IsInitialsRun(std::u16string_view word) {
  // Characters are read in pairs, so the length must be even: "U.S.A." has 6 characters and passes
  // with its marks at 1, 3 and 5, while "U.S.A" has 5 and fails.
  if (word.size() < 2 || word.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < word.size(); i += 2) {
    if (!IsLetterOrDigit(word[i]) || (word[i + 1] != u'.' && word[i + 1] != u'-')) return false;
  }
  return true;
}

// Finds the word around a position with the rules of one language: with a
// spellchecker, periods and hyphens are kept where the spellchecker takes
// the longer form, so that "U.S.A." and "well-known" stay whole while
// "well-knwon" is checked part by part.
struct TWordExtraction {
  // One object serves one paragraph and one language. The text is a view, so the paragraph text it
  // was taken from must outlive the object.
  TDoc& document;
  std::u16string_view text;  // without the paragraph mark
  std::int32_t paragraph;
  std::int32_t language;
  TSpellchecker* forced;
  TSpellchecker* spellchecker = nullptr;
  // Set on the first lookup even when it finds nothing, so a language without a spellchecker is
  // not looked up again for each test of the same word.
  bool looked = false;

  std::int32_t Length() const { return static_cast<std::int32_t>(text.size()); }
  char16_t At(std::int32_t i) const { return text[static_cast<std::size_t>(i)]; }
  std::u16string_view Of(const TCharSpan& span) const {
    return text.substr(static_cast<std::size_t>(span.start),
                       static_cast<std::size_t>(span.end - span.start));
  }
  bool ApostrophesSeparate() const { return ApostropheSeparatesWords(language); }

  // A forced spellchecker wins over the language. The result is null for kLangNone, or when there
  // is no manager or no spellchecker for the language, and the callers then fall back to plain
  // words.
  TSpellchecker* Spellchecker() {
    if (!looked) {
      looked = true;
      if (forced) {
        spellchecker = forced;
      } else if (language != kLangNone) {
        if (TSpellcheckManager* manager = ExistingSpellcheckManager())
          spellchecker = manager->FindSpellchecker(language, true, true);
      }
    }
    return spellchecker;
  }

  // Needs a spellchecker: CoreWordAt leaves for PlainWordAt before its first call when there is
  // none. An empty word counts as not correct, which makes the gap in a doubled hyphen a wrong
  // part in CompoundIsUnit.
  bool Correct(std::u16string_view word) {
    return !word.empty() &&
           Spellchecker()->CheckWord(word, true, nullptr, language) == kSpellCorrect;
  }

  // Walks left from the character before the offset and right from the one at it, so an offset
  // just behind a word still finds that word. The span is empty when neither neighbour fits.
  TCharSpan Grow(std::int32_t offset, const auto& inWord) const {
    TCharSpan span{offset, offset};
    while (span.start > 0 && inWord(At(span.start - 1))) --span.start;
    while (span.end < Length() && inWord(At(span.end))) ++span.end;
    return span;
  }

  // Letters and digits joined by inner apostrophes (French and Italian
  // elisions apart), the word of a language without a spellchecker.
  std::optional<TCharSpan> PlainWordAt(std::int32_t offset) const {
    const bool separate = ApostrophesSeparate();
    std::int32_t start = offset;
    std::int32_t end = offset;
    // An apostrophe counts only between two word characters: "don't" is taken whole, from 0 to 5,
    // while the apostrophe closing "dogs'" is left out.
    const auto inner = [&](std::int32_t i) {
      return !separate && IsApostrophe(At(i)) && i > 0 && i + 1 < Length() &&
             IsWordCharNotApostrophe(At(i - 1)) && IsWordCharNotApostrophe(At(i + 1));
    };
    while (start > 0 && (IsWordCharNotApostrophe(At(start - 1)) || inner(start - 1))) --start;
    while (end < Length() && (IsWordCharNotApostrophe(At(end)) || inner(end))) ++end;
    if (end == start) return std::nullopt;
    return TCharSpan{start, end};
  }

  void TrimLeading(TCharSpan& span) const {
    while (span.start < span.end &&
           (At(span.start) == u'-' || At(span.start) == u'.' || IsQuotationMark(At(span.start))))
      ++span.start;
  }
  // Trailing hyphens and quotation marks, and with `periods` periods too.
  void TrimTrailing(TCharSpan& span, bool periods) const {
    // The marks may come in any mixture. From "end.-" the hyphen goes first, and the period behind
    // it goes only when periods is set, giving "end"; otherwise the result is "end.".
    while (span.end > span.start) {
      const char16_t c = At(span.end - 1);
      if (c != u'-' && !IsQuotationMark(c) && !(periods && c == u'.')) break;
      --span.end;
    }
  }
  bool Holds(const TCharSpan& span, const auto& test) const {
    const std::u16string_view word = Of(span);
    return std::any_of(word.begin(), word.end(), test);
  }

  // Whether a hyphenated compound is checked as one unit (else part by part).
  bool CompoundIsUnit(const TCharSpan& span) {
    // Decides in order of cost: very short words and engine-backed spellcheckers get a direct
    // check, then come the word waiting at the caret, the cached answer and last the full check
    // with suggestions.
    TSpellchecker& checker = *Spellchecker();
    const std::u16string word(Of(span));
    if (word.size() < 3 || checker.UsesEngine()) return Correct(word);
    // A compound that overlaps the word still waiting at the caret stays whole. This answer
    // returns before CacheCompound, so it lasts only while the word is pending and does not
    // replace the real one.
    const TCaretSpelling& caret = CaretSpelling();
    if (caret.document == &document && caret.pending &&
        caret.range.start.paragraph == paragraph && caret.range.start.offset < span.end &&
        caret.range.end.offset > span.start)
      return true;
    if (const std::optional<bool> cached = checker.CachedCompound(word)) return *cached;
    // The list belongs to the manager and is shared, so it is cleared before use. Its contents
    // after the check below help decide the result.
    TSuggestions& suggestions = GetSpellcheckManager().ScratchSuggestions();
    suggestions.clear();
    bool unit = checker.CheckWord(word, false, &suggestions, language) == kSpellCorrect;
    if (!unit) {
      std::vector<std::u16string_view> parts;
      std::size_t from = 0;
      // The loop runs one step past the last character so that the final part is stored too:
      // "well-known" gives "well" at 4 and "known" at 10.
      for (std::size_t i = 0; i <= word.size(); ++i) {
        if (i == word.size() || IsHyphenLike(word[i])) {
          parts.push_back(std::u16string_view(word).substr(from, i - from));
          from = i + 1;
        }
      }
      // The parts are checked without a suggestion list, so the suggestions weighed below are
      // those for the whole compound.
      const auto wrong = std::count_if(parts.begin(), parts.end(),
                                       [&](std::u16string_view part) { return !Correct(part); });
      if (wrong == 0) PruneCompoundSuggestions(word, suggestions);
      // Any remaining suggestion, or two wrong parts, marks the compound as one misspelling. With
      // one wrong part and no suggestion, as "well-knwon" may give, it is no unit and CoreWordAt
      // cuts it so that only the faulty part is reported.
      unit = !suggestions.empty() || (word.back() != u'.' && wrong >= 2);
    }
    checker.CacheCompound(word, unit);
    return unit;
  }

  // Suggestions that only join or re-hyphenate the parts of a compound whose
  // parts are all correct do not make it one misspelt unit.
  void PruneCompoundSuggestions(const std::u16string& word, TSuggestions& suggestions) const {
    // For French, and for English words ending in "-like" with something before it, all
    // suggestions are dropped. The compound is then no unit, and its parts, already found correct,
    // are checked singly.
    const bool english = IsEnglish(language);
    const bool french = PrimaryLang(language) == platform::kPrimaryFrench;
    if (french || (english && word.size() > 5 &&
                   EqualNoCase(std::u16string_view(word).substr(word.size() - 5), u"-like"))) {
      suggestions.clear();
      return;
    }
    // The word without its hyphens: "note-book" gives "notebook". In English, finding this among
    // the suggestions removes it alone and ends the pruning, so other suggestions can still make
    // the compound one unit.
    std::u16string joined;
    for (const char16_t c : word)
      if (!IsHyphenLike(c)) joined += c;
    if (english) {
      const auto at = std::find(suggestions.begin(), suggestions.end(), joined);
      if (at != suggestions.end()) {
        suggestions.erase(at);
        return;
      }
    }
    // Drops a suggestion that differs only where the word has hyphens, case aside. For
    // "ice-cream", the suggestion "ice cream" has the same 9 characters; its place 3 is
    // overwritten with a hyphen and the two then match.
    std::erase_if(suggestions, [&](const std::u16string& suggestion) {
      if (suggestion.size() != word.size()) return false;
      std::u16string hyphenated = suggestion;
      for (std::size_t i = 0; i < word.size(); ++i)
        if (IsHyphenLike(word[i])) hyphenated[i] = u'-';
      // Optional hyphens become ordinary ones here, because the suggestion's copy received
      // ordinary hyphens at the same places.
      std::u16string plain = word;
      for (char16_t& c : plain)
        if (c == kOptionalHyphen) c = u'-';
      return EqualNoCase(hyphenated, plain);
    });
  }

  // The part between hyphens (or apostrophes) that holds the offset.
  TCharSpan CutAt(TCharSpan span, std::int32_t offset, const auto& isCut) const {
    // A cut before the offset moves the start behind it; the first cut at or after the offset sets
    // the end. In "well-known", offset 4 gives "well" and offset 5 gives "known".
    TCharSpan part = span;
    for (std::int32_t i = span.start; i < span.end; ++i) {
      if (!isCut(At(i))) continue;
      if (i < offset) {
        part.start = i + 1;
      } else {
        part.end = i;
        break;
      }
    }
    return part;
  }

  // Starts from the longest run that could be a word and shortens it step by step, stopping early
  // at a form the spellchecker accepts. The order matters: whole forms are tried before marks are
  // trimmed, and apostrophes and hyphens are settled before periods.
  std::optional<TCharSpan> CoreWordAt(std::int32_t offset) {
    if (!Spellchecker()) return PlainWordAt(offset);
    TCharSpan span = Grow(offset, [](char16_t c) {
      return IsLetterOrDigit(c) || c == u'.' || IsHyphenLike(c) || IsApostrophe(c);
    });
    // A run of marks alone, such as "...", is no word.
    if (!Holds(span, IsLetterOrDigit)) return std::nullopt;
    if (Correct(Of(span))) return span;
    // In English a run of three or more characters that starts with "o" and an apostrophe is kept
    // whole even when the spellchecker does not know it.
    if (IsEnglish(language) && span.end - span.start > 2 &&
        (At(span.start) == u'O' || At(span.start) == u'o') && IsApostrophe(At(span.start + 1)))
      return span;
    const TCharSpan untrimmed = span;
    TrimLeading(span);
    // Periods stay for now, since the word may be an abbreviation that is correct only with its
    // period.
    TrimTrailing(span, false);
    if (span.start >= span.end) return std::nullopt;
    // Counts only if trimming removed something, as the untrimmed form has already failed.
    if (Correct(Of(span)) && (span.start != untrimmed.start || span.end != untrimmed.end))
      return span;
    // A word known only with its period is accepted without it: "etc" passes when the spellchecker
    // knows "etc.", and the span does not grow.
    if (Correct(std::u16string(Of(span)) + u'.')) return span;
    // Reads the last character, so the span must not be empty.
    const auto endsWithPeriod = [&](const TCharSpan& s) { return At(s.end - 1) == u'.'; };
    const auto withoutTrailing = [&](TCharSpan s) {
      TrimTrailing(s, true);
      return s;
    };
    // Set when a form holding an apostrophe was accepted as it stands, so that the hyphen step
    // does not cut it again.
    bool taken = false;
    if (ApostrophesSeparate() && Holds(span, IsApostrophe)) {
      if (endsWithPeriod(span)) {
        const TCharSpan shorter = withoutTrailing(span);
        if (shorter.start < shorter.end &&
            (Holds(shorter, IsHyphenLike) ? CompoundIsUnit(shorter) : Correct(Of(shorter)))) {
          span = shorter;
          taken = true;
        }
      } else if (Holds(span, IsHyphenLike) && CompoundIsUnit(span)) {
        taken = true;
      }
      // Where apostrophes separate words, "l'homme" becomes "l" for offset 0 or 1 and "homme" from
      // offset 2 on. A word the spellchecker knows with its apostrophe has already been returned
      // whole.
      if (!taken) span = CutAt(span, offset, IsApostrophe);
    }
    if (!taken && Holds(span, IsHyphenLike)) {
      // The compound is judged without its closing period, but a cut works on the span that still
      // has it. In "well-knwon." the second part comes out as "knwon." and the period step below
      // then shortens it to "knwon".
      TCharSpan compound = endsWithPeriod(span) ? withoutTrailing(span) : span;
      if (compound.start < compound.end && Holds(compound, IsHyphenLike) &&
          CompoundIsUnit(compound)) {
        span = compound;
      } else {
        span = CutAt(span, offset, IsHyphenLike);
      }
    }
    if (span.start < span.end && Holds(span, [](char16_t c) { return c == u'.'; })) {
      const std::u16string_view word = Of(span);
      const auto periods = std::count(word.begin(), word.end(), u'.');
      // A single closing period stays only if the word is correct with it. A single inner period,
      // as in "end.Next", matches neither branch, so that run remains one unit.
      if (periods == 1 && word.back() == u'.') {
        if (!Correct(word)) span = withoutTrailing(span);
      } else if (periods > 1 && !Correct(word)) {
        // An ellipsis separates words: for "wait...what" the search starts again from the offset
        // without periods and finds "wait" or "what". An offset between the dots gives an empty
        // span, which the final test rejects.
        if (periods >= 3 && word.find(u"...") != std::u16string_view::npos) {
          const bool separate = ApostrophesSeparate();
          span = Grow(offset, [separate](char16_t c) {
            return IsLetterOrDigit(c) || IsHyphenLike(c) || (!separate && IsApostrophe(c));
          });
          if (span.end - span.start == 1 && IsQuotationMark(At(span.start))) return std::nullopt;
        } else {
          // The closing period is dropped if the shorter form is correct or the word is no run of
          // initials: "foo.bar." becomes "foo.bar", while an unknown "U.S.A." keeps its last
          // period unless "U.S.A" is correct.
          const TCharSpan shorter = withoutTrailing(span);
          if (Correct(Of(shorter)) || !IsInitialsRun(word)) span = shorter;
        }
      }
    }
    // The cuts above can leave a hyphen, period or quotation mark in front, so the start is
    // trimmed once more, and what remains must still hold a letter or digit.
    TrimLeading(span);
    if (span.start >= span.end || !Holds(span, IsLetterOrDigit)) return std::nullopt;
    return span;
  }

  bool IsOptionalEnding(const TCharSpan& span) const {
    return IsParenthesizedEnding(text, static_cast<std::size_t>(span.start),
                                 static_cast<std::size_t>(span.end - span.start), language);
  }

  // Extends the core word over neighbours that touch it through one joining character. In
  // "said,yes", offset 1 starts from "said" and grows forwards, offset 6 starts from "yes" and
  // grows backwards, and both give 0 to 8. Numbers and optional endings stay on their own.
  std::optional<TCharSpan> WordAt(std::int32_t offset) {
    std::optional<TCharSpan> span = CoreWordAt(offset);
    if (!span || !Spellchecker()) return span;
    const bool separate = ApostrophesSeparate();
    if (IsNumberText(Of(*span)) || IsOptionalEnding(*span) ||
        (separate && span->end < Length() && IsApostrophe(At(span->end))))
      return span;
    // Forwards: "end.Next" is one unit, a missing space being the fault.
    while (span->end + 1 < Length() && JoinsNeighbours(At(span->end)) &&
           IsLetterOrDigit(At(span->end + 1))) {
      const std::optional<TCharSpan> next = CoreWordAt(span->end + 1);
      // The neighbour must start right behind the joining character, or the span would take in
      // text that belongs to no word. Each accepted neighbour moves the end forward, so the loop
      // comes to an end.
      if (!next || next->start != span->end + 1 || IsNumberText(Of(*next)) ||
          IsApostrophe(At(next->start)) || IsOptionalEnding(*next))
        break;
      span->end = next->end;
    }
    // The start must be at least 2 here, because the test reads two characters back: the joining
    // mark and the last character of the word before it.
    while (span->start - 1 > 0 && JoinsNeighbours(At(span->start - 1)) &&
           IsLetterOrDigit(At(span->start - 2))) {
      const std::optional<TCharSpan> before = CoreWordAt(span->start - 2);
      if (!before || before->end != span->start - 1 || IsNumberText(Of(*before)) ||
          IsApostrophe(At(before->start)) || IsOptionalEnding(*before) ||
          (separate && IsApostrophe(At(before->end - 1))))
        break;
      span->start = before->start;
    }
    return span;
  }
};

// Page and count numbers shown as Roman numerals are no words to check.
bool IsPageNumberNumeral(TDoc& document, const TSpellWord& word) {
  // The spelling is raised to capitals for RomanToInt, so "xiv" is tested as "XIV". A character
  // above 0x7F rules a numeral out at once.
  std::string upper;
  for (const char16_t c : word.text) {
    if (c > 0x7F) return false;
    upper += static_cast<char>(UpperChar(c));
  }
  if (RomanToInt(upper, 0) == 0) return false;
  // Built once: every bit is set, then those of the field types that show numbers are cleared, so
  // that the search below passes over all other fields.
  static const TFieldTypeSet passedOver = [] {
    TFieldTypeSet set;
    set.set();
    for (const int type : {kFieldTypeNumPages, kFieldTypeNumWords, kFieldTypeNumChars,
                           kFieldTypePage, kFieldTypePageRef, kFieldTypeSection,
                           kFieldTypeSectionPages, kFieldTypeFileSize, kFieldTypeNoteRef})
      set.reset(static_cast<std::size_t>(type));
    return set;
  }();
  // An ordinary word such as "mix" also reads as a Roman numeral, so the field around it has to
  // decide.
  return FindFieldAt(document, word.range.start, nullptr, &passedOver, kAnyFieldType,
                     kFieldField) != nullptr;
}

}  // namespace

TDocSpelling& DocSpelling(const TDoc& document) { return States()[document.Serial]; }

void ForgetDocSpelling(const TDoc& document) {
  States().erase(document.Serial);
  TCaretSpelling& caret = CaretSpelling();
  // The caret state holds a pointer to its document, which must not outlast the document.
  if (caret.document == &document) caret = {};
}

void RestartSpellingScan(TDoc& document) {
  if (document.Flag(kFlagSpellScanSuspended)) return;
  TDocSpelling& spelling = DocSpelling(document);
  if (spelling.noSpelling || !IsOpen(document)) return;
  spelling.sawMisspellings = false;
  spelling.sawOtherLanguages = false;
  // The running step works on the state that is reset here, so the repaint is noted for later
  // instead of being done in the middle of the step.
  if (spelling.stepRunning) spelling.repaintPending = true;
  spelling.state = kScanning;
  spelling.scanPosition =
      document.EditedHeaderFooter ? document.EditedHeaderFooter->start : MakePos(0, 0);
  TCaretSpelling& caret = CaretSpelling();
  if (caret.document == &document) caret.pending = false;
  // Comes last, so that whoever is notified already finds the scan in its new state and position.
  document.NotifyStateChanged();
}

void MaybeRestartSpellingScan(TDoc& document) {
  // A document without an entry gets one here in the state kScanNotStarted, so asking does not
  // start a scan.
  if (DocSpelling(document).state != kScanNotStarted) RestartSpellingScan(document);
}

void RepaintIfIdle(TDoc& document) {
  TDocSpelling& spelling = DocSpelling(document);
  // Returning here leaves repaintPending as it is, so a repaint that had to wait is still due at
  // the next idle call.
  if (spelling.stepRunning || ViewOf(document).TypingAnimation.State > kLastQuietAnimationState) return;
  spelling.repaintPending = false;
  Repaint(document);
}

std::optional<TSpellWord> FindWordForSpelling(TDoc& document, const TDocPos& position) {
  if (position.paragraph < 0 || position.paragraph >= document.ParCount()) return std::nullopt;
  // Kept in a local variable because the views below, and those in the word extraction, point into
  // it.
  const TParText paragraphText = document.Par(position.paragraph).GetText();
  const std::u16string_view text = paragraphText.View();
  // The paragraph's end mark is no part of a word.
  const auto length = static_cast<std::int32_t>(text.empty() ? 0 : text.size() - 1);
  // Addresses come first, before the language rules can cut them at their punctuation; a hit skips
  // the language and field tests.
  if (SpellingOptions() & kSpellIgnoreAddresses) {
    if (auto address = AddressAt(text.substr(0, static_cast<std::size_t>(length)),
                                 position.paragraph, position.offset))
      return address;
  }
  // An offset on or behind the end mark is moved to the end of the text, where the last word can
  // still be found.
  const std::int32_t offset = std::clamp(position.offset, 0, length);
  TSpellcheckManager* manager = ExistingSpellcheckManager();
  TSpellchecker* forced = manager ? manager->forcedSpellchecker : nullptr;
  // A forced spellchecker's language replaces that of the text. The offset is limited to the end
  // mark's place, so the format is not read beyond the paragraph.
  const auto languageAt = [&](std::int32_t at) -> std::int32_t {
    if (forced) return forced->Language();
    return CharFormatAtParOffset(document, position.paragraph, std::min(at, length))[kCharLanguage];
  };
  const std::u16string_view words = text.substr(0, static_cast<std::size_t>(length));
  std::int32_t language = languageAt(offset);
  std::optional<TCharSpan> span =
      TWordExtraction{document, words, position.paragraph, language, forced}.WordAt(offset);
  // A single character has no second one to ask, and a forced spellchecker has one language
  // throughout.
  if (span && !forced && span->end - span->start > 1) {
    // A word whose text changes language after its first character (a
    // quotation mark typed in another language) belongs to the second.
    const std::int32_t second = languageAt(span->start + 1);
    if (second != language) {
      language = second;
      // A new extraction is needed because the old one keeps the spellchecker of the first
      // language. The word may get other bounds or vanish, and its language is not tested a second
      // time.
      span = TWordExtraction{document, words, position.paragraph, language, forced}.WordAt(offset);
    }
  }
  // Trimming can move the word away from the position: in "--word" the span starts at 2, so offset
  // 0 finds nothing. An offset equal to the end, just behind the word, still counts.
  if (!span || offset < span->start || offset > span->end) return std::nullopt;
  TSpellWord word;
  word.range = {MakePos(position.paragraph, span->start), MakePos(position.paragraph, span->end)};
  word.text = std::u16string(words.substr(static_cast<std::size_t>(span->start),
                                          static_cast<std::size_t>(span->end - span->start)));
  word.language = language;
  if (IsPageNumberNumeral(document, word)) return std::nullopt;
  return word;
}

// Uses the same extraction as FindWordForSpelling, but with the caller's language and no forced
// spellchecker, and without the tests for addresses and numerals.
TDocRange SpellingWordRange(TDoc& document, const TDocPos& position, std::int32_t language) {
  if (position.paragraph < 0 || position.paragraph >= document.ParCount()) return {position, position};
  const TParText paragraphText = document.Par(position.paragraph).GetText();
  const std::u16string_view text = paragraphText.View();
  const auto length = static_cast<std::int32_t>(text.empty() ? 0 : text.size() - 1);
  TWordExtraction extraction{document, text.substr(0, static_cast<std::size_t>(length)),
                             position.paragraph, language, nullptr};
  const std::int32_t offset = std::clamp(position.offset, 0, length);
  const std::optional<TCharSpan> span = extraction.WordAt(offset);
  if (!span) return {position, position};
  return {MakePos(position.paragraph, span->start), MakePos(position.paragraph, span->end)};
}

// Each group of hooks is copied, changed and set again, so hooks installed earlier by other code
// survive. Setting a fresh structure would clear them.
void InstallDocumentSpelling() {
  TUndoServices undo = UndoServices();
  undo.restartSpellScan = RestartSpellingScan;
  SetUndoServices(std::move(undo));

  TSpellServices spelling = SpellServices();
  spelling.findWordForSpelling = FindWordForSpelling;
  spelling.spellScanNotStarted = [](TDoc& document) {
    return DocSpelling(document).state == kScanNotStarted;
  };
  spelling.repaintActiveDocument = [] {
    // The hook is read at each call, so one set after this installation is used too. Without a
    // hook or an active document nothing is repainted.
    const auto& active = SpellServices().activeDocument;
    if (TDoc* document = active ? active() : nullptr) RepaintIfIdle(*document);
  };
  SetSpellServices(std::move(spelling));

  // Word-wise formatting and the word index see words as spelling does.
  TFormattingServices formatting = FormattingServices();
  formatting.spellWordAt = [](TDoc& document, const TDocPos& position, std::int32_t language) {
    return SpellingWordRange(document, position, language);
  };
  SetFormattingServices(std::move(formatting));
  TWordIndexServices words = WordIndexServices();
  // Without a spellchecker for the language the word keeps its own spelling.
  words.lexiconSpelling = [](std::int32_t language, const std::u16string& word) {
    TSpellchecker* spellchecker = GetSpellcheckManager().FindSpellchecker(language, true, false);
    return spellchecker ? spellchecker->GetLexiconSpelling(word) : word;
  };
  SetWordIndexServices(std::move(words));

  TSpellAtCaretServices caret = SpellAtCaretServices();
  caret.repaintRange = RepaintRange;
  caret.now = TickCountMs;
  SetSpellAtCaretServices(std::move(caret));

  // A word waiting at the caret is reported once a selection appears or the
  // caret leaves its paragraph or its span.
  TSelectionServices selection = SelectionServices();
  selection.commitPendingSpelling = [](TDoc& document, const TDocPos&) {
    CommitPendingSpellingIfLeft(document);
  };
  SetSelectionServices(std::move(selection));
}

}  // namespace qm
