// Loaded lexicons: compressed, word lists and the engine's placeholder.
#include "language/Lexicon.h"

#include <algorithm>

#include "core/text/CodePages.h"
#include "core/Files.h"
#include "core/text/Unicode.h"
#include "language/SpellingText.h"

namespace qm {
namespace {

// Holds the words a spellchecker searches, in one of two storages. A compressed lexicon keeps its
// expanded text block and is searched by bytes in its code page, through an index of first letters
// built once at creation. A word list keeps UTF-16 words sorted by this comparison, with a
// parallel vector of values that must change in step with it. Both storages also maintain the set
// of letters in use and the longest entry's length. The placeholder for the engine carries no
// entries, so lookups in it find nothing.
bool LessNoCaseThenExact(std::u16string_view a, std::u16string_view b) {
  const int order = CompareNoCase(a, b);
  return order != 0 ? order < 0 : a < b;
}

// Text is taken as UTF-8 when every byte sequence is well formed.
bool IsWellFormedUtf8(std::string_view bytes) {
  const std::u16string decoded = Utf8ToUtf16(bytes);
  // A decoded U+FFFD marks a malformed sequence, unless the input itself contains that character
  // encoded as EF BF BD.
  return decoded.find(u'\xFFFD') == std::u16string::npos ||
         bytes.find("\xEF\xBF\xBD") != std::string_view::npos;
}

}  // namespace

TSpellcheckLexicon::TSpellcheckLexicon(std::u16string path) : path_(std::move(path)) {}

std::unique_ptr<TSpellcheckLexicon> TSpellcheckLexicon::FromExpanded(
    std::u16string path, lexicon::TExpandedLexicon expanded, int codePage) {
  auto lexicon = std::make_unique<TSpellcheckLexicon>(std::move(path));
  lexicon->kind_ = TKind::kCompressed;
  lexicon->expanded_ = std::move(expanded);
  lexicon->codePage_ = codePage;
  // Must come last: it reads the entries and decodes their letters with the code page set above.
  lexicon->BuildCompressedIndex();
  return lexicon;
}

std::unique_ptr<TSpellcheckLexicon> TSpellcheckLexicon::EnginePlaceholder(std::u16string path) {
  auto lexicon = std::make_unique<TSpellcheckLexicon>(std::move(path));
  lexicon->kind_ = TKind::kEnginePlaceholder;
  return lexicon;
}

// First and last entry per first byte, the ranges of a letter's two cases
// merged, and the letters the text uses. Entries are sorted without case,
// so each letter's entries are contiguous.
void TSpellcheckLexicon::BuildCompressedIndex() {
  first_.fill(kNoEntry);
  last_.fill(kNoEntry);
  std::array<bool, 256> present{};
  for (std::uint32_t i = 0; i < expanded_.wordCount; ++i) {
    const std::string_view word = EntryBytes(i);
    longest_ = std::max(longest_, word.size());
    for (const char c : word) present[static_cast<std::uint8_t>(c)] = true;
    const auto b = static_cast<std::uint8_t>(word[0]);
    // The tables have 224 slots, for the first bytes 32 to 255. An entry that begins lower gets no
    // slot, and EqualRange cannot find it.
    if (b < 32) continue;
    if (first_[b - 32] == kNoEntry) first_[b - 32] = i;
    last_[b - 32] = i;
  }
  // Entries of both cases lie mixed in the caseless order, so each case needs the union of the two
  // ranges. If 'A' spans 10 to 12 and 'a' spans 11 to 20, both end up with 10 to 20. Visiting the
  // partner later changes nothing more.
  for (int b = 32; b < 256; ++b) {
    const int other = lexicon::ToggleCase1252(static_cast<std::uint8_t>(b));
    if (other == b || other < 32) continue;
    auto& firstA = first_[b - 32];
    auto& lastA = last_[b - 32];
    const auto firstB = first_[other - 32];
    const auto lastB = last_[other - 32];
    if (firstB == kNoEntry) continue;
    if (firstA == kNoEntry) {
      firstA = firstB;
      lastA = lastB;
    } else {
      firstA = std::min(firstA, firstB);
      lastA = std::max(lastA, lastB);
    }
  }
  std::string bytes;
  for (int b = 32; b < 256; ++b) {
    const auto lower = lexicon::LowerByte1252(static_cast<std::uint8_t>(b));
    // Adds a letter once even when both cases occur: the capital is passed over if its small form
    // is present too.
    if (present[b] && (lower == b || !present[lower])) bytes.push_back(static_cast<char>(lower));
  }
  for (const char16_t c : DecodeCodePage(bytes, codePage_)) {
    if (letters_.find(c) == std::u16string::npos) letters_.push_back(c);
  }
}

std::string_view TSpellcheckLexicon::EntryBytes(std::uint32_t index) const {
  // The view ends at the first NUL, so for a stored misspelling it covers the word without its
  // corrections.
  return std::string_view(expanded_.text.data() + expanded_.starts[index]);
}

bool TSpellcheckLexicon::IsStoredMisspelling(std::uint32_t index) const {
  // A plain word fills its span with its bytes and one NUL. "teh\0the\0" spans 8 bytes, more than
  // the 4 of "teh" and its NUL, so corrections follow. The last entry relies on the extra start
  // stored after it.
  return expanded_.starts[index + 1] - expanded_.starts[index] > EntryBytes(index).size() + 1;
}

std::vector<std::u16string> TSpellcheckLexicon::Corrections(std::uint32_t index) const {
  std::vector<std::u16string> corrections;
  std::size_t at = expanded_.starts[index] + EntryBytes(index).size() + 1;
  const std::size_t end = expanded_.starts[index + 1];
  while (at < end) {
    const std::string_view correction(expanded_.text.data() + at);
    // Corrections are NUL-terminated strings laid end to end up to the next entry's start. Empty
    // ones are stepped over but not returned.
    if (!correction.empty()) corrections.push_back(DecodeCodePage(correction, codePage_));
    at += correction.size() + 1;
  }
  return corrections;
}

std::u16string TSpellcheckLexicon::EntryText(std::uint32_t index) const {
  return DecodeCodePage(EntryBytes(index), codePage_);
}

// The key must already be in the lexicon's code page, as Encode returns it. The result is half
// open, and nothing found gives two equal indexes, not necessarily zeros.
std::pair<std::uint32_t, std::uint32_t> TSpellcheckLexicon::EqualRange(std::string_view key) const {
  if (key.empty() || kind_ != TKind::kCompressed) return {0, 0};
  const auto b = static_cast<std::uint8_t>(key[0]);
  if (b < 32 || first_[b - 32] == kNoEntry) return {0, 0};
  std::uint32_t low = first_[b - 32];
  // The stored last index is inclusive; the search needs an exclusive end.
  std::uint32_t high = last_[b - 32] + 1;
  // Lower bound, then upper bound, by the lowered bytes.
  std::uint32_t begin = low;
  std::uint32_t count = high - low;
  while (count > 0) {
    const std::uint32_t step = count / 2;
    if (lexicon::CompareNoCase1252(EntryBytes(begin + step), key) < 0) {
      begin += step + 1;
      count -= step + 1;
    } else {
      count = step;
    }
  }
  std::uint32_t end = begin;
  while (end < high && lexicon::CompareNoCase1252(EntryBytes(end), key) == 0) ++end;
  return {begin, end};
}

std::optional<std::string> TSpellcheckLexicon::Encode(std::u16string_view text) const {
  std::string bytes;
  bytes.reserve(text.size());
  for (const char16_t c : text) {
    const int byte =
        codePage_ == kCodePageWestern && c < 0x80 ? c : EncodeSingleByteChar(c, codePage_);
    // One character without a byte fails the whole text. A NUL is refused as well, since it ends
    // entries in the text block.
    if (byte <= 0) return std::nullopt;
    bytes.push_back(static_cast<char>(byte));
  }
  return bytes;
}

std::pair<std::size_t, std::size_t> TSpellcheckLexicon::WordRange(std::u16string_view word) const {
  // The list is sorted by caseless order first, so words that differ only in case are neighbours
  // and a caseless lower bound is valid on it.
  const auto lower = std::lower_bound(words_.begin(), words_.end(), word,
                                      [](const std::u16string& entry, std::u16string_view key) {
                                        return CompareNoCase(entry, key) < 0;
                                      });
  auto upper = lower;
  while (upper != words_.end() && EqualNoCase(*upper, word)) ++upper;
  return {static_cast<std::size_t>(lower - words_.begin()),
          static_cast<std::size_t>(upper - words_.begin())};
}

bool TSpellcheckLexicon::ContainsExactly(std::u16string_view word) const {
  const auto [begin, end] = WordRange(word);
  for (std::size_t i = begin; i < end; ++i) {
    if (words_[i] == word) return true;
  }
  return false;
}

bool TSpellcheckLexicon::AddWord(std::u16string_view word, std::u16string value) {
  const auto at = std::lower_bound(words_.begin(), words_.end(), word,
                                   [](const std::u16string& entry, std::u16string_view key) {
                                     return LessNoCaseThenExact(entry, key);
                                   });
  // A word already present keeps its old value; the one passed in is dropped. Another casing of it
  // counts as a new word.
  if (at != words_.end() && *at == word) return false;
  // Taken before the insertion, which invalidates the iterator. The value must go in at the same
  // index as its word.
  const auto index = at - words_.begin();
  words_.insert(at, std::u16string(word));
  values_.insert(values_.begin() + index, std::move(value));
  AddLetters(word);
  longest_ = std::max(longest_, word.size());
  return true;
}

// Matches the exact casing. The letters and the longest length are not reduced, so after a removal
// they may cover more than the remaining words need. Neither this nor AddWord sets the modified
// flag; the caller has to.
bool TSpellcheckLexicon::RemoveWord(std::u16string_view word) {
  const auto at = std::find(words_.begin(), words_.end(), word);
  if (at == words_.end()) return false;
  // The value goes first, because erasing the word invalidates the iterator its index comes from.
  values_.erase(values_.begin() + (at - words_.begin()));
  words_.erase(at);
  return true;
}

void TSpellcheckLexicon::SetWords(std::vector<std::u16string> words) {
  Clear();
  std::sort(words.begin(), words.end(), LessNoCaseThenExact);
  words.erase(std::unique(words.begin(), words.end()), words.end());
  for (const std::u16string& word : words) {
    AddLetters(word);
    longest_ = std::max(longest_, word.size());
  }
  // Sized before the move, which empties the local vector. Values held by earlier entries are gone
  // after this call.
  values_.assign(words.size(), {});
  words_ = std::move(words);
}

void TSpellcheckLexicon::Clear() {
  words_.clear();
  values_.clear();
  letters_.clear();
  longest_ = 0;
}

void TSpellcheckLexicon::AddLetters(std::u16string_view word) {
  for (const char16_t c : word) {
    const char16_t lower = LowerChar(c);
    if (letters_.find(lower) == std::u16string::npos) letters_.push_back(lower);
  }
}

void TSpellcheckLexicon::ReadWordListFile(std::string_view bytes, int codePage) {
  std::u16string text;
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    text = Utf8ToUtf16(bytes.substr(kUtf8Bom.size()));
  } else if (IsWellFormedUtf8(bytes)) {
    text = Utf8ToUtf16(bytes);
  } else {
    text = DecodeCodePage(bytes, codePage);
  }
  std::vector<std::u16string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of(u"\r\n", at);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string_view line = std::u16string_view(text).substr(at, end - at);
    if (line.empty() || line[0] == u'#' || line[0] == u';') {
      // Marks the list so that a later save writes the file without the dropped line. SetWords
      // leaves the flag alone.
      modified = true;
    } else {
      words.emplace_back(line);
    }
    // CR LF counts as one line end. In "a\r\nb" the first line ends at 1 and the next starts at 3;
    // stepping by one would see an empty line at 2 and mark the list modified.
    at = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
  }
  SetWords(std::move(words));
}

// Writes the words alone; values attached to entries are not part of the file.
std::string TSpellcheckLexicon::WordListFileBytes() const {
  std::string bytes;
  bool ascii = true;
  for (const std::u16string& word : words_) {
    if (!bytes.empty()) bytes += "\r\n";
    bytes += Utf16ToUtf8(word);
    ascii = ascii && std::all_of(word.begin(), word.end(), [](char16_t c) { return c < 0x80; });
  }
  return ascii ? bytes : std::string(kUtf8Bom) + bytes;
}

void TSpellcheckLexicon::SaveIfModified(bool writingAllowed) {
  if (kind_ != TKind::kWordList || !modified || path_.empty() || !writingAllowed) return;
  // A dictionary that cannot be written stays in memory; the user loses
  // nothing until the program ends.
  (void)SaveStringToFile(path_, WordListFileBytes());
  modified = false;
}

}  // namespace qm
