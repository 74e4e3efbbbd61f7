// Number formats shared by fields, notes, page numbers and lists, the reading
// of a list number the user types, and the snapping of ruler positions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// ---- Numbering style codes (list levels, note options, page numbers) ----------

inline constexpr std::int32_t kNumberingDecimal = 0;
inline constexpr std::int32_t kNumberingUpperRoman = 1;
inline constexpr std::int32_t kNumberingLowerRoman = 2;
inline constexpr std::int32_t kNumberingUpperLetter = 3;
inline constexpr std::int32_t kNumberingLowerLetter = 4;
inline constexpr std::int32_t kNumberingOrdinal = 5;
inline constexpr std::int32_t kNumberingCardinalText = 6;
inline constexpr std::int32_t kNumberingOrdinalText = 7;
inline constexpr std::int32_t kNumberingSymbols = 9;
inline constexpr std::int32_t kNumberingLeadingZero = 22;
inline constexpr std::int32_t kNumberingFirstBullet = 23;
inline constexpr std::int32_t kNumberingNone = 255;

// 23 and above except 255: the level shows a bullet, not a number.
bool IsBulletStyle(std::int32_t style);
bool IsNumberStyle(std::int32_t style);

// ---- Number kinds (field results and page number formats) --------------------

inline constexpr std::uint8_t kNumberKindDecimal = 0;
inline constexpr std::uint8_t kNumberKindLowerLetter = 1;
inline constexpr std::uint8_t kNumberKindUpperLetter = 2;
inline constexpr std::uint8_t kNumberKindLowerRoman = 3;
inline constexpr std::uint8_t kNumberKindUpperRoman = 4;
inline constexpr int kNumberKindCount = 5;

// Letters and roman numerals are empty below 1; kinds above 4 are upper roman.
std::u16string FormatNumberAs(std::int32_t number, std::uint8_t kind);

// Styles 0 to 3 and the symbol sequence (9) have a form of their own; every
// other style is written in lower-case letters.
std::u16string FormatNumber(std::int32_t number, std::int32_t style);

// A whole text of decimal digits with an optional sign that fits 32 bits;
// the lowest 32-bit value counts as unreadable.
std::optional<std::int32_t> ReadDecimalInt32(std::u16string_view text);

// ---- List numbers -------------------------------------------------------------

// One byte per level placeholder (U+0000 to U+0008, in level order) that the
// number text holds: the 1-based position of its first occurrence. A
// placeholder beyond position 255 cannot be given in a byte and is left out.
std::string ListLevelNumberPositions(std::u16string_view numberText);

// Reads a list number typed at the start of a paragraph ("10.", "05)",
// "(iv)"). Each reading appends a numbering style and its start value to the
// two lists, which stay in pairs; "ii." reads both as lower roman 2 and as
// lower letters 35. When there is a reading and levelText is given, it gets
// the text with the number replaced by the level 1 placeholder U+0000.
bool ParseTypedListNumber(std::u16string_view text, std::u16string* levelText,
                          std::vector<std::int32_t>& styles, std::vector<std::int32_t>& values);

// ---- Ruler grid ---------------------------------------------------------------

inline constexpr std::int32_t kNoSnapValue = static_cast<std::int32_t>(0x80000000u);

// What snapping needs of the user's measurement unit and the keyboard.
class TSnapEnvironment {
 public:
  virtual ~TSnapEnvironment() = default;
  // 0 centimetres, 1 inches, 2 points, 3 picas, 4 millimetres.
  virtual int MeasurementUnit() const = 0;
  virtual std::int32_t UserUnitsToTwips(std::int32_t hundredths) const = 0;
  virtual std::int32_t TwipsToUserUnits(std::int32_t twips) const = 0;
  virtual bool IsAltKeyDown() const = 0;
};

// The grid step in twips (half a subdivision of the unit's ruler division);
// 0 for an unknown unit.
float RulerGridStep(const TSnapEnvironment& environment);

// Snaps a ruler position (twips) to the grid of the measurement unit, unless
// the home value or one of the further values (kNoSnapValue for none) lies
// within 96 twips or nearer than the grid point: then the nearest of them,
// the later in the list when equally near, the home value first. With
// honourAlt, a held Alt key leaves the value as it is.
std::int32_t SnapToGrid(std::int32_t value, std::int32_t home,
                        std::span<const std::int32_t> furtherValues, bool honourAlt,
                        const TSnapEnvironment& environment);

}  // namespace qm
