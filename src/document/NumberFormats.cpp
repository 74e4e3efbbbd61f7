// Number formats shared by fields, notes, page numbers and lists, the reading
// of a list number the user types, and the snapping of ruler positions.
#include "document/NumberFormats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/text/NumberText.h"
#include "core/text/Unicode.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// Note marks run *, †, ‡, § and then repeat each mark once more per round.
constexpr std::array<char16_t, 4> kSymbolSequence = {u'*', u'\u2020', u'\u2021', u'\u00A7'};
// The symbol sequence obeys the same cap as letter numbering: past it, digits.
constexpr std::int32_t kMaxSymbolNumber =
    static_cast<std::int32_t>(kSymbolSequence.size()) * limits::kMaxLetterRepeat;

// One row per measurement unit, found by using MeasurementUnit() directly as the index, so the row
// order must match the unit codes.
struct TRulerDivision {
  std::int32_t majorHundredths;  // one labelled division, in hundredths of the unit
  int subdivisions;
};

// By measurement unit: centimetres, inches, points, picas, millimetres.
constexpr std::array<TRulerDivision, 5> kRulerDivisions = {{
    {100, 4},
    {100, 8},
    {3600, 6},
    {600, 6},
    {2000, 10},
}};

// A ruler candidate this near wins over the grid even where the grid is nearer.
constexpr std::int64_t kSnapCatchDistance = 96;

constexpr int kLevelPlaceholderCount = 9;
constexpr std::size_t kMaxPositionInByte = 255;

// Widens char by char, which is right only for ASCII; the callers pass digits, letter numbers and
// roman numerals.
std::u16string AsciiToUtf16(std::string_view text) {
  return std::u16string(text.begin(), text.end());
}

// Changes A to Z and nothing else, independent of the locale, so a text without capitals comes
// back equal. AppendRomanReading relies on that to tell lower case.
std::u16string AsciiLower(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return text;
}

std::u16string AsciiUpper(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return text;
}

// The remainder picks the mark and the rounded-up quotient its length. For 6, (6 - 1) % 4 is 1,
// the dagger, and (6 + 3) / 4 is 2, so two daggers; 4 still gives a single section sign. The cap
// is tested first and so also bounds the length of the result.
std::u16string FormatSymbolSequence(std::int32_t number) {
  if (number < 1) return {};
  if (number > kMaxSymbolNumber) return AsciiToUtf16(std::to_string(number));
  const char16_t mark = kSymbolSequence[static_cast<std::size_t>((number - 1) % 4)];
  return std::u16string(static_cast<std::size_t>((number + 3) / 4), mark);
}

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Pushes one value for each style, so the two lists stay in pairs. "5" reads as decimal, "05" as
// leading zero alone, and "12" as both, with 12 pushed twice.
void AppendDecimalReadings(std::u16string_view number, std::int32_t value,
                           std::vector<std::int32_t>& styles, std::vector<std::int32_t>& values) {
  values.push_back(value);
  if (number.size() == 2 && number[0] == u'0') {
    styles.push_back(kNumberingLeadingZero);
    return;
  }
  styles.push_back(kNumberingDecimal);
  if (number.size() >= 2) {
    styles.push_back(kNumberingLeadingZero);
    values.push_back(value);
  }
}

// Adds at most one reading. The numeral is converted in upper case, and 0 means that the text is
// no roman number.
void AppendRomanReading(std::u16string_view number, std::vector<std::int32_t>& styles,
                        std::vector<std::int32_t>& values) {
  const std::u16string upper = AsciiUpper(std::u16string(number));
  const std::int32_t value = RomanToInt(Utf16ToUtf8(upper), 0);
  if (value == 0) return;
  // Only a text wholly in lower case gives the lower style; mixed case counts as upper.
  const bool lower = number == AsciiLower(std::u16string(number));
  styles.push_back(lower ? kNumberingLowerRoman : kNumberingUpperRoman);
  values.push_back(value);
}

// "a" is 1, "z" 26, "aa" 27: one letter repeated.
void AppendLetterReading(std::u16string_view number, std::vector<std::int32_t>& styles,
                         std::vector<std::int32_t>& values) {
  const char16_t first = number[0];
  if (!IsAsciiLetter(first)) return;
  if (std::any_of(number.begin(), number.end(), [first](char16_t c) { return c != first; })) return;
  const bool lower = first >= u'a';
  // Worked in 64 bits so that a long run of letters cannot overflow before the range test below.
  // "ii" is 9 + 26 * 1 = 35.
  const std::int64_t place = lower ? first - u'a' + 1 : first - u'A' + 1;
  const std::int64_t value = place + 26 * static_cast<std::int64_t>(number.size() - 1);
  if (value > std::numeric_limits<std::int32_t>::max()) return;
  styles.push_back(lower ? kNumberingLowerLetter : kNumberingUpperLetter);
  values.push_back(static_cast<std::int32_t>(value));
}

// The search goes on behind each hit, so an inserted character is not searched again. `what` must
// not be empty: it would match at the same position forever. ParseTypedListNumber turns empty
// numbers away first.
std::u16string ReplaceAll(std::u16string_view text, std::u16string_view what, char16_t with) {
  std::u16string result;
  std::size_t pos = 0;
  for (std::size_t hit = text.find(what); hit != std::u16string_view::npos;
       hit = text.find(what, pos)) {
    result.append(text.substr(pos, hit - pos));
    result.push_back(with);
    pos = hit + what.size();
  }
  result.append(text.substr(pos));
  return result;
}

// Casting a double outside the 32-bit range is undefined, hence the clamp first. Both limits are
// exact as doubles.
std::int32_t ClampToInt32(double value) {
  constexpr double kMin = std::numeric_limits<std::int32_t>::min();
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(value, kMin, kMax));
}

}  // namespace

bool IsBulletStyle(std::int32_t style) {
  return style >= kNumberingFirstBullet && style != kNumberingNone;
}

// As the plain opposite of IsBulletStyle, this is true for kNumberingNone as well.
bool IsNumberStyle(std::int32_t style) { return !IsBulletStyle(style); }

// The lower-case kinds are the helpers' text passed through AsciiLower. Upper roman has no case of
// its own and shares the default with unknown kinds.
std::u16string FormatNumberAs(std::int32_t number, std::uint8_t kind) {
  switch (kind) {
    case kNumberKindDecimal:
      return AsciiToUtf16(std::to_string(number));
    case kNumberKindLowerLetter:
      return AsciiLower(AsciiToUtf16(IntToLetters(number)));
    case kNumberKindUpperLetter:
      return AsciiToUtf16(IntToLetters(number));
    case kNumberKindLowerRoman:
      return AsciiLower(AsciiToUtf16(IntToRoman(number)));
    default:
      return AsciiToUtf16(IntToRoman(number));
  }
}

// Styles and kinds are separate codes: upper roman is style 1 but kind 4. A style must therefore
// be translated here and not passed to FormatNumberAs as it is.
std::u16string FormatNumber(std::int32_t number, std::int32_t style) {
  switch (style) {
    case kNumberingDecimal:
      return FormatNumberAs(number, kNumberKindDecimal);
    case kNumberingUpperRoman:
      return FormatNumberAs(number, kNumberKindUpperRoman);
    case kNumberingLowerRoman:
      return FormatNumberAs(number, kNumberKindLowerRoman);
    case kNumberingUpperLetter:
      return FormatNumberAs(number, kNumberKindUpperLetter);
    case kNumberingSymbols:
      return FormatSymbolSequence(number);
    default:
      return FormatNumberAs(number, kNumberKindLowerLetter);
  }
}

std::optional<std::int32_t> ReadDecimalInt32(std::u16string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == u'-' || text[0] == u'+')) {
    negative = text[0] == u'-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Before each digit the magnitude is at most the highest 32-bit value, so ten times that plus 9
  // fits easily into 64 bits, however long the text is.
  std::int64_t magnitude = 0;
  for (const char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    magnitude = magnitude * 10 + (c - u'0');
    // The lowest 32-bit value counts as unreadable, so no magnitude above the
    // highest one is ever valid.
    if (magnitude > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

// Searching level by level gives the bytes in level order, not text order. A text of U+0001, a
// full stop and U+0000 gives 3 and then 1. A level that does not occur adds no byte, so the result
// can be shorter than nine.
std::string ListLevelNumberPositions(std::u16string_view numberText) {
  std::string positions;
  for (int level = 0; level < kLevelPlaceholderCount; ++level) {
    const std::size_t at = numberText.find(static_cast<char16_t>(level));
    if (at == std::u16string_view::npos || at + 1 > kMaxPositionInByte) continue;
    // Positions above 127 turn negative where char is signed, so a reader has to go through
    // unsigned char.
    positions.push_back(static_cast<char>(at + 1));
  }
  return positions;
}

// "(iv)" passes the bracket tests, leaves "iv" as the number, reads as lower roman 4 and not as
// letters, and gives the level text "(", U+0000, ")". On false, neither the lists nor levelText
// have been changed.
bool ParseTypedListNumber(std::u16string_view text, std::u16string* levelText,
                          std::vector<std::int32_t>& styles, std::vector<std::int32_t>& values) {
  if (text.size() < 2) return false;
  const char16_t last = text.back();
  if (last != u')' && last != u'.') return false;
  const bool opensParen = text.front() == u'(';
  // An opening bracket needs its closing one: "(1)" and "1)" are accepted, "(1." is not.
  if (opensParen && last != u')') return false;

  std::u16string_view number = text.substr(0, text.size() - 1);
  if (opensParen) number.remove_prefix(1);
  // Catches "()", which is long enough for the first test but holds no number.
  if (number.empty()) return false;

  // The lists may already hold entries of the caller, so success is measured by growth and not by
  // their being non-empty.
  const std::size_t stylesBefore = styles.size();
  if (const auto value = ReadDecimalInt32(number)) {
    AppendDecimalReadings(number, *value, styles, values);
  } else {
    AppendRomanReading(number, styles, values);
    AppendLetterReading(number, styles, values);
  }
  if (styles.size() == stylesBefore) return false;
  if (levelText) *levelText = ReplaceAll(text, number, u'\0');
  return true;
}

// In inches the major division is one inch, 1440 twips; divided by 8 subdivisions and halved, that
// makes a step of 90 twips.
float RulerGridStep(const TSnapEnvironment& environment) {
  const int unit = environment.MeasurementUnit();
  if (unit < 0 || unit >= static_cast<int>(kRulerDivisions.size())) return 0;
  const TRulerDivision& division = kRulerDivisions[static_cast<std::size_t>(unit)];
  const auto majorTwips =
      static_cast<float>(environment.UserUnitsToTwips(division.majorHundredths));
  return majorTwips / static_cast<float>(division.subdivisions) / 2.0f;
}

// Finds the grid point first and then lets the candidates compete with it. If the grid point is 40
// twips away, the limit is still 96, so a home value 70 twips away wins.
std::int32_t SnapToGrid(std::int32_t value, std::int32_t home,
                        std::span<const std::int32_t> furtherValues, bool honourAlt,
                        const TSnapEnvironment& environment) {
  if (honourAlt && environment.IsAltKeyDown()) return value;

  std::int32_t snapped = value;
  const double step = RulerGridStep(environment);
  // With a step of 0 the value stands as its own grid point, and the candidates can still catch it
  // within the limit.
  if (step > 0) {
    // Ties go to the even neighbour (the default rounding mode).
    const double gridPoint = std::nearbyint(std::nearbyint(value / step) * step);
    // The trip through user units and back rounds the grid point to a position that whole
    // hundredths of the unit can express.
    snapped = environment.UserUnitsToTwips(environment.TwipsToUserUnits(ClampToInt32(gridPoint)));
  }

  // The difference of two 32-bit positions may not fit into 32 bits, so it is taken in 64.
  auto distance = [value](std::int32_t other) -> std::int64_t {
    const std::int64_t difference = std::int64_t{value} - other;
    return difference < 0 ? -difference : difference;
  };
  std::int64_t limit = std::max(kSnapCatchDistance, distance(snapped));
  std::int32_t result = snapped;
  auto consider = [&](std::int32_t candidate) {
    // The limit shrinks with each accepted candidate and must be undercut strictly, so of two
    // equally near candidates the one considered first stays.
    if (candidate == kNoSnapValue || distance(candidate) >= limit) return;
    result = candidate;
    limit = distance(candidate);
  };
  consider(home);
  // Walking backwards puts later entries first, which is what lets them win ties; the home value
  // has already gone before them.
  for (auto it = furtherValues.rbegin(); it != furtherValues.rend(); ++it) consider(*it);
  return result;
}

}  // namespace qm
