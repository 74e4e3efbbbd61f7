// What the Symbols & Characters window keeps and reads without its
// controls: typed codes in either notation, the favourite symbols, the rows
// of special characters and the names of exported symbol clips.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// The codes a symbol may have.
inline constexpr std::int64_t kFirstSymbolCode = 32;
inline constexpr std::int64_t kLastSymbolCode = 65535;
inline bool ValidSymbolCode(std::int64_t code) {
  return code >= kFirstSymbolCode && code <= kLastSymbolCode;
}

// A typed code: up to eight hexadecimal digits read from the right, up to
// the first other character, or a decimal number. -1 when nothing reads as
// a number; a number outside the symbol codes is returned as it is.
std::int64_t ReadSymbolCode(std::u16string_view text, bool hex);
// Four hexadecimal digits, or decimal.
std::string FormatSymbolCode(std::uint32_t code, bool hex);

// The "FlagsDOff" bit that shows codes in hexadecimal.
inline constexpr std::uint32_t kHexSymbolCodesFlag = 1u << 21;

struct TFavouriteSymbol {
  std::u16string font;
  char16_t code = 0;
  bool operator==(const TFavouriteSymbol&) const = default;
};

// The favourites in the order they were added, stored one a line as the
// font, a tab and the decimal code.
class TFavouriteSymbols {
 public:
  // Lines without a font or with a code outside the symbol codes are left out.
  static TFavouriteSymbols FromLines(const std::vector<std::string>& lines);
  std::vector<std::string> ToLines() const;

  const std::vector<TFavouriteSymbol>& Items() const { return items_; }
  bool Empty() const { return items_.empty(); }
  // -1 when the pair is not a favourite.
  int IndexOf(const TFavouriteSymbol& symbol) const;
  // Appends the pair unless it is there; its index.
  int Add(const TFavouriteSymbol& symbol);
  // Removes the favourite; the index to select afterwards: the same place,
  // the one before when the last went, -1 when none is left.
  int Remove(int index);

 private:
  std::vector<TFavouriteSymbol> items_;
};

// A row of the special characters: the character shown, the command that
// types it and its name.
struct TSpecialCharacter {
  char16_t shown;
  std::int32_t command;
  std::string_view name;
};
extern const std::array<TSpecialCharacter, 22> kSpecialCharacters;

// The clip a symbol is exported to: "font (#code).rtf", the code in five
// decimal digits; a special character's clip is its name with every "/"
// made "_".
std::u16string SymbolClipName(std::u16string_view font, std::uint32_t code);
std::u16string SpecialCharacterClipName(std::string_view name);

}  // namespace qm
