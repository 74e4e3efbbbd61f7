// Words judged with their neighbours: multi-word lexicon entries, the
// English "word(s)" endings, the quotation marks around a word, and the
// capitalisation the lexicons give a word.
#include <algorithm>

#include "core/text/CharClasses.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "language/LanguageIds.h"
#include "language/SpellcheckManager.h"
#include "language/SpellingText.h"
#include "language/WordLookup.h"

namespace qm {
namespace {

// Plain-text codes of objects that the neighbour search steps over.
bool IsSkippedObject(char16_t c) { return (c >= 2 && c <= 5) || c == 10 || c == 15 || c == 16; }

// Hyphens and apostrophes are let in before IsNonWordChar is asked, so they belong to a neighbour
// whatever that function says of them.
bool IsNeighbourChar(char16_t c) {
  return c == u'-' || c == kOptionalHyphen || IsApostrophe(c) || !IsNonWordChar(c);
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == 0xA0; }

struct TNeighbour {
  std::u16string text;
  bool quote = false;  // one character of the quotation set
};

// Up to `count` words on one side of [start, end): word characters with '-'
// and optional hyphens, or a single quotation mark.
std::vector<TNeighbour> Neighbours(std::u16string_view text, std::size_t start, std::size_t end,
                                   int count, bool before, std::int32_t language) {
  // The nearest word comes first on either side, so the words before the range are in reverse text
  // order.
  std::vector<TNeighbour> words;
  std::size_t at = before ? start : end;
  while (static_cast<int>(words.size()) < count) {
    // Step over blanks and objects.
    while (before ? at > 0 && (IsBlank(text[at - 1]) || IsSkippedObject(text[at - 1]))
                  : at < text.size() && (IsBlank(text[at]) || IsSkippedObject(text[at]))) {
      before ? --at : ++at;
    }
    if (before ? at == 0 : at >= text.size()) break;
    const char16_t first = before ? text[at - 1] : text[at];
    TNeighbour word;
    // A mark that is also an apostrophe is read as part of a word, not as a quotation mark.
    if (IsQuotationMark(first) && !IsApostrophe(first)) {
      word.text = std::u16string(1, first);
      word.quote = true;
      before ? --at : ++at;
    } else {
      const std::size_t from = at;
      while (before ? at > 0 && IsNeighbourChar(text[at - 1])
                    : at < text.size() && IsNeighbourChar(text[at])) {
        before ? --at : ++at;
      }
      // Nothing was read, so some other character, such as a comma, stands here. The search ends,
      // and phrases do not reach across it; going on would only add empty words.
      if (at == from) break;
      word.text =
          std::u16string(before ? text.substr(at, from - at) : text.substr(from, at - from));
      NormalizeSpellingWord(word.text, language, false);
    }
    words.push_back(std::move(word));
  }
  return words;
}

// Joins words with single spaces; a quotation mark sticks to its neighbour.
std::u16string JoinPhrase(const std::vector<TNeighbour>& words) {
  std::u16string phrase;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // The words ", a and b become "a b: no space beside the mark, one between the two words.
    const bool glue = i > 0 && (words[i].quote || words[i - 1].quote);
    if (i > 0 && !glue) phrase.push_back(u' ');
    phrase += words[i].text;
  }
  return phrase;
}

}  // namespace

// Accepts a word when it forms a correct phrase with its neighbours, or when it is a correct "(s)"
// ending. The first phrase found ends the search. A range that is empty, outside the document or
// over several paragraphs counts as misspelt. The suggestions are written only for an ending that
// has a better alternative.
TSpellResult TSpellchecker::CheckWordInContext(TDoc& document, const TDocRange& range,
                                               std::int32_t language, TSuggestions* suggestions,
                                               std::u16string_view word) {
  if (range.start.paragraph < 0 || range.start.paragraph >= document.ParCount() ||
      range.end.paragraph != range.start.paragraph)
    return kSpellMisspelt;
  const TParText paragraph = document.Par(range.start.paragraph).GetText();
  const std::u16string_view text = paragraph.View();
  const auto start =
      static_cast<std::size_t>(std::clamp<std::int32_t>(range.start.offset, 0, paragraph.Length()));
  const auto end =
      static_cast<std::size_t>(std::clamp<std::int32_t>(range.end.offset, 0, paragraph.Length()));
  if (start >= end) return kSpellMisspelt;

  std::vector<TNeighbour> before = Neighbours(text, start, end, phraseWindow_, true, language_);
  // Back in text order, the last i elements are the i words nearest to the checked one, which the
  // phrase loop relies on.
  std::reverse(before.begin(), before.end());
  const std::vector<TNeighbour> after =
      Neighbours(text, start, end, phraseWindow_, false, language_);
  TNeighbour self;
  self.text = std::u16string(word);
  NormalizeSpellingWord(self.text, language_, false);

  // Phrases longer than the longest entry cannot be found: they are skipped,
  // which also keeps the hyphen cuts of a long "a-b-c-..." cheap.
  const std::size_t longest = LongestEntry();
  const bool english = PrimaryLang(language_) == kPrimaryEnglish;
  // An English phrase with a straight apostrophe gets a second lookup after NormalizeSpellingWord
  // with its last argument true, but only if that changed the phrase and left something of it.
  const auto isCorrect = [&](const std::u16string& phrase) {
    if (phrase.empty() || phrase.size() > longest) return false;
    if (LookupWord(phrase, nullptr, language) == kSpellCorrect) return true;
    if (!english || phrase.find(u'\'') == std::u16string::npos) return false;
    std::u16string stem = phrase;
    NormalizeSpellingWord(stem, language_, true);
    return stem != phrase && !stem.empty() && LookupWord(stem, nullptr, language) == kSpellCorrect;
  };

  // Each number of words before is combined with each number after, apart from none on both sides.
  // With two neighbours on either side that makes 3 * 3 - 1 = 8 phrases.
  for (std::size_t i = 0; i <= before.size(); ++i) {
    for (std::size_t j = 0; j <= after.size(); ++j) {
      if (i == 0 && j == 0) continue;
      std::vector<TNeighbour> words(before.end() - static_cast<std::ptrdiff_t>(i), before.end());
      const std::size_t selfStartInWords = words.size();
      words.push_back(self);
      words.insert(words.end(), after.begin(), after.begin() + static_cast<std::ptrdiff_t>(j));
      const std::u16string phrase = JoinPhrase(words);
      // Where the word itself lies in the phrase: cuts come from either side.
      std::u16string leading = JoinPhrase(
          {words.begin(), words.begin() + static_cast<std::ptrdiff_t>(selfStartInWords + 1)});
      // The joined words up to and including the checked one are the beginning of the phrase, so
      // their length is where it ends. For "ad hoc committee" and the word "hoc", the leading text
      // is "ad hoc": the end is 6 and the start 6 - 3 = 3.
      const std::size_t selfEnd = leading.size();
      const std::size_t selfStart = selfEnd - self.text.size();
      // Cuts after a hyphen of the words before, before one of the words
      // after; only cuts that leave the phrase short enough are tried.
      std::vector<std::size_t> ends;
      // The search starts behind the word, so hyphens inside it are not cuts. "hoc well-known"
      // gives the ends 8 and 14.
      for (std::size_t k = selfEnd; k < phrase.size(); ++k) {
        if (phrase[k] == u'-') ends.push_back(k);
      }
      ends.push_back(phrase.size());
      // Every piece tried reaches at least to selfEnd, so one starting earlier than this would be
      // too long whatever its end.
      const std::size_t firstStart = selfEnd > longest ? selfEnd - longest : 0;
      for (std::size_t from = 0; from <= selfStart; ++from) {
        if (from != 0 && (phrase[from - 1] != u'-' || from - 1 >= selfStart)) continue;
        if (from < firstStart) continue;
        for (const std::size_t to : ends) {
          // The ends ascend, with the phrase's own end last, so the remaining ones would be too
          // long as well.
          if (to - from > longest) break;
          if (isCorrect(phrase.substr(from, to - from))) return kSpellCorrect;
        }
      }
    }
  }

  // "word(s)": the ending belongs to the word before the parenthesis.
  if (english && IsParenthesizedEnding(text, start, end - start, language_)) {
    // In "word(s)" the ending starts at 5 and the parenthesis is at 4; walking back from there
    // gives the stem "word", and "words" is then checked.
    std::size_t wordStart = start - 1;
    while (wordStart > 0 && !IsNonWordChar(text[wordStart - 1])) --wordStart;
    const std::u16string stem(text.substr(wordStart, start - 1 - wordStart));
    const std::u16string ending(text.substr(start, end - start));
    if (!stem.empty() && CheckWord(stem + ending, true, nullptr, language) == kSpellCorrect)
      return kSpellCorrect;
    if (suggestions && !stem.empty()) {
      std::u16string other;
      // A one-letter ending is tried as "es", in the case of its letter, and a longer one as its
      // second character alone. For "box(s)" the suggestion is "es", since "boxes" is a word. It
      // holds the ending without the stem, and the result stays misspelt.
      if (ending.size() == 1) {
        other = IsUpperChar(ending[0]) ? u"ES" : u"es";
      } else {
        other = std::u16string(1, ending[1]);
      }
      if (CheckWord(stem + other, true, nullptr, language) == kSpellCorrect) *suggestions = {other};
    }
  }
  return kSpellMisspelt;
}

// Looks back from the checked word to the paragraph's start, and only then forward from its end,
// so a mark before the word wins even over a closer one after it. Without a place, or without a
// double mark in the paragraph, the answer is straight.
bool TSpellchecker::NearestQuoteIsStraight() const {
  const TCheckedWordPlace& place = manager_.checkedWord;
  if (!place.document || place.range.start.paragraph < 0 ||
      place.range.start.paragraph >= place.document->ParCount())
    return true;
  const TParText paragraph = place.document->Par(place.range.start.paragraph).GetText();
  const std::u16string_view text = paragraph.View();
  // Apostrophes are left out, so the one in "don't" does not decide the answer.
  const auto isDouble = [](char16_t c) { return IsQuotationMark(c) && !IsApostrophe(c); };
  // The index is tested before it is lowered, so the body begins with the character before the
  // word and a word at offset 0 skips the loop. The bound covers a paragraph shorter than the
  // recorded offset.
  for (std::size_t i = std::min<std::size_t>(
           static_cast<std::size_t>(std::max(0, place.range.start.offset)), text.size());
       i-- > 0;) {
    if (isDouble(text[i])) return text[i] == u'"';
  }
  for (std::size_t i = static_cast<std::size_t>(std::max(0, place.range.end.offset));
       i < text.size(); ++i) {
    if (isDouble(text[i])) return text[i] == u'"';
  }
  return true;
}

std::u16string TSpellchecker::GetLexiconSpelling(std::u16string_view word) {
  // Answers of an earlier check generation are dropped before the search, as clearing the cache
  // later would leave its position invalid.
  if (cacheGeneration_ != manager_.CheckGeneration()) {
    spellingCache_.clear();
    cacheGeneration_ = manager_.CheckGeneration();
  }
  // The cache is ordered without regard to case, and a new entry goes in at the position found
  // here. Nothing may change the cache between the two steps.
  const auto at = std::lower_bound(spellingCache_.begin(), spellingCache_.end(), word,
                                   [](const auto& entry, std::u16string_view key) {
                                     return CompareNoCase(entry.first, key) < 0;
                                   });
  if (at != spellingCache_.end() && EqualNoCase(at->first, word)) {
    // Mark 0 means the spelling came from the lexicons and stays as it is. Mark 1 means it is only
    // the word as it was passed in, which a later form may replace.
    if (at->second == 0 || at->first == word) return at->first;
    const auto uppers = [](std::u16string_view text) {
      return std::count_if(text.begin(), text.end(), IsUpperChar);
    };
    // The form with fewer capitals is kept, and at a tie the newer one: after "FOO", "Foo"
    // replaces it, and a second "FOO" gets "Foo" back. The texts differ in case alone, so the
    // order of the cache holds.
    if (uppers(word) <= uppers(at->first)) at->first = std::u16string(word);
    return at->first;
  }
  const std::u16string lower = ToLower(word);
  TSuggestions& scratch = manager_.ScratchSuggestions();
  std::u16string answer;
  std::uint8_t object = 0;
  // Lower case is tried first, so a word correct in it loses its capitals. Otherwise a first
  // suggestion differing only in case supplies them, as "Paris" would for "paris".
  if (CheckWord(lower, true, &scratch, language_) == kSpellCorrect) {
    answer = lower;
  } else if (!scratch.empty() && EqualNoCase(scratch[0], lower)) {
    answer = scratch[0];
  } else {
    answer = std::u16string(word);
    object = 1;
  }
  spellingCache_.insert(at, {answer, object});
  return answer;
}

}  // namespace qm
