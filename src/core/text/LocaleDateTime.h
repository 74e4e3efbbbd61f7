// Date-time values written as text with the locale's date and time pictures,
// and the short format names ("ddddd", "ttttt"...) expanded into them.
//
// Formats use the Windows picture language (d dd ddd dddd M MM MMM MMMM y yy
// yyyy for dates, h hh H HH m mm s ss t tt for times, 'quoted text' literal)
// extended by five names taken from the user's default locale: "ddddd" the
// short date, "dddddd" the long date, "ttttt" the time, "/" the date separator
// and ":" the time separator. Formats and results are UTF-16 as they are
// document text.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/Locale.h"

namespace qm {

// Replaces the five names outside quotes with the user default locale's
// settings, in which each "tt" becomes "am/pm" (the AM/PM picture of field
// pictures). Other text, quoted text included, is kept as it is.
std::u16string ExpandDateTimeFormat(std::u16string_view format);

// Writes `dateTime` (days since 30 December 1899, the time of day as the
// fraction) with `format` (empty means "ddddd") in `locale`, or in the user
// default locale when `locale` is unknown. A French locale writes the first day
// of a month as "1er" where the format has a lone "d". The date and the time
// part of the text are each cut to 256 characters. The text is empty when
// neither locale is known or the value is no date (NaN, beyond the years 1 to
// 9999).
std::u16string FormatDateTimeLocale(std::u16string_view format, platform::Lcid locale,
                                    double dateTime);

std::u16string FormatShortDate(double dateTime);
std::u16string FormatShortDateTime(double dateTime);

// Which built-in date and time formats suit a language: 2 for any French
// language, 1 for English (United States), else 0.
int LangDateKind(platform::LangId language);

}  // namespace qm
