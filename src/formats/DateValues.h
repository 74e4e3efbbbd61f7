// Dates as package formats write them (ISO 8601), turned into the model's
// date-time values (days since 30 December 1899, the time of day as the
// fraction).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qm {

// An ISO 8601 date-time ("2024-03-01", "2024-03-01T09:30:00Z", with
// fractions or an offset) as a local date-time value; 0 when the text is
// no such date. A time with "Z" or an offset is converted to local time.
double Iso8601DateValue(std::u16string_view text);

// A date-time value as a civil date and time: year, month, day, hour,
// minute, second (rounded to the second).
void DateParts(double value, std::array<std::int32_t, 6>& parts);

}  // namespace qm
