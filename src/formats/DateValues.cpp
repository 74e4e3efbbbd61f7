// Dates of document files as date-time values.
#include "formats/DateValues.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <optional>

#include "core/Files.h"

namespace qm {
namespace {

// Reads exactly `count` digits at the position.
std::optional<std::int32_t> Digits(std::u16string_view text, std::size_t& at, int count) {
  // On failure the position stays behind the digits already read, so a caller that wants another
  // reading of the same place must keep the old position itself.
  std::int32_t value = 0;
  for (int i = 0; i < count; ++i, ++at) {
    if (at >= text.size() || text[at] < u'0' || text[at] > u'9') return std::nullopt;
    value = value * 10 + (text[at] - u'0');
  }
  return value;
}

// Moves on only when the character matches, which lets callers use it both for required separators
// and, by testing or ignoring the result, for optional ones.
bool Expect(std::u16string_view text, std::size_t& at, char16_t c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

// Seconds east of UTC of the local time zone at that UTC moment.
std::int64_t LocalOffsetAt(std::int64_t utcSeconds) {
  const std::time_t moment = static_cast<std::time_t>(utcSeconds);
  std::tm local{};
  // A moment the C library cannot convert counts as UTC.
  if (!::localtime_r(&moment, &local)) return 0;
  return local.tm_gmtoff;
}

}  // namespace

// Reads strictly from left to right with one shared position, then builds the value from the civil
// parts and shifts it when the text named a zone.
double Iso8601DateValue(std::u16string_view text) {
  std::size_t at = 0;
  std::array<std::int32_t, 6> parts{};
  const auto year = Digits(text, at, 4);
  if (!year || !Expect(text, at, u'-')) return 0;
  const auto month = Digits(text, at, 2);
  if (!month || !Expect(text, at, u'-')) return 0;
  const auto day = Digits(text, at, 2);
  if (!day) return 0;
  parts[0] = *year;
  parts[1] = *month;
  parts[2] = *day;
  // Stays empty when the text names no zone, which is different from an offset of 0: such a time
  // is already local and is not shifted.
  std::optional<std::int64_t> offsetSeconds;
  if (at < text.size() && (text[at] == u'T' || text[at] == u' ')) {
    ++at;
    const auto hour = Digits(text, at, 2);
    if (!hour || !Expect(text, at, u':')) return 0;
    const auto minute = Digits(text, at, 2);
    if (!minute) return 0;
    parts[3] = *hour;
    parts[4] = *minute;
    // Seconds are optional, so "09:30" is enough. A fraction is skipped, not rounded: "09:30:15.9"
    // gives second 15.
    if (Expect(text, at, u':')) {
      const auto second = Digits(text, at, 2);
      if (!second) return 0;
      parts[5] = *second;
      if (Expect(text, at, u'.') || Expect(text, at, u',')) {
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') ++at;
      }
    }
    if (Expect(text, at, u'Z')) {
      offsetSeconds = 0;
    } else if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
      const int sign = text[at++] == u'-' ? -1 : 1;
      const auto hours = Digits(text, at, 2);
      if (!hours) return 0;
      // The colon is optional: "+05:30" and "+0530" both give 19800 seconds.
      Expect(text, at, u':');
      const auto minutes = Digits(text, at, 2);
      offsetSeconds = sign * (*hours * 3600 + minutes.value_or(0) * 60);
    }
  }
  // Text left over after the date refuses the whole value.
  if (at != text.size()) return 0;
  const double value = DateTimeValue(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
  if (value == 0 || !offsetSeconds) return value;
  // The first of January 1970 is day 25569 of the date-time values.
  const std::int64_t sinceEpoch = std::llround((value - 25569.0) * 86400.0) - *offsetSeconds;
  // The zone offset is looked up for the moment itself, so daylight saving follows the date in the
  // text. For 12:00 with "+02:00" and a local offset of 3600, the shift is 3600 - 7200 seconds,
  // giving 11:00.
  return value + static_cast<double>(LocalOffsetAt(sinceEpoch) - *offsetSeconds) / 86400.0;
}

void DateParts(double value, std::array<std::int32_t, 6>& parts) {
  // Rounding down keeps the time of day positive for negative values too: -0.25 is 18:00 on day
  // -1.
  const double whole = std::floor(value);
  auto seconds = static_cast<std::int64_t>(std::llround((value - whole) * 86400.0));
  std::int64_t days = static_cast<std::int64_t>(whole) - 25569;  // since 1 January 1970
  // Rounding can reach a full day: 0.999999 gives 86400 seconds, which becomes midnight of the
  // next day.
  if (seconds >= 86400) {
    seconds -= 86400;
    ++days;
  }
  // Days now count from 1 March of year 0. With years beginning in March the leap day comes last
  // and does not disturb the month arithmetic. Value 45352 gives 739251 here, then era 5, day of
  // era 8766, year of era 24 and day of year 0, which is 1 March 2024.
  days += 719468;
  // An era is 400 years or 146097 days; the correction makes the division round down for negative
  // days.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months count from March as 0, so 10 and 11 are January and February, which belong to the next
  // civil year.
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  parts = {static_cast<std::int32_t>(year),
           static_cast<std::int32_t>(month),
           static_cast<std::int32_t>(day),
           static_cast<std::int32_t>(seconds / 3600),
           static_cast<std::int32_t>(seconds / 60 % 60),
           static_cast<std::int32_t>(seconds % 60)};
}

}  // namespace qm
