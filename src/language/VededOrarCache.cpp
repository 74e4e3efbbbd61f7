// Reading and writing the word-completion cache.
#include "language/VededOrarCache.h"

#include <filesystem>
#include <system_error>

#include "core/Files.h"
#include "core/text/Unicode.h"
#include "language/LexiconCodec.h"
#include "language/SpellFiles.h"
#include "language/Spellchecker.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// Turns a spellchecker's two lists of counted texts into one compressed byte string and back, and
// ties that to loading and saving. Decoding checks the header before it inflates anything, then
// cuts the data into four parts that become two lists. Encoding builds the same parts in the same
// order, so the two must change together. A load replaces both lists or neither. A save first
// waits for the loader, so it does not write lists that are still being filled.
std::uint32_t ReadVededOrarCacheWord(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3])) << 24;
}

// The cast keeps the low eight bits of each shift, so the low byte comes first whatever the
// machine's byte order: 0x01020304 is written as 04 03 02 01.
void AppendVededOrarCacheWord(std::string& bytes, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(value >> shift));
}

// One list's part of the header.
struct TVededOrarListSize {
  // Includes the closing NUL, so it is 1 for a list without entries.
  std::uint32_t textBytes = 0;
  std::uint32_t countBytes = 0;
};

// Runs before the sizes are added up or used to inflate, so a damaged header cannot ask for a huge
// buffer. A text of 0 bytes fails because even an empty list has its NUL.
bool VededOrarListSizeFits(const TVededOrarListSize& size) {
  return size.textBytes >= 1 && size.textBytes <= limits::kMaxVededOrarTextBytes &&
         size.countBytes % 4 == 0 && size.countBytes / 4 <= limits::kMaxVededOrarEntries;
}

// The lines of a text (CR, LF or CR LF; no line after a final break).
std::vector<std::string_view> VededOrarCacheLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    // Two breaks in a row give an empty line here, which VededOrarCacheList then refuses.
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    // CR LF is stepped over as one break: in "a\r\nb" the search stops at 1 and the next line
    // starts at 3. A step of 1 would put an empty line between the two.
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

// One list from its text and counts; nothing when they disagree.
std::optional<std::vector<TVededOrarEntry>> VededOrarCacheList(
    std::string_view text, std::string_view counts, bool utf8,
    const std::function<std::u16string(std::string_view)>& fromCodePage) {
  // The empty test must come first, since back() on an empty view is undefined.
  if (text.empty() || text.back() != '\0') return std::nullopt;
  text.remove_suffix(1);
  const std::vector<std::string_view> lines = VededOrarCacheLines(text);
  // With this equality the reads at i * 4 below stay inside the counts. A text of only the NUL has
  // no lines and needs empty counts.
  if (lines.size() * 4 != counts.size()) return std::nullopt;
  std::vector<TVededOrarEntry> entries;
  entries.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Stored values from 0x80000000 up turn negative here, and one such count refuses the whole
    // list.
    const auto count = static_cast<std::int32_t>(ReadVededOrarCacheWord(counts, i * 4));
    if (lines[i].empty() || count < 0) return std::nullopt;
    entries.push_back({utf8 ? Utf8ToUtf16(lines[i]) : fromCodePage(lines[i]), count});
  }
  return entries;
}

void AppendVededOrarCacheText(std::string& text, std::string& counts, const TVededOrarWords& list) {
  for (const TVededOrarEntry& entry : list.Entries()) {
    // The address tells the first entry apart, so the break stands between entries and not before
    // the first one.
    if (&entry != &list.Entries().front()) text += "\r\n";
    text += Utf16ToUtf8(entry.text);
    AppendVededOrarCacheWord(counts, static_cast<std::uint32_t>(entry.count));
  }
  text.push_back('\0');
}

}  // namespace

std::optional<TVededOrarCacheContents> DecodeVededOrarCache(
    std::string_view bytes, const std::function<std::u16string(std::string_view)>& fromCodePage) {
  if (bytes.size() <= kVededOrarHeaderBytes) return std::nullopt;
  const std::uint32_t magic = ReadVededOrarCacheWord(bytes, 0);
  if (magic != kVededOrarMagic && magic != kVededOrarCodePageMagic) return std::nullopt;
  const bool utf8 = magic == kVededOrarMagic;
  // Calling an empty std::function throws, so the older format is refused when the caller gives no
  // decoder.
  if (!utf8 && !fromCodePage) return std::nullopt;
  const TVededOrarListSize words{ReadVededOrarCacheWord(bytes, 4), ReadVededOrarCacheWord(bytes, 8)};
  const TVededOrarListSize phrases{ReadVededOrarCacheWord(bytes, 12), ReadVededOrarCacheWord(bytes, 16)};
  if (!VededOrarListSizeFits(words) || !VededOrarListSizeFits(phrases)) return std::nullopt;
  // Widening the first operand makes the whole sum run in size_t instead of 32 bits.
  const std::size_t total = std::size_t{words.textBytes} + words.countBytes +
                            phrases.textBytes + phrases.countBytes;
  const std::optional<std::string> data =
      lexicon::InflatePrefix(bytes.substr(kVededOrarHeaderBytes), total);
  // The four cuts below rely on exactly this many bytes; substr past the end would throw.
  if (!data || data->size() != total) return std::nullopt;
  const std::string_view all(*data);
  std::size_t at = 0;
  // Each call continues where the last one stopped, so the order of the four calls is the file's
  // layout. The parts are views into `data`, which lives until the function returns.
  const auto take = [&](std::uint32_t length) {
    const std::string_view part = all.substr(at, length);
    at += length;
    return part;
  };
  const std::string_view wordText = take(words.textBytes);
  const std::string_view wordCounts = take(words.countBytes);
  const std::string_view phraseText = take(phrases.textBytes);
  const std::string_view phraseCounts = take(phrases.countBytes);
  auto wordList = VededOrarCacheList(wordText, wordCounts, utf8, fromCodePage);
  auto phraseList = VededOrarCacheList(phraseText, phraseCounts, utf8, fromCodePage);
  // One bad list refuses the other as well, so words and phrases come from the same save.
  if (!wordList || !phraseList) return std::nullopt;
  return TVededOrarCacheContents{std::move(*wordList), std::move(*phraseList)};
}

std::string EncodeVededOrarCache(const TVededOrarWords& words, const TVededOrarWords& phrases) {
  std::string wordText, wordCounts, phraseText, phraseCounts;
  AppendVededOrarCacheText(wordText, wordCounts, words);
  AppendVededOrarCacheText(phraseText, phraseCounts, phrases);
  std::string bytes;
  AppendVededOrarCacheWord(bytes, kVededOrarMagic);
  // The lengths land at offsets 4, 8, 12 and 16, where DecodeVededOrarCache reads them. The text
  // lengths count the closing NUL.
  for (const std::string* part : {&wordText, &wordCounts, &phraseText, &phraseCounts})
    AppendVededOrarCacheWord(bytes, static_cast<std::uint32_t>(part->size()));
  bytes += lexicon::Deflate(wordText + wordCounts + phraseText + phraseCounts);
  return bytes;
}

std::u16string VededOrarCachePath(std::u16string_view settingsPath) {
  return WithExtension(settingsPath, u".cache");
}

void LoadVededOrarCache(TSpellchecker& spellchecker, std::string bytes) {
  std::optional<TVededOrarCacheContents> contents = DecodeVededOrarCache(
      bytes, [&spellchecker](std::string_view text) { return spellchecker.FromCodePage(text); });
  if (!contents) return;
  // Reached only when both lists were decoded, so a bad file leaves the spellchecker's lists as
  // they were.
  spellchecker.vededOrarWords.Assign(std::move(contents->words));
  spellchecker.vededOrarPhrases.Assign(std::move(contents->phrases));
}

bool SaveVededOrarCache(TSpellchecker& spellchecker) {
  // Must come before the Empty() tests: a list that is still loading could look empty and get its
  // cache deleted.
  spellchecker.WaitForVededOrarLoader();
  const std::u16string path = VededOrarCachePath(spellchecker.SettingsPath());
  if (spellchecker.vededOrarWords.Empty() || spellchecker.vededOrarPhrases.Empty()) {
    std::error_code error;
    // Removing a file that does not exist sets no error, so having nothing to delete counts as
    // success.
    std::filesystem::remove(Utf16ToUtf8(path), error);
    return !error;
  }
  return SaveStringToFile(
      path, EncodeVededOrarCache(spellchecker.vededOrarWords, spellchecker.vededOrarPhrases));
}

}  // namespace qm
