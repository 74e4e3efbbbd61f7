// Small stateless conversions between numbers and texts: grouped digits, hex,
// list letters, roman numerals, ordinals, numbers in words, Base64 and the
// settings file's line-break bars. Results are UTF-8 unless the name ends in W.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// What HexToInt returns for a text that is no hex number of at most 31 bits.
inline constexpr std::uint32_t kInvalidHex = 0x80000000;

// Digits grouped by threes with one space ("-1 234 567"), whatever the locale.
std::string FormatThousands(std::int32_t value);

// Multi-line settings values store each CR LF as "||".
std::string BarsToCRLF(std::string_view text);
std::u16string BarsToCRLFW(std::u16string_view text);
std::string CRLFToBars(std::string_view text);
std::u16string CRLFToBarsW(std::u16string_view text);
// The entries of a settings list stored with "||" between them.
std::vector<std::u16string> SplitBarList(std::u16string_view text);

// The value of one hex digit (either case); -1 for any other character.
int HexDigitValue(char c);

// Reads up to 8 hex digits from the right and stops at the first non-digit,
// so "G1" is 1. Empty, longer texts and values with bit 31 set give kInvalidHex.
std::uint32_t HexToInt(std::string_view text);

// Two lower-case hex digits per byte, most significant first.
std::string BytesToHexText(const std::uint8_t* bytes, std::size_t count);

// 1 "A", 26 "Z", 27 "AA", 53 "AAA"; empty for n <= 0; decimal digits above
// limits::kMaxLetterNumber.
std::string IntToLetters(std::int32_t value);

// Upper-case roman numeral; empty for n <= 0; decimal digits above
// limits::kMaxRomanNumeral.
std::string IntToRoman(std::int32_t value);

// Reads upper-case roman letters leniently ("IIII" is 4). Any other character,
// or a value beyond the 32-bit range, gives defaultValue. Empty text is 0.
std::int32_t RomanToInt(std::string_view text, std::int32_t defaultValue);

// The decimal number with the ordinal suffix of the primary language
// ("21st", "22:a", "3.", "5º"); English for languages without a rule.
std::string OrdinalText(std::int32_t value, std::uint16_t primaryLanguage);

// The number in words with its first letter upper case, in German (7),
// English (9), Spanish (10) or French (12); other languages use English.
// Values outside a language's range (German and Spanish 0..99999, French
// 0..999999, English 0..2147483647) are written as decimal digits.
std::string NumberInWords(std::int32_t value, std::uint16_t primaryLanguage);

// The ordinal in words, first letter upper case ("Twenty-first", "Erste",
// "Cinquième"); Spanish gives the cardinal words. Values outside the words'
// range fall back to OrdinalText.
std::string OrdinalInWords(std::int32_t value, std::uint16_t primaryLanguage);

// Standard Base64 (RFC 4648 alphabet). Returns the decoded bytes, or an empty
// text when the length is no multiple of 4 or a character is out of place.
std::string DecodeBase64(std::string_view text);

// Replaces every "," and "." by the user's locale's decimal separator.
std::string LocalizeDecimalSeparator(std::string_view text);

}  // namespace qm
