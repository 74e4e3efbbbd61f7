// Locale data (separators, date and time pictures, day and month names) for
// Windows locale ids, read from ICU. The user's default locale can be pinned,
// which tests do so that they pass on any machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qm::platform {

// A Windows locale id (LCID), for example 1033 English (United States).
using Lcid = std::uint32_t;
// A Windows language id: the low 16 bits of an LCID.
using LangId = std::uint16_t;

// Stand-ins that every locale operation resolves: the user's and the system's
// default locale.
inline constexpr Lcid kLocaleUserDefault = 0x0400;
inline constexpr Lcid kLocaleSystemDefault = 0x0800;

inline constexpr LangId kLangEnglishUs = 1033;
// Date-time values count days from 30 December 1899: 1 January 1970 is day
// kUnixEpochDay.
inline constexpr std::int64_t kUnixEpochDay = 25569;
inline constexpr std::int64_t kSecondsPerDay = 86400;

// Primary language ids: the low 10 bits of a language id.
inline constexpr LangId kPrimaryCatalan = 3;
inline constexpr LangId kPrimaryCzech = 5;
inline constexpr LangId kPrimaryDanish = 6;
inline constexpr LangId kPrimaryGerman = 7;
inline constexpr LangId kPrimaryEnglish = 9;
inline constexpr LangId kPrimarySpanish = 10;
inline constexpr LangId kPrimaryFinnish = 11;
inline constexpr LangId kPrimaryFrench = 12;
inline constexpr LangId kPrimaryItalian = 16;
inline constexpr LangId kPrimaryDutch = 19;
inline constexpr LangId kPrimaryNorwegian = 20;
inline constexpr LangId kPrimaryPortuguese = 22;
inline constexpr LangId kPrimarySerbianCroatian = 26;
inline constexpr LangId kPrimarySwedish = 29;
inline constexpr LangId kPrimaryTurkish = 31;
inline constexpr LangId kPrimaryAzeri = 44;
inline constexpr LangId kPrimaryIrish = 60;

constexpr LangId LanguageOf(Lcid locale) { return static_cast<LangId>(locale & 0xFFFF); }
constexpr LangId PrimaryLanguage(LangId language) { return language & 0x3FF; }

// The pinned locale if any, else the system's: the first of LC_ALL, LC_TIME
// and LANG that is set (for example "de_DE.UTF-8" is 1031), 1033 when none is
// set or ICU does not know it.
Lcid UserDefaultLocale();
LangId UserDefaultLanguage();

// Pins the user's default locale for the rest of the process (tests, and the
// start-up code once it has read the system locale). 0 returns to the system's.
// Any id is accepted; an unknown one makes locale operations of the user
// default fail.
void SetUserDefaultLocale(Lcid locale);

// The id of a POSIX locale name ("de_DE.UTF-8", "fr_FR@euro"; a bare "de" is
// taken as the language's main country), 0 when there is none ("C").
Lcid LcidFromLocaleName(std::string_view name);

// Whether ICU knows the locale, so that its data and formats can be used.
bool IsKnownLocale(Lcid locale);

// The English name of the locale's language and country ("German (Austria)");
// empty when ICU does not know the locale. No stand-ins are resolved.
std::u16string LanguageDisplayName(Lcid locale);

// The locale's decimal separator, UTF-8 (for example "." or ","); the user
// default's for an unknown locale, "." when that is unknown too.
std::string DecimalSeparator(Lcid locale);
// Whether the locale measures in metric units (the user default's for an
// unknown locale; metric when that is unknown too).
bool MeasuresInMetric(Lcid locale);

// The locale's date and time settings, pictures in the Windows picture
// language: d dd ddd dddd M MM MMM MMMM y yy yyyy g gg for dates, h hh H HH m mm
// s ss t tt for times, 'quoted text' literal, '' a single quote.
struct DateTimeSettings {
  std::u16string shortDate;
  std::u16string longDate;
  std::u16string time;
  std::u16string dateSeparator;
  std::u16string timeSeparator;
  std::u16string amDesignator;
  std::u16string pmDesignator;
};

// Empty for a locale ICU does not know.
std::optional<DateTimeSettings> LocaleDateTimeSettings(Lcid locale);

// Converts an ICU date-time pattern ("EEEE, MMMM d, y", "h:mm:ss a") into a
// Windows picture ("dddd, MMMM d, yyyy", "h:mm:ss tt"). Fields that pictures
// have no letter for (time zones, fractions of a second, week numbers...) are
// dropped together with the separator that joined them to the next field; the
// narrow and normal no-break spaces ICU puts between fields become spaces, as
// picture texts are split on plain spaces.
std::u16string IcuPatternToPicture(std::u16string_view pattern);

// A point in time broken into its calendar parts (proleptic Gregorian).
struct SystemTime {
  int year = 0;       // 1..9999
  int month = 0;      // 1..12
  int day = 0;        // 1..31
  int dayOfWeek = 0;  // 0 Sunday .. 6 Saturday
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// Breaks a date-time value (days since 30 December 1899, the time of day as
// the fraction) into its parts. As with that type, the whole part is the day
// and the fraction's magnitude the time also for negative values (-1.25 is
// 29 December 1899, 6:00). The time is rounded to the nearest millisecond.
// Empty for values outside the years 1 to 9999 and for NaN.
std::optional<SystemTime> DateTimeToSystemTime(double value);

// Writes the date parts of `time` with a date picture (d, M, y, g fields) in
// the locale, or the time parts with a time picture (h, H, m, s, t fields).
// Other characters are copied. Empty when the locale is unknown or the time
// holds an impossible date or time.
std::optional<std::u16string> FormatDatePicture(Lcid locale, const SystemTime& time,
                                                std::u16string_view picture);
std::optional<std::u16string> FormatTimePicture(Lcid locale, const SystemTime& time,
                                                std::u16string_view picture);

// Compares two texts in the locale's collation at secondary strength:
// letters that differ only in case are equal, letters that differ in their
// accents are not. Falls back to the root collation for an unknown locale.
int CompareIgnoringCase(Lcid locale, std::u16string_view a, std::u16string_view b);
// The same at tertiary strength when `ignoreCase` is off (case then decides
// between texts that are otherwise equal).
int CompareCollated(Lcid locale, std::u16string_view a, std::u16string_view b, bool ignoreCase);
// The text in upper case by the locale's rules.
std::u16string UpperCaseInLocale(Lcid locale, std::u16string_view text);
std::u16string LowerCaseInLocale(Lcid locale, std::u16string_view text);
// The first character of the canonical decomposition: the base letter of an
// accented letter ("E" for "É").
char16_t BaseCharacter(char16_t c);

// The locale's grouping separator and currency symbol, UTF-16; empty for an
// unknown locale.
std::u16string ThousandsSeparator(Lcid locale);
std::u16string CurrencySymbol(Lcid locale);

}  // namespace qm::platform
