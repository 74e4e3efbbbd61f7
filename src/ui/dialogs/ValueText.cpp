// Writing and reading the texts of value boxes.
#include "ui/dialogs/ValueText.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

#include "core/text/NumberText.h"
#include "core/text/Unicode.h"
#include "document/NumberFormats.h"
#include "platform/base/Locale.h"

namespace qm {
namespace {

// Turns an integer into the text of a value box and back, with the numbering style choosing the
// route in both directions. Writing goes through FormatNumber for roman, letter and symbol styles
// and through DecimalValueText for plain decimals. Reading a decimal strips the unit, offers the
// rest to the format's parseValue, then scales it with DecimalTextToScaled and ends in
// ReadInteger, which does the 32-bit check. A text that cannot be read comes back as nullopt, and
// nothing is kept between calls.
constexpr std::int32_t kStyleUpperRoman = 1, kStyleLowerRoman = 2, kStyleUpperLetter = 3,
                       kStyleLowerLetter = 4, kStyleSymbols = 9, kStyleLeadingZero = 22;

// The symbols of the symbol sequence, in order: asterisk, dagger, double
// dagger, section sign.
constexpr std::array<char16_t, 4> kSequenceSymbols = {u'*', u'\u2020', u'\u2021', u'\u00A7'};

std::string LocaleSeparator() { return platform::DecimalSeparator(platform::kLocaleUserDefault); }

// The cast to unsigned char keeps the bytes of non-ASCII UTF-8 characters, negative where char is
// signed, from counting as blanks.
std::string Trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return std::string(text);
}

std::string DecimalValueText(std::int32_t value, const TValueFormat& format) {
  // Widened first, since the negative of the smallest 32-bit value does not fit in 32 bits.
  const std::int64_t wide = value;
  std::string digits = std::to_string(wide < 0 ? -wide : wide);
  const std::int32_t sep = std::clamp(format.sepDigits, 0, 9);
  // Zeros go in front until a digit is left before the separator: with two digits and a point as
  // separator, 5 becomes 005, then 0.05.
  if (sep > 0) {
    while (digits.size() <= static_cast<std::size_t>(sep)) digits.insert(0, "0");
    const std::string separator = LocaleSeparator();
    digits.insert(digits.size() - static_cast<std::size_t>(sep), separator);
    while (digits.back() == '0') digits.pop_back();
    // The zeros stop at the separator, so 0 goes from 0.00 to 0. and ends here as 0.
    if (digits.ends_with(separator)) digits.resize(digits.size() - separator.size());
  }
  if (value < 0) digits.insert(0, "-");
  return digits + format.tail;
}

// A whole text of digits with an optional sign and leading blanks, in 32 bits.
std::optional<std::int32_t> ReadInteger(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t magnitude = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    // Checked at each digit, so the 64-bit sum cannot overflow however long the text is. One more
    // than the largest value passes here for the sake of -2147483648; without the minus sign it is
    // turned down below.
    if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// One character repeated: its value in its alphabet plus one round of the
// alphabet for each repetition.
std::optional<std::int32_t> ReadRepeated(std::u16string_view text, std::int32_t position,
                                         std::int32_t alphabet) {
  if (position < 1) return std::nullopt;
  for (const char16_t c : text) {
    if (c != text.front()) return std::nullopt;
  }
  // BB is 2 + 1 × 26 = 28. The text must not be empty, which both callers check before they come
  // here.
  const std::int64_t value = position + (static_cast<std::int64_t>(text.size()) - 1) * alphabet;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> ReadSymbols(std::u16string_view text) {
  if (text.empty()) return std::nullopt;
  const auto* found = std::find(kSequenceSymbols.begin(), kSequenceSymbols.end(), text.front());
  if (found == kSequenceSymbols.end()) return std::nullopt;
  return ReadRepeated(text, static_cast<std::int32_t>(found - kSequenceSymbols.begin()) + 1, 4);
}

std::optional<std::int32_t> ReadLetters(std::u16string_view text) {
  if (text.empty()) return std::nullopt;
  char16_t letter = text.front();
  // Only the first character is raised to upper case; the others are compared with it as written,
  // so aa is 27 and aA is no number.
  if (letter >= u'a' && letter <= u'z') letter = static_cast<char16_t>(letter - u'a' + u'A');
  if (letter < u'A' || letter > u'Z') return std::nullopt;
  for (const char16_t c : text) {
    if (c != text.front()) return std::nullopt;
  }
  return ReadRepeated(text, letter - u'A' + 1, 26);
}

std::optional<std::int32_t> ReadRoman(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  const std::int32_t value = RomanToInt(upper, 0);
  if (value == 0) return std::nullopt;
  return value;
}

std::optional<std::int32_t> ReadDecimal(std::string_view text, const TValueFormat& format) {
  std::string body(text);
  const std::string tail = Trimmed(format.tail);
  if (!tail.empty()) {
    // With the tail " cm" the text "1.5 cm" loses "cm" here and the blank in the next loop, which
    // leaves "1.5".
    if (const std::size_t at = body.find(tail); at != std::string::npos)
      body.erase(at, tail.size());
  }
  while (!body.empty() && body.back() == ' ') body.pop_back();
  if (format.parseValue) {
    // A nullopt from parseValue is no failure: the text is then read as a number.
    if (const auto value = format.parseValue(body)) return value;
  }
  const std::string scaled = DecimalTextToScaled(body, std::clamp(format.sepDigits, 0, 9));
  if (scaled.empty()) return std::nullopt;
  return ReadInteger(scaled);
}

}  // namespace

std::string FormatValueText(std::int32_t value, const TValueFormat& format) {
  switch (format.numberingStyle) {
    case kStyleUpperRoman:
    case kStyleLowerRoman:
    case kStyleUpperLetter:
    case kStyleLowerLetter:
    case kStyleSymbols:
      return Utf16ToUtf8(FormatNumber(value, format.numberingStyle));
    case kStyleLeadingZero:
      // 7 is written as 07, while 12 and -7 stay as they are.
      return (value >= 0 && value < 10 ? "0" : "") + std::to_string(value);
    default:
      return DecimalValueText(value, format);
  }
}

std::optional<std::int32_t> ReadValueText(std::string_view text, const TValueFormat& format) {
  switch (format.numberingStyle) {
    case kStyleSymbols:
      return ReadSymbols(Utf8ToUtf16(text));
    case kStyleUpperRoman:
    case kStyleLowerRoman:
      return ReadRoman(text);
    case kStyleUpperLetter:
    case kStyleLowerLetter:
      return ReadLetters(Utf8ToUtf16(text));
    default:
      return ReadDecimal(text, format);
  }
}

std::string DecimalTextToScaled(std::string_view text, std::int32_t digits) {
  if (std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return {};
  }
  std::string result(text);
  if (digits <= 0) return result;
  std::string separator = LocaleSeparator();
  std::size_t at = result.find(separator);
  for (const char* other : {",", "."}) {
    if (at != std::string::npos) break;
    separator = other;
    at = result.find(separator);
  }
  if (at == std::string::npos) return result + std::string(static_cast<std::size_t>(digits), '0');
  // A missing whole part gets its 0, and the position moves on with the separator: with two digits
  // "-.5" becomes "-0.5" and leaves as "-050".
  if (at == 0 || (at == 1 && result.front() == '-')) result.insert(at++, "0");
  std::string fraction = result.substr(at + separator.size());
  // resize both pads and cuts: with two digits "5" becomes "50" and "239" becomes "23".
  fraction.resize(static_cast<std::size_t>(digits), '0');
  return result.substr(0, at) + fraction;
}

}  // namespace qm
