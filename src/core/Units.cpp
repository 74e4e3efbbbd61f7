// Conversions between twips and the user's unit, colours, style names,
// French spacing, version numbers and ISO 8601 text.
#include "core/Units.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "core/settings/ConfigMan.h"
#include "core/Files.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "platform/base/Locale.h"
#include "resources/UiTexts.h"

namespace qm {
namespace {

// Two whole-number fractions, each the inverse of the other, between twips and hundredths of a
// unit. For inches, 1440 × 5 / 72 = 100, which is 1.00 inch.
struct TUnitRule {
  std::int32_t toUnitsMul, toUnitsDiv;  // twips → hundredths
  std::int32_t toTwipsMul, toTwipsDiv;  // hundredths → twips
  TUiText name;
};

// The unit number is the row index, so the order of the rows must follow the unit constants.
constexpr std::array<TUnitRule, 5> kUnitRules = {{
    {127, 720, 720, 127, kTxtUnitCm},
    {5, 72, 72, 5, kTxtUnitInch},
    {5, 1, 1, 5, kTxtUnitPt},
    {5, 12, 12, 5, kTxtUnitPi},
    {127, 72, 72, 127, kTxtUnitMm},
}};

// A negative unit, or one from kUnitMm upwards, gets the kUnitMm row, so a bad stored setting
// cannot index outside the table.
const TUnitRule& RuleOf(int unit) {
  return kUnitRules[unit >= 0 && unit < kUnitMm ? static_cast<std::size_t>(unit)
                                                : std::size_t{kUnitMm}];
}

// Hundredths in the shortest form with up to two decimals ("2.54", "1", "2.5").
std::string HundredthsText(std::int32_t hundredths, std::string_view separator) {
  // Widened first, because the lowest 32-bit value has no positive counterpart in 32 bits.
  const std::int64_t magnitude = std::llabs(std::int64_t{hundredths});
  // The sign is written apart from the number: -50 / 100 is 0 and would lose it, while this gives
  // "-0.5".
  std::string text = (hundredths < 0 ? "-" : "") + std::to_string(magnitude / 100);
  const int fraction = static_cast<int>(magnitude % 100);
  if (fraction != 0) {
    char digits[3];
    // Two digits keep the leading zero, so 5 becomes "05" and stays 0.05. One final zero at most
    // needs dropping, since a fraction of 0 never gets here.
    std::snprintf(digits, sizeof digits, "%02d", fraction);
    std::string decimals(digits);
    if (decimals.back() == '0') decimals.pop_back();
    text += std::string(separator) + decimals;
  }
  return text;
}

struct TRgb {
  int r, g, b;
};
// The order matters: NearestBasicColor returns a position in this table, counted from 1.
constexpr std::array<TRgb, 16> kBasicColors = {{{0, 0, 0},
                                                {0, 0, 255},
                                                {0, 255, 255},
                                                {0, 255, 0},
                                                {255, 0, 255},
                                                {255, 0, 0},
                                                {255, 255, 0},
                                                {255, 255, 255},
                                                {0, 0, 128},
                                                {0, 128, 128},
                                                {0, 128, 0},
                                                {128, 0, 128},
                                                {128, 0, 0},
                                                {128, 128, 0},
                                                {128, 128, 128},
                                                {192, 192, 192}}};

// Colours are 0x00BBGGRR.
std::uint32_t ColorOf(const TRgb& rgb) {
  // Red is the lowest byte, so {0, 0, 255} becomes 0x00FF0000.
  return static_cast<std::uint32_t>(rgb.r | rgb.g << 8 | rgb.b << 16);
}

// UnderlineStyleIndex returns positions in this list. The kinds have gaps, so position and kind
// differ: kind 6 is at position 5.
constexpr std::array<int, 18> kOfferedUnderlines = {0,  1,  2,  3,  4,  6,  7,  9,  10,
                                                    11, 20, 23, 25, 26, 27, 39, 43, 55};

// French names of built-in styles and the standard names they stand for.
constexpr std::pair<std::string_view, std::string_view> kFrenchStyleNames[] = {
    {"Retrait normal", "Normal Indent"},
    {"Note de bas de page", "Footnote Text"},
    {"Annotation", "Annotation Text"},
    {"En-t\xC3\xAAte", "Header"},
    {"Pied de page", "Footer"},
    {"Titre d'index", "Index Heading"},
    {"L\xC3\xA9gende", "Caption"},
    {"Table des illustrations", "Table of Figures"},
    {"Adresse destinataire", "Envelope Address"},
    {"Adresse exp\xC3\xA9"
     "diteur",
     "Envelope Return"},
    {"Appel de note de bas de page", "Footnote Reference"},
    {"Appel d'annotation", "Annotation Reference"},
    {"Num\xC3\xA9ro de ligne", "Line Number"},
    {"Num\xC3\xA9ro de page", "Page Number"},
    {"Appel de note de fin", "Endnote Reference"},
    {"Note de fin", "Endnote Text"},
    {"Table de r\xC3\xA9"
     "f\xC3\xA9rences juridiques",
     "Table of Authorities"},
    {"Texte de macro", "Macro Text"},
    {"Titre de table de r\xC3\xA9"
     "f\xC3\xA9rences",
     "TOA Heading"},
    {"Titre", "Title"},
    {"Salutations", "Closing"},
    {"Police par d\xC3\xA9"
     "faut",
     "Default Paragraph Font"},
    {"Corps de texte", "Body Text"},
    {"Retrait corps de texte", "Body Text Indent"},
    {"En-t\xC3\xAAte de message", "Message Header"},
    {"Sous-titre", "Subtitle"},
    {"Retrait corps et 1re ligne", "Body Text First Indent"},
    {"Retrait corps et 1re ligne 2", "Body Text First Indent 2"},
    {"Titre de note", "Note Heading"},
    {"Corps de texte 2", "Body Text 2"},
    {"Corps de texte 3", "Body Text 3"},
    {"Retrait corps de texte 2", "Body Text Indent 2"},
    {"Retrait corps de texte 3", "Body Text Indent 3"},
    {"Normal centr\xC3\xA9", "Block Text"},
    {"Lien hypertexte", "Hyperlink"},
    {"Lien hypertexte suivi", "Followed Hyperlink"},
    {"Gras", "Strong"},
    {"Italique", "Emphasis"},
    {"Plan de document", "Document Map"},
    {"Texte brut", "Plain Text"},
    {"Titre TM", "TOC Title"},
};

// Works on single UTF-16 units, so the length never changes and surrogates pass through as they
// are. Table keys and looked-up names both go through here, which makes the lookup ignore case.
std::u16string Lowered(std::u16string_view text) {
  std::u16string lowered(text);
  for (char16_t& c : lowered) c = static_cast<char16_t>(u_tolower(c));
  return lowered;
}

// Built on first use: the fixed names, then the numbered families.
const std::map<std::u16string, std::u16string>& FrenchStyleTable() {
  // A local static is filled once, on the first call, even when several threads arrive together.
  static const std::map<std::u16string, std::u16string> table = [] {
    std::map<std::u16string, std::u16string> names;
    const auto add = [&names](std::string_view french, std::string_view standard) {
      // emplace keeps the first entry of a repeated key, so a fixed name would win over a numbered
      // one.
      names.emplace(Lowered(Utf8ToUtf16(french)), Utf8ToUtf16(standard));
    };
    for (const auto& [french, standard] : kFrenchStyleNames) add(french, standard);
    for (int n = 1; n <= 9; ++n) {
      add("Titre " + std::to_string(n), "Heading " + std::to_string(n));
      add("TM " + std::to_string(n), "TOC " + std::to_string(n));
    }
    const std::pair<std::string_view, std::string_view> lists[] = {
        {"Liste", "List"},
        {"Liste \xC3\xA0 puces", "List Bullet"},
        {"Liste \xC3\xA0 num\xC3\xA9ros", "List Number"},
        {"Liste continue", "List Continue"}};
    for (const auto& [french, standard] : lists) {
      add(french, standard);
      // The first level of a list carries no number, so the numbered ones start at 2: "Liste
      // continue 3" stands for "List Continue 3".
      for (int n = 2; n <= 5; ++n)
        add(std::string(french) + " " + std::to_string(n),
            std::string(standard) + " " + std::to_string(n));
    }
    return names;
  }();
  return table;
}

}  // namespace

// Rounds to the nearest integer with halves away from zero, by adding half the divisor to the
// magnitudes and putting the sign back last. For -3 × 5 / 2 the magnitude is (30 + 2) / 4 = 8, so
// -7.5 gives -8. A zero divisor gives 0.
std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
  if (c == 0) return 0;
  const std::int64_t product = std::int64_t{a} * b;
  const std::int64_t magnitude =
      (std::llabs(product) * 2 + std::llabs(std::int64_t{c})) / (2 * std::llabs(std::int64_t{c}));
  return static_cast<std::int32_t>((product < 0) != (c < 0) ? -magnitude : magnitude);
}

// The result is in hundredths: 1440 twips in centimetres are 1440 × 127 / 720 = 254, shown as
// 2.54.
std::int32_t TwipsToUserUnits(std::int32_t twips, int unit) {
  const TUnitRule& rule = RuleOf(unit);
  return MulDiv(twips, rule.toUnitsMul, rule.toUnitsDiv);
}

// Rounding on both ways means a value may not come back unchanged: 100 twips become 18 hundredths
// of a centimetre, and those become 102 twips. Keep the twips where the exact length matters.
std::int32_t UserUnitsToTwips(std::int32_t hundredths, int unit) {
  const TUnitRule& rule = RuleOf(unit);
  return MulDiv(hundredths, rule.toTwipsMul, rule.toTwipsDiv);
}

// Returns a copy of the text current at the call, so a language pack's unit name is picked up.
std::string UnitName(int unit) { return UiText(RuleOf(unit).name); }

std::string FormatMeasure(std::int32_t twips, int unit, std::string_view decimalSeparator) {
  const std::int32_t hundredths = TwipsToUserUnits(twips, unit);
  // Points and millimetres are shown without decimals. The second test looks at the chosen row
  // rather than the number, so an unknown unit that falls back to millimetres is rounded as well.
  const bool whole = unit == kUnitPoint || RuleOf(unit).name == kTxtUnitMm;
  // The whole value is rounded from the hundredths: 30 twips are 150 hundredths of a point and
  // show as 2.
  const std::string value = whole ? std::to_string(MulDiv(hundredths, 1, 100))
                                  : HundredthsText(hundredths, decimalSeparator);
  return value + UnitName(unit);
}

// The unit and the decimal separator are looked up on each call, so a changed setting shows in the
// next text.
std::string FormatMeasure(std::int32_t twips) {
  return FormatMeasure(twips, GetConfigMan().Options().general.measurementUnit,
                       platform::DecimalSeparator(platform::UserDefaultLocale()));
}

// Returns a position from 1 to 16, or 0 for the automatic colour. Distance is the sum of the
// differences in red, green and blue, and on a tie the earlier row wins: a grey of 160 is 96 away
// from both 128 and 192 and gives 15, the darker one.
int NearestBasicColor(std::uint32_t color, std::uint32_t excluded) {
  if (color == kAutomaticColorValue) return 0;
  const int r = static_cast<int>(color & 0xFF), g = static_cast<int>(color >> 8 & 0xFF),
            b = static_cast<int>(color >> 16 & 0xFF);
  int best = 0;
  int bestDistance = 0;
  for (std::size_t k = 0; k < kBasicColors.size(); ++k) {
    const std::uint32_t basic = ColorOf(kBasicColors[k]);
    // The excluded colour is passed over as an approximation, but still returned when it is
    // exactly the colour asked for.
    if (basic == excluded && basic != color) continue;
    const int distance = std::abs(kBasicColors[k].r - r) + std::abs(kBasicColors[k].g - g) +
                         std::abs(kBasicColors[k].b - b);
    // best is 0 until a first candidate is taken, so bestDistance needs no large starting value.
    if (best == 0 || distance < bestDistance) {
      best = static_cast<int>(k) + 1;
      bestDistance = distance;
    }
  }
  return best;
}

// Only an exact match counts as basic, and the automatic colour is not reported as non-basic.
bool IsNonBasicColor(std::uint32_t color) {
  if (color == kAutomaticColorValue) return false;
  return std::none_of(kBasicColors.begin(), kBasicColors.end(),
                      [color](const TRgb& rgb) { return ColorOf(rgb) == color; });
}

// Returns -1 for a kind that is not offered, such as 5, so test the result before using it as an
// index.
int UnderlineStyleIndex(int kind) {
  const auto found = std::find(kOfferedUnderlines.begin(), kOfferedUnderlines.end(), kind);
  return found == kOfferedUnderlines.end() ? -1
                                           : static_cast<int>(found - kOfferedUnderlines.begin());
}

// The whole name must match, in upper or lower case: "titre 3" gives "Heading 3". An empty result
// means the name is not in the table, which is also the case for "Heading 3" itself.
std::u16string CanonicalStyleName(std::u16string_view name) {
  const auto& table = FrenchStyleTable();
  const auto found = table.find(Lowered(name));
  return found == table.end() ? std::u16string() : found->second;
}

std::string BorderWidthText(std::int32_t twips, std::string_view decimalSeparator) {
  if (twips == 0) return {};
  // A quarter point is 5 twips. Other widths cannot be written in quarters and become decimals: 7
  // twips give "0.35", with the given separator in place of the dot.
  if (twips % 5 != 0) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", twips / 20.0);
    std::string text = buffer;
    if (const auto dot = text.find('.'); dot != std::string::npos)
      text.replace(dot, 1, decimalSeparator);
    return text;
  }
  static constexpr const char* kQuarters[] = {"", "1/4", "1/2", "3/4"};
  const std::int32_t points = twips / 20;
  // The rest below a whole point selects the fraction: 30 twips are 1 point and 10 twips, 10 / 5 =
  // 2, so "1 1/2". The absolute value keeps the index valid for negative widths.
  const char* quarter = kQuarters[std::abs(twips % 20) / 5];
  // With no whole points the sign must be added by hand, as 0 has none: -5 twips give "-1/4".
  if (points == 0) return std::string(twips < 0 ? "-" : "") + quarter;
  std::string text = std::to_string(points);
  if (*quarter) text += std::string(" ") + quarter;
  return text;
}

std::string InsertFrenchSpaces(std::string_view text) {
  std::string result(text);
  // From the end, so that each insertion leaves the positions still to come.
  for (std::size_t k = result.size(); k-- > 1;) {
    const char c = result[k];
    // Only a space already there is exchanged for a no-break space, which takes two bytes in
    // UTF-8. The scan ends at index 1, so there is always a character before the mark.
    if ((c == '!' || c == ':' || c == '?') && result[k - 1] == ' ')
      result.replace(k - 1, 1, "\xC2\xA0");
  }
  return result;
}

std::int32_t ParseVersionNumber(std::string_view text) {
  static constexpr std::int32_t kWeights[] = {10000000, 100000, 1000};
  std::int64_t total = 0;
  std::size_t part = 0;
  std::size_t start = 0;
  // The limit includes text.size(), so an empty text or a final dot still yields one empty part.
  // After the last part start lies past the end and the loop stops.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('.', start), text.size());
    const std::string piece(text.substr(start, end - start));
    char* stop = nullptr;
    const long value = std::strtol(piece.c_str(), &stop, 10);
    // A part too big for its place cannot be a version: kept in range, a
    // number from a downloaded file cannot overflow the sum.
    const std::int64_t number =
        piece.empty() || *stop != '\0' ? 0 : std::clamp<std::int64_t>(value, -1000000, 1000000);
    total += number * (part < 3 ? kWeights[part] : 1);
    // Held to 32 bits after every part, so the final cast keeps the value: "300" would be
    // 3000000000 and gives 2147483647.
    total = std::clamp<std::int64_t>(total, INT32_MIN, INT32_MAX);
    ++part;
    start = end + 1;
  }
  return static_cast<std::int32_t>(total);
}

// Dropping ":" and "-" first lets the long and the short form share one path:
// "2024-03-05T14:30:00Z" becomes "20240305T143000". Until the last step a refusal leaves dateTime
// as it was.
bool ParseISODateTime(std::u16string_view text, double& dateTime) {
  std::string compact;
  for (char16_t c : text) {
    if (c == u':' || c == u'-') continue;
    if (c > 0x7F) return false;
    compact += static_cast<char>(c);
  }
  if (compact.empty()) return false;
  // The "Z" is dropped without any conversion, so the result is the time as written. A zone offset
  // such as "+02:00" makes the time part too long and is refused below.
  if (compact.back() == 'Z') compact.pop_back();
  const std::size_t t = compact.find('T');
  if (t == std::string::npos) return false;
  const std::string datePart = compact.substr(0, t);
  std::string timePart = compact.substr(t + 1);
  // Fractions of a second are cut off, not rounded.
  timePart = timePart.substr(0, timePart.find('.'));
  if (datePart.size() != 8 || timePart.size() != 6) return false;
  const auto allDigits = [](const std::string& part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // With digits only and fixed lengths, stoi can neither throw nor overflow.
  if (!allDigits(datePart) || !allDigits(timePart)) return false;
  const int date = std::stoi(datePart);
  const int time = std::stoi(timePart);
  const int year = date / 10000, month = date % 10000 / 100, day = date % 100;
  const int hour = time / 10000, minute = time % 10000 / 100, second = time % 100;
  // An invalid date or a time of day past 23:59:59 is refused whatever the
  // other half holds.
  if (hour > 23 || minute > 59 || second > 59) return false;
  const double days = DateTimeValue(year, month, day, 0, 0, 0);
  // 0 stands for a refused date, but is also the true value of 30 December 1899, so it is accepted
  // for that day only.
  if (days == 0 && !(year == 1899 && month == 12 && day == 30)) return false;
  dateTime = days + (hour * 3600 + minute * 60 + second) / 86400.0;
  // Midnight of that day gives exactly 0 and returns false, although dateTime has then been set.
  return dateTime != 0;
}

// Returns an empty text when the value cannot be converted. The "Z" is added without shifting the
// time, matching how ParseISODateTime reads it, and month, day and time are padded to two digits.
std::string FormatISODateTime(double dateTime) {
  const auto time = platform::DateTimeToSystemTime(dateTime);
  if (!time) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%d-%.2d-%.2dT%.2d:%.2d:%.2dZ", time->year, time->month,
                time->day, time->hour, time->minute, time->second);
  return text;
}

}  // namespace qm
