// The byte formats of compressed lexicons (".zlx") and of the built-in
// front-coded word lists, both ways. Needs only zlib, so the build-time
// lexicon writer can use it before the rest of the program exists.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::lexicon {

inline constexpr std::uint32_t kZlxMagic = 0xBFE54C02;
inline constexpr std::size_t kZlxHeaderSize = 24;
// Ends every entry of the front-coded data.
inline constexpr char kEntryEnd = 0x7F;
// A first byte up to this is a count of bytes shared with the previous entry.
inline constexpr std::uint8_t kMaxPrefixByte = 63;
// Separates a stored misspelling from its corrections in a source line.
inline constexpr char kCorrectionSeparator = '\t';

// Case of single bytes by the Windows-1252 rules, which every compressed
// lexicon uses whatever its code page.
std::uint8_t LowerByte1252(std::uint8_t byte);
std::uint8_t UpperByte1252(std::uint8_t byte);
// The other case of a byte, the byte itself when it has none.
std::uint8_t ToggleCase1252(std::uint8_t byte);
// <0, 0, >0 comparing the bytes after lowering each.
int CompareNoCase1252(std::string_view a, std::string_view b);

// The order a compressed lexicon needs: words (the part before a TAB)
// compared without case, then exactly; a stable, total order.
void SortForLexicon(std::vector<std::string>& entries);

// Writes a compressed lexicon of 8-bit entries. With `extraData`, an entry
// may be "word TAB correction TAB ...", a known misspelling. Entries must be
// non-empty, begin with a byte of 32 or more and hold no 0x7F; they are
// sorted here. Empty when an entry breaks these rules.
std::optional<std::string> WriteZlx(std::vector<std::string> entries, bool extraData);

// What a compressed lexicon holds once expanded: every entry NUL-terminated
// in one block, with the start of each (and the end of the block) indexed.
// With extra data, TABs have become NULs, so an entry's slot holds the word
// followed by its corrections.
struct TExpandedLexicon {
  std::uint32_t wordCount = 0;
  bool extraData = false;
  std::string text;                   // textSize bytes
  std::vector<std::uint32_t> starts;  // wordCount + 1 offsets into text
};

enum class TZlxError {
  kNone,
  kTooShort,       // shorter than the header
  kBadMagic,       // not a compressed lexicon
  kTooLarge,       // a count or size beyond the caps on lexicons
  kBadStream,      // the zlib stream is damaged or ends early
  kBadEntry,       // an empty entry, a prefix longer than the previous entry
  kCountMismatch,  // more or fewer entries than the header says
  kSizeMismatch,   // the entries need more or fewer bytes than the header says
};

struct TZlxReadResult {
  std::optional<TExpandedLexicon> lexicon;
  TZlxError error = TZlxError::kNone;
};

// Reads a whole compressed lexicon file. The header's sizes are checked
// against caps before anything is allocated; an entry may never copy more
// bytes than the previous one holds, and the data must yield exactly the
// header's count and text size. On success every index offset lies inside
// the text and every entry is NUL-terminated.
TZlxReadResult ReadZlx(std::string_view fileBytes);
// A file that begins with the magic (24 bytes at least).
bool LooksLikeZlx(std::string_view fileBytes);

// ---- Built-in word lists ----

// The resource form: a zlib stream of LF-separated lines in which a line
// (or its part after a TAB) beginning with a byte of 14..31 takes that many
// less 13 characters from the same column of the previous line. `lines`
// must be sorted the way the reader is to find them.
std::string WriteWordList(const std::vector<std::string>& lines);
// The lines expanded; empty when the stream is damaged.
std::optional<std::vector<std::string>> ReadWordList(std::string_view resource);

// zlib both ways (the zlib header included). Inflate takes the whole stream
// and fails beyond `maxBytes`; InflatePrefix takes exactly the first `count`
// bytes and fails when the stream holds fewer.
std::string Deflate(std::string_view bytes);
std::optional<std::string> Inflate(std::string_view stream, std::size_t maxBytes);
std::optional<std::string> InflatePrefix(std::string_view stream, std::size_t count);

}  // namespace qm::lexicon
