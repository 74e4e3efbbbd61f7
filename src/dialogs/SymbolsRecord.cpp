/*
 * Converts symbol data to and from text. A typed code is trimmed and read as hexadecimal or
 * decimal; favourites pass between stored lines and an ordered list, their codes read by the same
 * decimal reader; exported symbols get their file names here. Favourites and special characters
 * are both addressed by position, so their order matters to callers.
 */
#include "dialogs/SymbolsRecord.h"

#include <algorithm>
#include <cstdio>

#include "core/text/NumberText.h"
#include "core/text/Unicode.h"

namespace qm {

namespace {

std::u16string_view TrimSymbolText(std::u16string_view text) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::int64_t ReadSymbolCode(std::u16string_view text, bool hex) {
  text = TrimSymbolText(text);
  if (hex) {
    const std::uint32_t value = HexToInt(Utf16ToUtf8(text));
    return value == kInvalidHex ? -1 : static_cast<std::int64_t>(value);
  }
  // At most ten digits keep the value below 10,000,000,000, far inside 64 bits, so the loop cannot
  // overflow; the range of symbol codes is left to ValidSymbolCode.
  if (text.empty() || text.size() > 10) return -1;
  std::int64_t value = 0;
  for (const char16_t c : text) {
    if (c < u'0' || c > u'9') return -1;
    value = value * 10 + (c - u'0');
  }
  return value;
}

std::string FormatSymbolCode(std::uint32_t code, bool hex) {
  char text[16];
  std::snprintf(text, sizeof text, hex ? "%.4x" : "%u", code);
  return text;
}

TFavouriteSymbols TFavouriteSymbols::FromLines(const std::vector<std::string>& lines) {
  TFavouriteSymbols favourites;
  for (const std::string& line : lines) {
    const std::size_t tab = line.find('\t');
    // A tab in first place means an empty font; a line that ends in its tab gives empty digits,
    // which read as -1 and fail the check below.
    if (tab == std::string::npos || tab == 0) continue;
    const std::u16string digits = Utf8ToUtf16(std::string_view(line).substr(tab + 1));
    const std::int64_t code = ReadSymbolCode(digits, false);
    if (!ValidSymbolCode(code)) continue;
    favourites.items_.push_back({Utf8ToUtf16(line.substr(0, tab)), static_cast<char16_t>(code)});
  }
  return favourites;
}

std::vector<std::string> TFavouriteSymbols::ToLines() const {
  std::vector<std::string> lines;
  for (const TFavouriteSymbol& symbol : items_)
    lines.push_back(Utf16ToUtf8(symbol.font) + "\t" +
                    std::to_string(static_cast<int>(symbol.code)));
  return lines;
}

int TFavouriteSymbols::IndexOf(const TFavouriteSymbol& symbol) const {
  const auto it = std::find(items_.begin(), items_.end(), symbol);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

int TFavouriteSymbols::Add(const TFavouriteSymbol& symbol) {
  const int index = IndexOf(symbol);
  if (index >= 0) return index;
  items_.push_back(symbol);
  return static_cast<int>(items_.size()) - 1;
}

int TFavouriteSymbols::Remove(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return -1;
  items_.erase(items_.begin() + index);
  // With three favourites, removing index 2 gives min(2, 1) = 1; removing the only one gives
  // min(0, -1) = -1.
  return std::min(index, static_cast<int>(items_.size()) - 1);
}

// The row number in the window's list indexes this table directly, for painting, inserting and
// exporting, so the list must be filled in the same order.
const std::array<TSpecialCharacter, 22> kSpecialCharacters = {{
    {u'\u2014', 3011, "Long Dash"},
    {u'\u2013', 3012, "Short Dash"},
    {u'-', 3008, "Nonbreaking Hyphen"},
    {u'-', 3009, "Optional Hyphen"},
    {u' ', 3007, "Nonbreaking Space"},
    {u' ', 3025, "Em Space"},
    {u' ', 3026, "En Space"},
    {u' ', 3027, "1/4 Em Space"},
    {u'\u00a9', 3004, "Copyright"},
    {u'\u00ae', 3005, "Registered"},
    {u'\u2122', 3006, "Trademark"},
    {u'\u00a7', 3023, "Section"},
    {u'\u00b6', 3024, "Paragraph"},
    {u'\u2026', 3010, "Dots"},
    {u'\u2018', 3014, "Left Quote"},
    {u'\u2019', 3015, "Right Quote"},
    {u'\u201c', 3016, "Left Double Quote"},
    {u'\u201d', 3017, "Right Double Quote"},
    {u'\u00ab', 3018, "Left French Quote"},
    {u'\u00bb', 3019, "Right French Quote"},
    {u'\u201e', 3020, "Left German Quote"},
    {u'\u201c', 3021, "Right German Quote"},
}};

std::u16string SymbolClipName(std::u16string_view font, std::uint32_t code) {
  char number[16];
  // Code 169 of Arial gives "Arial (#00169).rtf".
  std::snprintf(number, sizeof number, " (#%.5u).rtf", code);
  return std::u16string(font) + Utf8ToUtf16(number);
}

std::u16string SpecialCharacterClipName(std::string_view name) {
  std::string file(name);
  // "1/4 Em Space" becomes "1_4 Em Space.rtf"; a slash would be taken for a folder separator in
  // the path.
  std::replace(file.begin(), file.end(), '/', '_');
  return Utf8ToUtf16(file + ".rtf");
}

}  // namespace qm
