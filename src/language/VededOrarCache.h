// The word-completion cache beside a spellchecker's settings file: a 20-byte
// little-endian header (magic, then for the words and for the phrases the
// byte length of the text with its closing NUL and the number of entries
// times 4), then one zlib stream of the word text, the word counts, the
// phrase text and the phrase counts. Texts are the entries joined by CR LF.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "language/VededOrarWords.h"

namespace qm {

class TSpellchecker;

// Texts in UTF-8; the older magic has texts in the spellchecker's code page.
inline constexpr std::uint32_t kVededOrarMagic = 0xBFE54B05;
inline constexpr std::uint32_t kVededOrarCodePageMagic = 0xBFE54B04;
inline constexpr std::size_t kVededOrarHeaderBytes = 20;

struct TVededOrarCacheContents {
  std::vector<TVededOrarEntry> words;
  std::vector<TVededOrarEntry> phrases;
};

// Reads a whole cache file. Nothing when it is not one or does not hold
// what its header says: a length beyond the limits, counts that are not
// four bytes for each line, a stream shorter than the header's lengths, a
// text without its closing NUL. `fromCodePage` decodes the older magic's texts.
std::optional<TVededOrarCacheContents> DecodeVededOrarCache(
    std::string_view bytes, const std::function<std::u16string(std::string_view)>& fromCodePage);
// The cache file of the lists, with the UTF-8 magic.
std::string EncodeVededOrarCache(const TVededOrarWords& words, const TVededOrarWords& phrases);

// The cache path of a spellchecker's settings file.
std::u16string VededOrarCachePath(std::u16string_view settingsPath);
// Fills the spellchecker's counts from its cache file's bytes; a cache that
// cannot be read leaves them empty. Runs on the loader thread: it touches
// nothing but the two lists.
void LoadVededOrarCache(TSpellchecker& spellchecker, std::string bytes);
// Writes the counts beside the settings file, or deletes the cache when a
// list is empty. The new file replaces the old one only once it is written
// whole, so a failed save keeps the counts of the last one. False when the
// file could not be written or deleted.
bool SaveVededOrarCache(TSpellchecker& spellchecker);

}  // namespace qm
