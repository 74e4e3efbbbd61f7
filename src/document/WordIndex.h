// The words and phrases of a paragraph, sentence by sentence, that the word
// frequencies count; and the hooks through which building it asks the layout
// (sentences, addresses) and the spellchecker (which form of a word is the
// one the lexicon knows). Every hook is optional; its comment says what
// happens when it is left empty.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class TDoc;
class TPar;

// Where a key of the word index stands in its paragraph.
struct TWordRecord {
  std::int32_t start = 0;  // first character
  std::int32_t end = 0;    // after the last character
  bool isNumber = false;   // a number, or a date-, time- or ordinal-like word
  bool isPhrase = false;   // several words joined with what stands between them
};

// One key per word and per phrase in the order found: the words of a
// sentence first, then its phrases by first word and length. A long
// sentence has thousands of phrases, so a key is a span of one text holding
// each sentence's words with what stands between them: every phrase of a
// sentence is a run of that text.
struct TParWordIndex {
  struct TSpan {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
  };
  std::u16string text;
  std::vector<TSpan> keys;
  std::vector<TWordRecord> records;    // parallel to keys
  std::vector<std::int32_t> sentence;  // parallel to keys: 0, 1, ... within the paragraph
  // Indices of keys, ordered by key and then by start: made by the first
  // Find, since the word frequencies never look a key up by its text.
  mutable std::vector<std::int32_t> sorted;

  std::size_t KeyCount() const { return keys.size(); }
  std::u16string_view Key(std::size_t k) const {
    return std::u16string_view(text).substr(keys[k].offset, keys[k].length);
  }
  // The index of the key with this text and start, or -1.
  std::int32_t Find(std::u16string_view key, std::int32_t start) const;
};

struct TWordIndexServices {
  // The end (exclusive, trailing blanks left out) of the sentence holding
  // the offset of the paragraph. Empty: the paragraph is one sentence.
  std::function<std::int32_t(TDoc&, std::int32_t paragraph, std::int32_t offset)> sentenceEnd;
  // The span lies within an Internet address or file name that starts at or
  // before it. Empty: no text is an address.
  std::function<bool(TDoc&, std::int32_t paragraph, std::int32_t start, std::int32_t end)>
      withinLink;
  // Apostrophe variants as "'", quotation marks as '"'. Empty: unchanged.
  std::function<char16_t(char16_t)> normalizeQuote;
  // The spellchecker of the language accepts the word. Empty: every word.
  std::function<bool(std::int32_t language, const std::u16string&)> acceptsWord;
  // The word as spelling compares it (endings such as a possessive dropped).
  // Empty: unchanged.
  std::function<void(std::u16string& word, std::int32_t language)> normalizeWord;
  // The word as the language's lexicon spells it. Empty: as written.
  std::function<std::u16string(std::int32_t language, const std::u16string&)> lexiconSpelling;
};

const TWordIndexServices& WordIndexServices();
void SetWordIndexServices(TWordIndexServices services);

// French and Italian write elisions with an apostrophe ("l'eau") that
// separates two words; elsewhere it belongs to the word.
bool ApostropheSeparatesWords(std::int32_t language);

}  // namespace qm
