// Small shared conversions: twips and the user's measurement unit with its
// name, the nearest of the sixteen basic colours, the offered underline
// kinds, standard names of translated built-in styles, French spacing before
// punctuation, dotted version numbers and ISO 8601 date-time text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

// Measurement units: 0 centimetres, 1 inches, 2 points, 3 picas, 4 (and any
// other value) millimetres. Values in a unit are hundredths.
enum TMeasureUnit : int { kUnitCm = 0, kUnitInch = 1, kUnitPoint = 2, kUnitPica = 3, kUnitMm = 4 };

// a × b ÷ c with a 64-bit product, rounded to the nearest integer (halves
// away from zero); 0 for c = 0.
std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c);

std::int32_t TwipsToUserUnits(std::int32_t twips, int unit);
std::int32_t UserUnitsToTwips(std::int32_t hundredths, int unit);
// The unit's name as the interface writes it after a value (" cm").
std::string UnitName(int unit);
// The length in the unit followed by its name: centimetres, inches and picas
// with up to two decimals in the locale's form, points and millimetres whole.
std::string FormatMeasure(std::int32_t twips, int unit, std::string_view decimalSeparator = ".");
// The same in the measurement unit of the user's options and locale.
std::string FormatMeasure(std::int32_t twips);
// A border width in points: whole points and a quarter fraction ("1 1/2")
// for multiples of 5 twips, else the general number form; empty for 0.
std::string BorderWidthText(std::int32_t twips, std::string_view decimalSeparator = ".");

inline constexpr std::uint32_t kAutomaticColorValue = 0xFF000000u;

// The 1-based index of the nearest basic colour (sum of channel
// differences, the first of equals), skipping `excluded` unless it is the
// colour asked for; 0 for the automatic colour.
int NearestBasicColor(std::uint32_t color, std::uint32_t excluded = 0x80000000u);
bool IsNonBasicColor(std::uint32_t color);
// The place of an underline kind in the list offered; -1 when not offered.
int UnderlineStyleIndex(int kind);
// The standard name of a French built-in style name (letter case ignored);
// empty when it is none.
std::u16string CanonicalStyleName(std::u16string_view name);
// A blank before "!", ":" or "?" becomes a no-break space (UTF-8).
std::string InsertFrenchSpaces(std::string_view text);
// "1.2.3.4" as 10203004: parts weighted 10 000 000, 100 000, 1 000, then 1.
std::int32_t ParseVersionNumber(std::string_view text);

// An ISO 8601 date-time ("2024-05-06T07:08:09Z", fractions dropped) as a
// date-time value (days since 30 December 1899). False for text that is no
// valid date and time of day.
bool ParseISODateTime(std::u16string_view text, double& dateTime);
// "2024-05-06T07:08:09Z", the value written as it is.
std::string FormatISODateTime(double dateTime);

}  // namespace qm
