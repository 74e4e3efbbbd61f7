// Building a paragraph's word index: words and phrases per sentence, with
// numbers, dates and times kept whole, for the word frequencies.
#include "document/WordIndex.h"

#include <algorithm>
#include <numeric>

#include "core/text/CharClasses.h"
#include "core/Fonts.h"
#include "core/Formats.h"
#include "core/Languages.h"
#include "core/ProgramState.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"

namespace qm {
namespace {

// Turns a paragraph's character stream into keys for its words and phrases, each with its span in
// the paragraph. The walk feeds one character at a time to a builder that gathers a word, closes
// it at a delimiter and, at each sentence end, writes the gathered words and then the phrases made
// from them. Language and font tags met on the way change how later characters are judged. The
// hooks sit in program state and must be set before an index is built, since a valid index is not
// rebuilt when they change. Lookup by text sorts the finished keys on first use.
TWordIndexServices& MutableWordIndexServices() { return ProgramState().Part<TWordIndexServices>(); }

// Phrases longer than this many words say nothing a shorter one does not.
constexpr int kMaxPhraseWords = 33;

// ASCII digits only: digits of other scripts neither hold a separator inside a word nor make it a
// number.
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Within a number ("1,000", "3.5", "12/05/2024", "10:30") these stay in the
// word when a digit follows.
bool JoinsDigits(char16_t c) { return c == u',' || c == u'.' || c == u'/' || c == u':'; }

// Currency and number signs end a word but say nothing about what joins it
// to the next one.
bool IsSilentDelimiter(char16_t c) { return c == u'#' || c == u'$' || c == 0x20AC; }

// Quotes and brackets close a phrase: words on their two sides do not read
// as one expression.
bool BreaksPhrase(const std::u16string& separator) {
  // Straight forms are enough here, because Character passes each quote through the normalizing
  // hook before it reaches a separator.
  return separator.find_first_of(u"\"()[]{}") != std::u16string::npos;
}

// An integer, a number with separators between its digits, or a number with
// a letter ending ("21st", "3rd").
bool ReadsAsNumber(const std::u16string& word) {
  if (word.empty() || !IsDigit(word[0])) return false;
  std::size_t i = 0;
  while (i < word.size() && (IsDigit(word[i]) || JoinsDigits(word[i]))) ++i;
  while (i < word.size() && IsCharAlpha(word[i])) ++i;
  // Anything left after the letters rules the word out: "21st" is used up, while "3d2" stops at
  // the 2.
  return i == word.size();
}

char16_t NormalizeQuote(char16_t c) {
  const auto& hook = MutableWordIndexServices().normalizeQuote;
  return hook ? hook(c) : c;
}

// Serves one paragraph once. It appends to the index it is given and numbers sentences from 0, so
// that index must start empty.
class TWordIndexBuilder {
 public:
  TWordIndexBuilder(TPar& paragraph, std::int32_t index, TParWordIndex& out)
      : par_(paragraph), parIndex_(index), out_(out) {}

  void Build();

 private:
  struct TWord {
    // The text counted, which may differ in length from the span in record: the span follows the
    // paragraph, the key the lexicon's spelling.
    std::u16string key;
    TWordRecord record;
  };

  std::int32_t SentenceEndFrom(std::int32_t offset) const;
  void AddToSeparator(char16_t c) { separator_ += c; }
  std::u16string TakeSeparator();
  void DropWord() { droppedWord_ = true; }
  void EndWord();
  void EndSentence();
  void Character(char16_t c, char16_t next, std::int32_t offset);

  TPar& par_;
  std::int32_t parIndex_;
  TParWordIndex& out_;
  std::int32_t language_ = 0;

  std::vector<TWord> words_;
  std::vector<TParWordIndex::TSpan> spans_;  // of words_ in the index's text
  std::vector<std::u16string> separators_;   // separators_[k] stands before words_[k]
  // A word left out (an address, a lone "&") stood before words_[k]: no
  // phrase joins across it.
  std::vector<std::uint8_t> gapBefore_;
  std::u16string wordSeparator_;  // the separator before the current word
  // Set when a word is left out and held until the next kept word takes it as its gapBefore_, or
  // the sentence ends.
  bool droppedWord_ = false;
  std::u16string word_;
  std::int32_t wordStart_ = 0;
  std::int32_t wordEnd_ = 0;
  // Delimiters met since the last word ended; the next word's first character takes them.
  std::u16string separator_;
  std::int32_t sentence_ = 0;
};

std::int32_t TWordIndexBuilder::SentenceEndFrom(std::int32_t offset) const {
  const auto& hook = MutableWordIndexServices().sentenceEnd;
  if (!hook || !par_.document || parIndex_ < 0) return par_.length;
  // The clamp keeps a hook's answer from lying before the offset or past the paragraph, and needs
  // offset <= length.
  return std::clamp(hook(*par_.document, parIndex_, offset), offset, par_.length);
}

// Empties separator_ and returns it with runs of blanks reduced to one, so "a  b" and "a b" give
// the same phrase key. The result is never empty: words with nothing recorded between them, as
// around a lone "$", get a blank.
std::u16string TWordIndexBuilder::TakeSeparator() {
  std::u16string collapsed;
  for (const char16_t c : separator_) {
    if (c == u' ' && !collapsed.empty() && collapsed.back() == u' ') continue;
    collapsed += c;
  }
  if (collapsed.empty()) collapsed.push_back(u' ');
  separator_.clear();
  return collapsed;
}

void TWordIndexBuilder::EndWord() {
  if (word_.empty()) return;
  std::u16string word = std::move(word_);
  word_.clear();
  std::int32_t start = wordStart_;
  std::int32_t end = wordEnd_;
  const TWordIndexServices& services = MutableWordIndexServices();
  // Asked with the span as written, before any trimming below moves its ends.
  if (services.withinLink && par_.document && parIndex_ >= 0 &&
      services.withinLink(*par_.document, parIndex_, start, end)) {
    return DropWord();
  }
  if (language_ != kLanguageNeutral) {
    // An opening apostrophe may be a quote mark or part of the word, and the spellchecker decides:
    // it is stripped, and start moved along, until the rest is accepted or no longer begins with
    // one. Without the hook it stays.
    while (!word.empty() && word[0] == u'\'' && services.acceptsWord &&
           !services.acceptsWord(language_, word)) {
      word.erase(0, 1);
      ++start;
    }
    if (word.find(u'\'') != std::u16string::npos) {
      if (word.back() == u'\'') {
        word.pop_back();
        --end;
      }
    } else if (services.normalizeWord) {
      const std::size_t before = word.size();
      services.normalizeWord(word, language_);
      // A dropped ending shortens the word's span; an expanded ligature
      // leaves the span as written.
      if (word.size() < before) end -= static_cast<std::int32_t>(before - word.size());
    }
    if (word == u"&") return DropWord();
  }
  // Trimming can use up the whole word, as with a lone apostrophe; it then leaves a gap like any
  // other dropped word.
  if (word.empty() || end <= start) return DropWord();
  TWord entry;
  // Judged before the lexicon respells the word, so the number flag depends on the text and not on
  // the key.
  entry.record = {start, end, ReadsAsNumber(word), false};
  entry.key = services.lexiconSpelling ? services.lexiconSpelling(language_, word) : word;
  words_.push_back(std::move(entry));
  separators_.push_back(std::move(wordSeparator_));
  gapBefore_.push_back(droppedWord_ ? 1 : 0);
  droppedWord_ = false;
}

void TWordIndexBuilder::EndSentence() {
  EndWord();
  if (!words_.empty()) {
    // Makes separators_ one longer than words_, which lets the phrase loop read separators_[j + 1]
    // even for the last word.
    separators_.push_back(TakeSeparator());  // the separator after the last word
    // The words with the separators between them, once: a phrase is the run
    // from its first word's start to its last word's end.
    std::u16string& text = out_.text;
    spans_.clear();
    for (std::size_t i = 0; i < words_.size(); ++i) {
      if (i > 0) text += separators_[i];
      // Offsets count from the start of the whole index text, where earlier sentences already
      // stand, so phrase spans can be computed from them directly.
      spans_.push_back({static_cast<std::uint32_t>(text.size()),
                        static_cast<std::uint32_t>(words_[i].key.size())});
      text += words_[i].key;
      out_.keys.push_back(spans_.back());
      out_.records.push_back(words_[i].record);
      out_.sentence.push_back(sentence_);
    }
    const std::size_t count = words_.size();
    // Each word i starts phrases that grow by one word j at a time, up to 33 words. With hyphens
    // as separators, "a well-known fact" yields "a well-known", "a well-known fact", "well-known"
    // and "well-known fact", but neither "a well" nor "known fact".
    for (std::size_t i = 0; i + 1 < count; ++i) {
      const std::u16string& before = separators_[i];
      // The word is the later part of a hyphenated one, so no phrase starts at it.
      if (!before.empty() && before.back() == u'-') continue;
      bool number = words_[i].record.isNumber;
      for (std::size_t j = i + 1; j < count && j < i + kMaxPhraseWords; ++j) {
        // Stops rather than skips: every longer phrase from i would also cross this gap or
        // bracket.
        if (gapBefore_[j] || BreaksPhrase(separators_[j])) break;
        // One number makes the phrase a number. This comes before the hyphen test so that a number
        // in a skipped position still marks the longer phrases.
        number = number || words_[j].record.isNumber;
        // Ending here would cut a hyphenated word in two; a longer phrase may still take it whole.
        if (separators_[j + 1].starts_with(u'-')) continue;
        out_.keys.push_back(
            {spans_[i].offset, spans_[j].offset + spans_[j].length - spans_[i].offset});
        out_.records.push_back({words_[i].record.start, words_[j].record.end, number, true});
        out_.sentence.push_back(sentence_);
      }
    }
    // Advances only when words were found, so blank stretches use up no sentence number.
    ++sentence_;
  }
  words_.clear();
  separators_.clear();
  gapBefore_.clear();
  separator_.clear();
  droppedWord_ = false;
}

void TWordIndexBuilder::Character(char16_t c, char16_t next, std::int32_t offset) {
  c = NormalizeQuote(c);
  const bool apostropheBreaks = c == u'\'' && ApostropheSeparatesWords(language_);
  const bool wordChar = (IsNonWordChar(c) == kWordChar || c == u'\'') && !apostropheBreaks;
  // Looks one character ahead: in "3.5 " the point joins because 5 follows, while in "3. " it ends
  // the word.
  const bool numberJoin =
      !word_.empty() && IsDigit(word_.back()) && JoinsDigits(c) && IsDigit(NormalizeQuote(next));
  if (wordChar || numberJoin) {
    if (word_.empty()) {
      wordSeparator_ = TakeSeparator();
      wordStart_ = offset;
    }
    word_ += c;
    wordEnd_ = offset + 1;
    return;
  }
  EndWord();
  if (!IsSilentDelimiter(c)) AddToSeparator(c);
}

void TWordIndexBuilder::Build() {
  TFontFormat defaults;
  SetDefaultCharFormatWithFont(defaults);
  language_ = defaults[kCharLanguage];
  bool symbolFont = false;
  std::int32_t counter = 0;
  std::int32_t sentenceEnd = par_.length > 1 ? SentenceEndFrom(0) : par_.length;
  const TParText text = par_.GetText();
  TContentWalker walker(par_.content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.isTag && IsAttrCode(item.code)) {
      if (item.code == kCharLanguage) language_ = item.value;
      if (item.code == kCharFont) {
        const TRegFont* font = RegFontByRef(item.value);
        symbolFont = font && font->symbol;
      }
      continue;
    }
    if (item.isTag && !IsObjectCode(item.code)) continue;
    if (item.isTag) {
      // An object or special character takes one position but is never part of a word. The two
      // hyphen kinds leave "-" so that the phrase rules see a hyphenated word; others count as a
      // blank.
      EndWord();
      const bool hyphen = item.code == kTagSpecialChar && (item.value == kSpecialNoBreakHyphen ||
                                                           item.value == kSpecialOptionalHyphen);
      AddToSeparator(hyphen ? u'-' : u' ');
    } else if (symbolFont) {
      // Characters in a symbol font are pictures, whatever letters their codes would be, so they
      // only separate words.
      EndWord();
      AddToSeparator(u' ');
    } else {
      Character(item.unit, counter + 1 < text.Length() ? text[counter + 1] : char16_t{0}, counter);
    }
    ++counter;
    if (counter >= sentenceEnd) {
      EndSentence();
      if (counter < par_.length) {
        // A sentence's end leaves out its trailing blank, so the next one is sought one character
        // on: with "One. Two." the first ends at 4 and the hook is asked at 5. The lower bound of
        // counter + 1 makes each sentence advance by at least one character.
        sentenceEnd =
            std::max(SentenceEndFrom(std::min(counter + 1, par_.length - 1)), counter + 1);
      }
    }
  }
  // Flushes what is left if the content ran out before the expected end; otherwise it finds
  // nothing to do.
  EndSentence();
}

}  // namespace

std::int32_t TParWordIndex::Find(std::u16string_view key, std::int32_t start) const {
  // A size mismatch is the only sign that the order is missing, so an index must be replaced
  // whole, as BuildWordIndex does, and not edited in place.
  if (sorted.size() != keys.size()) {
    sorted.resize(keys.size());
    std::iota(sorted.begin(), sorted.end(), 0);
    std::stable_sort(sorted.begin(), sorted.end(), [&](std::int32_t a, std::int32_t b) {
      const int order = Key(a).compare(Key(b));
      return order < 0 || (order == 0 && records[a].start < records[b].start);
    });
  }
  const auto at = std::lower_bound(
      sorted.begin(), sorted.end(), std::pair{key, start}, [&](std::int32_t i, const auto& wanted) {
        const int order = Key(i).compare(wanted.first);
        return order < 0 || (order == 0 && records[i].start < wanted.second);
      });
  // lower_bound gives the first entry not below the wanted pair, which may be another key or a
  // later start, so both are checked.
  if (at == sorted.end() || Key(*at) != key || records[*at].start != start) return -1;
  return *at;
}

const TWordIndexServices& WordIndexServices() { return MutableWordIndexServices(); }
void SetWordIndexServices(TWordIndexServices services) {
  MutableWordIndexServices() = std::move(services);
}

bool ApostropheSeparatesWords(std::int32_t language) {
  // The low ten bits are the primary language and the rest the region: 0x040C and 0x080C both give
  // 0x0C.
  const std::int32_t primary = language & 0x3FF;
  return primary == 0x0C || primary == 0x10;  // French, Italian
}

void TPar::BuildWordIndex(std::int32_t index) {
  // Resolving the formats after a change clears the valid flag.
  ResolveFormats();
  if (flags & kParWordIndexValid) return;
  if (!wordIndex) wordIndex = std::make_unique<TParWordIndex>();
  *wordIndex = TParWordIndex{};
  TWordIndexBuilder(*this, index, *wordIndex).Build();
  // Set last, so a build that throws leaves the index marked stale.
  flags |= kParWordIndexValid;
}

bool TPar::IsWordDelimiterAt(char16_t c, std::int32_t offset) const {
  // Only an apostrophe depends on the language, so any other character is settled without walking
  // the content.
  if (NormalizeQuote(c) != u'\'') return IsNonWordChar(c) != kWordChar;
  TFontFormat defaults;
  SetDefaultCharFormatWithFont(defaults);
  std::int32_t language = defaults[kCharLanguage];
  std::int32_t counter = 0;
  TContentWalker walker(content);
  // Stops once the character at offset has been counted, so the language is the one set by the
  // last tag before it, or the default if there is none.
  for (TStreamItem item; walker.Next(item) && counter <= offset;) {
    if (item.IsCharacter()) {
      ++counter;
    } else if (item.code == kCharLanguage) {
      language = item.value;
    }
  }
  return ApostropheSeparatesWords(language);
}

}  // namespace qm
