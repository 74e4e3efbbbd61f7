// The control-word index, the scanner and the hexadecimal conversions.
#include "formats/rtf/RtfKeywords.h"

#include <mutex>

namespace qm {
namespace {

constexpr int kLetters = 26;

// The table is sorted, so longer words sharing two letters lie side by side and two indices
// describe them. For "sb", word is 350, first is 351 ("sbasedon") and last is 357 ("sbkpage"). -1
// marks an absent entry.
struct TTwoLetterCell {
  std::int16_t word = -1;   // the two-letter word
  std::int16_t first = -1;  // the run of longer words with these two letters
  std::int16_t last = -1;
};

struct TKeywordIndex {
  std::array<std::uint8_t, kRtfKeywordCount> lengths{};
  std::array<std::int16_t, kLetters> oneLetter{};
  std::array<std::array<TTwoLetterCell, kLetters>, kLetters> twoLetters{};
  TRtfWord par, row, cell;
};

// Written only by BuildIndex under the once flag; the functions below reach it through Index(), so
// they see it complete.
TKeywordIndex keywordIndex;
std::once_flag indexBuilt;

const std::uint8_t* WordBytes(int keyword) {
  return reinterpret_cast<const std::uint8_t*>(
      RtfKeywords[static_cast<std::size_t>(keyword)].data());
}

// The end equals the letter count, so the word has no parameter. The text points into the constant
// table and must not be written to.
TRtfWord ReadyMadeWord(int keyword) {
  const auto length =
      static_cast<std::int32_t>(RtfKeywords[static_cast<std::size_t>(keyword)].size());
  return TRtfWord{WordBytes(keyword), length, length};
}

void BuildIndex() {
  keywordIndex.oneLetter.fill(-1);
  for (auto& row : keywordIndex.twoLetters) row.fill(TTwoLetterCell{});
  for (int k = 0; k < kRtfKeywordCount; ++k) {
    const std::string_view word = RtfKeywords[static_cast<std::size_t>(k)];
    keywordIndex.lengths[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(word.size());
    // Every table word starts with a lower-case letter, and so does its second character where
    // there is one; the array subscripts here rely on that.
    const int a = word[0] - 'a';
    if (word.size() == 1) {
      keywordIndex.oneLetter[static_cast<std::size_t>(a)] = static_cast<std::int16_t>(k);
      continue;
    }
    TTwoLetterCell& cell =
        keywordIndex.twoLetters[static_cast<std::size_t>(a)][static_cast<std::size_t>(word[1] - 'a')];
    if (word.size() == 2) {
      cell.word = static_cast<std::int16_t>(k);
      // Skipping the rest keeps the two-letter word out of the run of longer words.
      continue;
    }
    cell.last = static_cast<std::int16_t>(k);
    // Indices ascend, so the first one met stays as the start while last moves on with each word.
    if (cell.first < 0) cell.first = static_cast<std::int16_t>(k);
  }
  keywordIndex.par = ReadyMadeWord(RtfKw("par"));
  keywordIndex.row = ReadyMadeWord(RtfKw("row"));
  keywordIndex.cell = ReadyMadeWord(RtfKw("cell"));
}

// Concurrent first callers wait in call_once until the one build has finished.
const TKeywordIndex& Index() {
  std::call_once(indexBuilt, BuildIndex);
  return keywordIndex;
}

bool IsLowerLetter(std::uint8_t byte) { return byte >= 'a' && byte <= 'z'; }
bool IsDigit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

// The letter class: the lower-case letter of an ASCII letter, else 0.
std::uint8_t LetterClass(std::uint8_t byte) {
  if (IsLowerLetter(byte)) return byte;
  if (byte >= 'A' && byte <= 'Z') return static_cast<std::uint8_t>(byte - 'A' + 'a');
  return 0;
}

}  // namespace

// The binary search needs the ascending order that RtfKeywordIndices gives the list. An unknown
// keyword, -1, yields false.
bool IsRtfDestinationWord(int keyword) {
  return std::binary_search(RtfDestinationWords.begin(), RtfDestinationWords.end(), keyword);
}

bool IsRtfListLevelWord(int keyword) {
  return std::binary_search(RtfListLevelWords.begin(), RtfListLevelWords.end(), keyword);
}

void InitRtfKeywordIndex() { Index(); }

// One- and two-letter words are answered directly from the index; longer ones need a search of the
// run for their first two letters.
int FindRtfKeyword(const TRtfWord& word) {
  const TKeywordIndex& built = Index();
  if (word.letters <= 0 || !word.text) return -1;
  const std::uint8_t first = word.text[0];
  if (!IsLowerLetter(first)) return -1;
  if (word.letters == 1) return built.oneLetter[static_cast<std::size_t>(first - 'a')];
  const std::uint8_t second = word.text[1];
  if (!IsLowerLetter(second)) return -1;
  const TTwoLetterCell& cell = built.twoLetters[static_cast<std::size_t>(first - 'a')]
                                               [static_cast<std::size_t>(second - 'a')];
  if (word.letters == 2) return cell.word;
  if (cell.first < 0 || cell.last < cell.first) return -1;
  auto findOfLength = [&](std::size_t length) {
    for (int k = cell.first; k <= cell.last; ++k) {
      // Comparing lengths first keeps the comparison below within the table word; its first two
      // letters already match through the cell.
      if (built.lengths[static_cast<std::size_t>(k)] != length) continue;
      if (std::equal(word.text + 2, word.text + length, WordBytes(k) + 2)) return k;
    }
    return -1;
  };
  const int found = findOfLength(static_cast<std::size_t>(word.letters));
  // One word of the table ends in a digit ("private1"); the scanner takes
  // that digit for a parameter.
  const std::int32_t parameter = RtfParamLength(word);
  // A signed parameter cannot be part of a table word, so it is not retried.
  if (found >= 0 || parameter <= 0 || word.text[word.letters] == '-') return found;
  // For "private1" the scanner gives 7 letters and a parameter of length 1; the retry with length
  // 8 finds index 324.
  return findOfLength(static_cast<std::size_t>(word.letters + parameter));
}

// For "Fs24 " the text becomes "fs24 ", with 2 letters and an end of 5. The letter loop stops at
// the first byte whose class is 0.
void ScanRtfControlWord(std::uint8_t* text, TRtfWord& word) {
  std::int32_t at = 0;
  while (const std::uint8_t letter = LetterClass(text[at])) text[at++] = letter;
  word.text = text;
  word.letters = at;
  if (text[at] == ' ') {
    word.end = at + 1;
    return;
  }
  if (text[at] == '-') ++at;
  while (IsDigit(text[at])) ++at;
  // Only one blank belongs to the word; further blanks stay in the text.
  if (text[at] == ' ') ++at;
  word.end = at;
}

std::int32_t RtfParamLength(const TRtfWord& word) {
  // Testing the end first means that an empty default word never has its null text read.
  const bool blankEnded = word.end > word.letters && word.text[word.end - 1] == ' ';
  return word.end - (blankEnded ? 1 : 0) - word.letters;
}

std::int32_t RtfParamValue(const TRtfWord& word) {
  const std::int32_t length = RtfParamLength(word);
  const std::uint8_t* parameter = word.text + word.letters;
  std::uint32_t sum = 0;
  std::uint32_t weight = 1;
  bool negative = false;
  // Works from the last digit back to the sign: "-12" adds 2, then 10, then negates to -12.
  // Unsigned arithmetic makes overflow wrap, so 4294967297 gives 1.
  for (std::int32_t i = length - 1; i >= 0; --i) {
    if (parameter[i] == '-') {
      negative = true;
      break;
    }
    sum += static_cast<std::uint32_t>(parameter[i] - '0') * weight;
    weight *= 10;
  }
  if (negative) sum = 0u - sum;
  return static_cast<std::int32_t>(sum);
}

// Tells a bare word from an explicit zero: "b" gives 1, "b0" gives 0.
std::int32_t RtfParamOrDefault(const TRtfWord& word) {
  return RtfParamLength(word) > 0 ? RtfParamValue(word) : 1;
}

bool IsRtfIgnorableGroup(const std::uint8_t* text) {
  return text[0] == '{' && text[1] == '\\' && text[2] == '*';
}

std::uint8_t RtfControlCharClass(const std::uint8_t* text) {
  return text[0] == '\\' ? LetterClass(text[1]) : 0;
}

int HexToBytes(const std::uint8_t*& text, std::uint8_t* bytes, int count) {
  int written = 0;
  while (written < count) {
    const std::uint8_t high = HexDigitValue(text[0]);
    // Leaving before the second byte is read means a zero byte at the end of the text is not
    // passed.
    if (high == 255) break;
    const std::uint8_t low = HexDigitValue(text[1]);
    if (low == 255) break;
    bytes[written++] = static_cast<std::uint8_t>(high << 4 | low);
    text += 2;
  }
  return written;
}

int DecodeRtfHexRun(std::uint8_t* text, int length) {
  const std::uint8_t* read = text;
  std::uint8_t* write = text;
  // Each escape takes four bytes and yields one, so writing never overtakes reading. With
  // "\'41\'42x" and length 9, two bytes are written and 1 is returned; the tail is not moved.
  while (length >= 4 && read[0] == '\\' && read[1] == '\'') {
    const std::uint8_t high = HexDigitValue(read[2]);
    const std::uint8_t low = HexDigitValue(read[3]);
    if (high == 255 || low == 255) break;
    *write++ = static_cast<std::uint8_t>(high << 4 | low);
    read += 4;
    length -= 4;
  }
  return length;
}

// Writes exactly twice count characters and no terminating zero, so the caller must provide the
// room and any terminator.
void BytesToHex(const std::uint8_t* bytes, char* text, int count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int i = 0; i < count; ++i) {
    *text++ = kDigits[bytes[i] >> 4];
    *text++ = kDigits[bytes[i] & 0x0F];
  }
}

const TRtfWord& RtfParWord() { return Index().par; }
const TRtfWord& RtfRowWord() { return Index().row; }
const TRtfWord& RtfCellWord() { return Index().cell; }

}  // namespace qm
