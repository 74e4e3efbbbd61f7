// Dates of document files as date-time values.
#include "formats/DateValues.h"

#include <algorithm>
#include <ctime>
#include <optional>

namespace qm {
namespace {

std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

bool IsLeapYear(std::int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Reads exactly `count` digits at the position.
std::optional<std::int32_t> Digits(std::u16string_view text, std::size_t& at, int count) {
  std::int32_t value = 0;
  for (int i = 0; i < count; ++i, ++at) {
    if (at >= text.size() || text[at] < u'0' || text[at] > u'9') return std::nullopt;
    value = value * 10 + (text[at] - u'0');
  }
  return value;
}

bool Expect(std::u16string_view text, std::size_t& at, char16_t c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

// Seconds east of UTC of the local time zone at that UTC moment.
std::int64_t LocalOffsetAt(std::int64_t utcSeconds) {
  const std::time_t moment = static_cast<std::time_t>(utcSeconds);
  std::tm local{};
  if (!::localtime_r(&moment, &local)) return 0;
  return local.tm_gmtoff;
}

}  // namespace

double DateValue(const std::array<std::int32_t, 6>& parts) {
  static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const auto [year, month, day, hour, minute, second] = parts;
  if (year < 1 || year > 9999 || month < 1 || month > 12) return 0;
  const int monthDays = kDaysInMonth[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
  if (day < 1 || day > monthDays) return 0;
  const double days =
      static_cast<double>(DaysFromCivil(year, month, day) - DaysFromCivil(1899, 12, 30));
  const double time = (std::clamp(hour, 0, 23) * 3600.0 + std::clamp(minute, 0, 59) * 60.0 +
                       std::clamp(second, 0, 59)) /
                      86400.0;
  return days + time;
}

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
  std::optional<std::int64_t> offsetSeconds;
  if (at < text.size() && (text[at] == u'T' || text[at] == u' ')) {
    ++at;
    const auto hour = Digits(text, at, 2);
    if (!hour || !Expect(text, at, u':')) return 0;
    const auto minute = Digits(text, at, 2);
    if (!minute) return 0;
    parts[3] = *hour;
    parts[4] = *minute;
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
      Expect(text, at, u':');
      const auto minutes = Digits(text, at, 2);
      offsetSeconds = sign * (*hours * 3600 + minutes.value_or(0) * 60);
    }
  }
  if (at != text.size()) return 0;
  const double value = DateValue(parts);
  if (value == 0 || !offsetSeconds) return value;
  const std::int64_t sinceEpoch =
      static_cast<std::int64_t>((DaysFromCivil(parts[0], parts[1], parts[2])) * 86400) +
      parts[3] * 3600 + parts[4] * 60 + parts[5] - *offsetSeconds;
  return value + static_cast<double>(LocalOffsetAt(sinceEpoch) - *offsetSeconds) / 86400.0;
}

}  // namespace qm
