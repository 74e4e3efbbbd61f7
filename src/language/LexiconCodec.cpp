// The byte formats of compressed lexicons and built-in word lists.
#include "language/LexiconCodec.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "platform/base/Limits.h"

namespace qm::lexicon {
namespace {

// Reads and writes two packed formats, compressed lexicons and built-in word lists, both front
// coded and then deflated with zlib. Front coding stores an entry as a count of bytes shared with
// the one before plus the remaining suffix, so entries can only be expanded in order from the
// start. Writing a lexicon sorts, codes, and deflates behind a fixed header; reading checks the
// header, inflates, and rebuilds the text with an index of starts. These Windows-1252 case tables
// serve the sorting, the comparisons and the coding of entries that differ from their predecessor
// in the first letter's case.
struct TCaseTables {
  std::array<std::uint8_t, 256> lower{};
  std::array<std::uint8_t, 256> upper{};
  TCaseTables() {
    for (int b = 0; b < 256; ++b) {
      // Bytes outside the pairs below map to themselves, so lookups need no test for letters.
      lower[b] = upper[b] = static_cast<std::uint8_t>(b);
    }
    const auto pair = [this](int up, int low) {
      lower[up] = static_cast<std::uint8_t>(low);
      upper[low] = static_cast<std::uint8_t>(up);
    };
    for (int b = 'A'; b <= 'Z'; ++b) pair(b, b + 32);
    for (int b = 0xC0; b <= 0xDE; ++b) {
      if (b != 0xD7) pair(b, b + 32);  // not the multiplication sign
    }
    pair(0x8A, 0x9A);  // S with caron
    pair(0x8C, 0x9C);  // ligature OE
    pair(0x8E, 0x9E);  // Z with caron
    pair(0x9F, 0xFF);  // Y with diaeresis
  }
};

const TCaseTables& CaseTables() {
  // Built on first use, which also makes it usable while other static objects are being
  // initialised.
  static const TCaseTables tables;
  return tables;
}

void PutUint32(std::string& out, std::uint32_t value) {
  // Lowest byte first: 258 is written as 02 01 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

// The caller must make sure that four bytes exist at the position; ReadZlx and LooksLikeZlx test
// the header size first.
std::uint32_t GetUint32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

std::string_view WordPart(std::string_view entry) {
  // An entry without corrections has no separator; the minimum then turns the not-found value into
  // the full length.
  return entry.substr(0, std::min(entry.find(kCorrectionSeparator), entry.size()));
}

std::size_t SharedPrefix(std::string_view a, std::string_view b) {
  // The count has to fit into a prefix byte, so longer matches are cut off there.
  const std::size_t limit = std::min({a.size(), b.size(), std::size_t{kMaxPrefixByte}});
  std::size_t n = 0;
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

// The entry end and NUL have a meaning of their own in the coded data, so an entry containing
// either could not be read back.
bool IsValidEntry(std::string_view entry) {
  return !entry.empty() && static_cast<std::uint8_t>(entry[0]) >= 32 &&
         entry.find(kEntryEnd) == std::string_view::npos &&
         entry.find('\0') == std::string_view::npos;
}

// The front coding of one entry after `previous`: a prefix byte when bytes
// are shared or the suffix would begin like one, the suffix, and a final NUL
// when only the case of the first letter differs from the copied prefix.
void AppendCodedEntry(std::string_view previous, std::string_view entry, std::string& out) {
  std::size_t shared = SharedPrefix(previous, entry);
  bool toggled = false;
  // Tried only when the first bytes differ. After "Polish", the entry "polished" matches once the
  // P is flipped: 6 bytes are shared, and the output is the byte 6, "ed", a NUL and the entry end.
  if (shared == 0 && !previous.empty() && entry.size() > 1) {
    const std::string_view rest = entry.substr(1);
    std::string flipped(previous);
    flipped[0] = static_cast<char>(ToggleCase1252(static_cast<std::uint8_t>(flipped[0])));
    if (flipped[0] != previous[0] && flipped[0] == entry[0]) {
      const std::size_t more = SharedPrefix(std::string_view(flipped).substr(1), rest);
      if (more > 0) {
        shared = std::min<std::size_t>(1 + more, kMaxPrefixByte);
        toggled = true;
      }
    }
  }
  // With `toggled` and nothing left, the case marker alone is the suffix.
  const std::string_view suffix = entry.substr(shared);
  // A suffix that begins with a low byte gets a prefix byte even when nothing is shared. The
  // reader would otherwise take its first byte for a count.
  const bool needPrefix =
      shared > 0 || (!suffix.empty() && static_cast<std::uint8_t>(suffix[0]) <= kMaxPrefixByte);
  if (needPrefix) out.push_back(static_cast<char>(shared));
  out.append(suffix);
  if (toggled) out.push_back('\0');
  out.push_back(kEntryEnd);
}

}  // namespace

std::uint8_t LowerByte1252(std::uint8_t byte) { return CaseTables().lower[byte]; }
std::uint8_t UpperByte1252(std::uint8_t byte) { return CaseTables().upper[byte]; }

std::uint8_t ToggleCase1252(std::uint8_t byte) {
  const std::uint8_t lower = LowerByte1252(byte);
  // Bytes without a case partner come back unchanged, which callers use to detect them.
  return lower != byte ? lower : UpperByte1252(byte);
}

int CompareNoCase1252(std::string_view a, std::string_view b) {
  const auto& lower = CaseTables().lower;
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int x = lower[static_cast<std::uint8_t>(a[i])];
    const int y = lower[static_cast<std::uint8_t>(b[i])];
    if (x != y) return x - y;
  }
  // When one text is the beginning of the other, the shorter sorts first: "cat" before "cats".
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

void SortForLexicon(std::vector<std::string>& entries) {
  std::sort(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) {
    // Corrections are left out of the first comparison, so an entry's place depends on its word.
    // Ties fall back to the raw bytes, which puts identical entries side by side for the removal
    // of duplicates.
    const int byWord = CompareNoCase1252(WordPart(a), WordPart(b));
    if (byWord != 0) return byWord < 0;
    return a < b;
  });
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
}

std::optional<std::string> WriteZlx(std::vector<std::string> entries, bool extraData) {
  for (const std::string& entry : entries) {
    // One invalid entry refuses the whole list before anything is written.
    if (!IsValidEntry(entry)) return std::nullopt;
  }
  SortForLexicon(entries);
  std::string data;
  std::uint64_t textSize = 0;
  std::string_view previous;
  for (const std::string& entry : entries) {
    // The first entry is stored plain, without a prefix byte, and the reader expects that. Valid
    // entries are not empty, so this branch runs just once.
    if (previous.empty()) {
      data.append(entry);
      data.push_back(kEntryEnd);
    } else {
      AppendCodedEntry(previous, entry, data);
    }
    previous = entry;
    // Counts the NUL that each entry gets when expanded; the reader compares its finished text
    // with this total.
    textSize += entry.size() + 1;
  }
  std::string file;
  PutUint32(file, kZlxMagic);
  PutUint32(file, static_cast<std::uint32_t>(entries.size()));
  PutUint32(file, static_cast<std::uint32_t>(data.size()));
  PutUint32(file, static_cast<std::uint32_t>(textSize));
  PutUint32(file, 0);
  // The flag lands at offset 20, after five 32-bit numbers, where ReadZlx looks for it. Three
  // bytes of padding follow before the stream.
  file.push_back(extraData ? 1 : 0);
  file.append(3, '\0');
  file += Deflate(data);
  return file;
}

bool LooksLikeZlx(std::string_view fileBytes) {
  return fileBytes.size() >= kZlxHeaderSize && GetUint32(fileBytes, 0) == kZlxMagic;
}

namespace {

// Expands the front-coded data into `lexicon`, whose counts come from the
// header. Returns the first fault met.
TZlxError ExpandEntries(std::string_view data, TExpandedLexicon& lexicon, std::size_t textSize) {
  // Required for correctness, not just speed: `previous` is a view into this string, and a
  // reallocation would leave it dangling. The size check before each append keeps the text within
  // the reserved room.
  lexicon.text.reserve(textSize);
  lexicon.starts.reserve(std::size_t{lexicon.wordCount} + 1);
  std::string_view previous;
  std::size_t at = 0;
  while (at < data.size()) {
    if (lexicon.starts.size() >= lexicon.wordCount) return TZlxError::kCountMismatch;
    std::size_t shared = 0;
    // The first entry has nothing to share with, so its first byte is always text.
    if (!lexicon.starts.empty() && static_cast<std::uint8_t>(data[at]) <= kMaxPrefixByte) {
      shared = static_cast<std::uint8_t>(data[at++]);
      if (shared > previous.size()) return TZlxError::kBadEntry;
    }
    const std::size_t end = data.find(kEntryEnd, at);
    if (end == std::string_view::npos || end == at) return TZlxError::kBadEntry;
    std::string_view suffix = data.substr(at, end - at);
    at = end + 1;
    // A trailing NUL asks for the first letter's case to be flipped. It is no part of the word and
    // may be all there is of the suffix.
    const bool toggle = suffix.back() == '\0';
    if (toggle) suffix.remove_suffix(1);
    const std::size_t length = shared + suffix.size();
    if (length == 0) return TZlxError::kBadEntry;
    if (lexicon.text.size() + length + 1 > textSize) return TZlxError::kSizeMismatch;
    const std::size_t start = lexicon.text.size();
    lexicon.text.append(previous.substr(0, shared));
    lexicon.text.append(suffix);
    if (toggle) {
      // Flipped after both parts are joined, since the letter normally comes from the copied
      // prefix.
      auto& first = lexicon.text[start];
      first = static_cast<char>(ToggleCase1252(static_cast<std::uint8_t>(first)));
    }
    lexicon.text.push_back('\0');
    lexicon.starts.push_back(static_cast<std::uint32_t>(start));
    previous = std::string_view(lexicon.text).substr(start, length);
  }
  if (lexicon.starts.size() != lexicon.wordCount) return TZlxError::kCountMismatch;
  if (lexicon.text.size() != textSize) return TZlxError::kSizeMismatch;
  // One extra start marks the end of the text, so the span of the last entry can be computed like
  // the others.
  lexicon.starts.push_back(static_cast<std::uint32_t>(textSize));
  return TZlxError::kNone;
}

}  // namespace

TZlxReadResult ReadZlx(std::string_view fileBytes) {
  TZlxReadResult result;
  if (fileBytes.size() < kZlxHeaderSize) {
    result.error = TZlxError::kTooShort;
    return result;
  }
  if (GetUint32(fileBytes, 0) != kZlxMagic) {
    result.error = TZlxError::kBadMagic;
    return result;
  }
  TExpandedLexicon lexicon;
  lexicon.wordCount = GetUint32(fileBytes, 4);
  const std::uint32_t dataLength = GetUint32(fileBytes, 8);
  const std::uint32_t textSize = GetUint32(fileBytes, 12);
  lexicon.extraData = fileBytes[20] != 0;
  // Checked before inflating, because these header numbers decide how much memory is reserved.
  if (lexicon.wordCount > limits::kMaxLexiconWords || dataLength > limits::kMaxLexiconBytes ||
      textSize > limits::kMaxLexiconBytes) {
    result.error = TZlxError::kTooLarge;
    return result;
  }
  const std::optional<std::string> data =
      InflatePrefix(fileBytes.substr(kZlxHeaderSize), dataLength);
  if (!data) {
    result.error = TZlxError::kBadStream;
    return result;
  }
  result.error = ExpandEntries(*data, lexicon, textSize);
  if (result.error != TZlxError::kNone) return result;
  // Done after expansion, as the prefix counts refer to text that still has its tabs. "teh\tthe"
  // becomes two NUL-terminated strings; the replacement is byte for byte, so the starts stay
  // valid.
  if (lexicon.extraData) std::replace(lexicon.text.begin(), lexicon.text.end(), '\t', '\0');
  result.lexicon = std::move(lexicon);
  return result;
}

// ---- Built-in word lists ----

namespace {

// Front codes one column against the same column of the previous line.
void AppendCodedColumn(std::string_view previous, std::string_view column, std::string& out) {
  // At most 18 shared bytes, coded as 14 to 31. That keeps the codes clear of tab and newline,
  // which separate columns and lines, and below the space.
  constexpr std::size_t kMaxShared = 31 - 13;
  std::size_t shared = 0;
  const std::size_t limit = std::min({previous.size(), column.size(), kMaxShared});
  while (shared < limit && previous[shared] == column[shared]) ++shared;
  if (shared > 0) {
    // After "apple", the column "apply" shares 4 bytes and is written as the byte 17 followed by
    // "y".
    out.push_back(static_cast<char>(shared + 13));
    out.append(column.substr(shared));
  } else {
    out.append(column);
  }
}

std::pair<std::string_view, std::string_view> SplitColumns(std::string_view line) {
  const std::size_t tab = line.find('\t');
  if (tab == std::string_view::npos) return {line, {}};
  return {line.substr(0, tab), line.substr(tab + 1)};
}

std::string ExpandColumn(std::string_view previous, std::string_view column) {
  if (column.empty()) return {};
  const auto code = static_cast<std::uint8_t>(column[0]);
  if (code < 14 || code > 31) return std::string(column);
  // A count larger than the previous column is cut to its length rather than rejected.
  const std::size_t count = std::min<std::size_t>(code - 13, previous.size());
  std::string expanded(previous.substr(0, count));
  expanded.append(column.substr(1));
  return expanded;
}

}  // namespace

std::string WriteWordList(const std::vector<std::string>& lines) {
  std::string text;
  std::string_view previous;
  for (const std::string& line : lines) {
    // Compares addresses, not contents, so a later line equal to the first still gets its newline.
    if (&line != &lines.front()) text.push_back('\n');
    const auto [first, second] = SplitColumns(line);
    const auto [previousFirst, previousSecond] = SplitColumns(previous);
    AppendCodedColumn(previousFirst, first, text);
    // The tab is written even for an empty second column, so that a line ending in a tab is
    // restored as such.
    if (line.find('\t') != std::string::npos) {
      text.push_back('\t');
      AppendCodedColumn(previousSecond, second, text);
    }
    previous = line;
  }
  return Deflate(text);
}

std::optional<std::vector<std::string>> ReadWordList(std::string_view resource) {
  const std::optional<std::string> text = Inflate(resource, limits::kMaxWordListBytes);
  if (!text) return std::nullopt;
  std::vector<std::string> lines;
  std::string previous;
  std::size_t at = 0;
  // Running up to and including the size yields the empty line after a final newline; an empty
  // text gives no lines at all.
  while (!text->empty() && at <= text->size()) {
    const std::size_t end = std::min(text->find('\n', at), text->size());
    const auto [first, second] = SplitColumns(std::string_view(*text).substr(at, end - at));
    const auto [previousFirst, previousSecond] = SplitColumns(previous);
    std::string line = ExpandColumn(previousFirst, first);
    // The tab has to lie before this line's end; one found further on belongs to a later line.
    if (text->find('\t', at) < end) line += '\t' + ExpandColumn(previousSecond, second);
    lines.push_back(line);
    previous = std::move(line);
    at = end + 1;
  }
  return lines;
}

// ---- zlib ----

std::string Deflate(std::string_view bytes) {
  // An upper bound for the compressed size; compress2 replaces it with the real size, to which the
  // buffer is then cut.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  const int status = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                               reinterpret_cast<const Bytef*>(bytes.data()),
                               static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION);
  if (status != Z_OK) return {};
  out.resize(size);
  return out;
}

namespace {

// Inflates until the stream ends or `limit` bytes are out; `ended` tells
// which. Empty when the stream is damaged or ends without its end marker.
std::optional<std::string> InflateUpTo(std::string_view stream, std::size_t limit, bool& ended) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  std::string out;
  std::array<char, 64 * 1024> buffer{};
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(std::min<std::size_t>(stream.size(), UINT32_MAX));
  ended = false;
  bool failed = false;
  while (out.size() < limit) {
    z.next_out = reinterpret_cast<Bytef*>(buffer.data());
    // Never asks for more than is left up to the limit, so the output cannot exceed it.
    const auto room = static_cast<uInt>(std::min(buffer.size(), limit - out.size()));
    z.avail_out = room;
    const int status = inflate(&z, Z_NO_FLUSH);
    out.append(buffer.data(), room - z.avail_out);
    if (status == Z_STREAM_END) {
      ended = true;
      break;
    }
    // Input that runs out early ends up here too: zlib reports a buffer error once it can make no
    // progress, so a truncated stream does not loop forever.
    if (status != Z_OK) {
      failed = true;
      break;
    }
  }
  inflateEnd(&z);
  if (failed) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> Inflate(std::string_view stream, std::size_t maxBytes) {
  bool ended = false;
  // One byte beyond the maximum lets a stream of exactly that size run on to its end marker, while
  // a larger one shows itself by its length.
  std::optional<std::string> out = InflateUpTo(stream, maxBytes + 1, ended);
  if (!out || !ended || out->size() > maxBytes) return std::nullopt;
  return out;
}

std::optional<std::string> InflatePrefix(std::string_view stream, std::size_t count) {
  bool ended = false;
  std::optional<std::string> out = InflateUpTo(stream, count, ended);
  // Whether the stream ended does not matter here, only that it delivered the requested number of
  // bytes.
  if (!out || out->size() != count) return std::nullopt;
  return out;
}

}  // namespace qm::lexicon
