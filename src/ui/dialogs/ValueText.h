// The text of a value box and back: an integer shown as a fixed-point
// number with its decimal digits and unit, or as roman numerals, letters or
// the symbol sequence. No widgets here, so the rules are tested as a table.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

// How a value box writes and reads its value.
struct TValueFormat {
  std::int32_t sepDigits = 2;  // the value is the shown number × 10^sepDigits
  std::string tail;            // the unit after the number, as shown (" cm")
  // 0 decimal; 1, 2 upper and lower roman; 3, 4 upper and lower letters;
  // 9 the symbol sequence; 22 decimal with a leading zero; others decimal.
  std::int32_t numberingStyle = 0;
  // A dialog's own reading of texts ("Auto" as 0), tried before the number.
  std::function<std::optional<std::int32_t>(std::string_view text)> parseValue;
};

// The text of the value. Decimal: the digits with the locale's decimal
// separator before the last sepDigits ones, trailing zeros and a trailing
// separator dropped, then the tail (150 → "1.5" with two digits).
std::string FormatValueText(std::int32_t value, const TValueFormat& format);

// The value a text stands for; none when it is no number of the style. The
// tail (trimmed) is removed where it first occurs; decimals beyond
// sepDigits are cut, not rounded.
std::optional<std::int32_t> ReadValueText(std::string_view text, const TValueFormat& format);

// A decimal text as an integer text scaled by 10^digits: "2.5" with two
// digits is "250", "1,234" "123", ".5" "050"; empty when the text holds no
// digit. The separator is the locale's when the text holds it, else ",",
// else ".".
std::string DecimalTextToScaled(std::string_view text, std::int32_t digits);

}  // namespace qm
