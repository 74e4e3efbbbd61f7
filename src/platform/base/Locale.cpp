// Locale data for Windows locale ids from ICU, and the Windows-style date and
// time pictures written with it.
#include "platform/base/Locale.h"

#include <unicode/coll.h>
#include <unicode/dcfmtsym.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/ulocdata.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qm::platform {

namespace {

// Zero means no pin. Caches here are keyed by the resolved id, so changing the pin needs no cache
// to be emptied.
std::atomic<Lcid> pinnedLocale{0};

// The order is the precedence: SystemDefaultLocale stops at the first variable that is set and not
// empty.
constexpr std::string_view kLocaleVariables[] = {"LC_ALL", "LC_TIME", "LANG"};
constexpr std::u16string_view kDateFieldLetters = u"dMyg";
constexpr std::u16string_view kTimeFieldLetters = u"hHmst";
constexpr char16_t kDefaultDateSeparator = u'/';
constexpr char16_t kDefaultTimeSeparator = u':';

// Day numbers of the date-time type (days since 30 December 1899) for the
// first and the last day it can express.
constexpr long long kFirstDay = -693593;    // 1 January 1
constexpr long long kLastDay = 2958465;     // 31 December 9999
constexpr long long kMillisecondsPerDay = 86'400'000;

// The length is passed explicitly because an ICU buffer need not end in a null character.
std::u16string ToU16(const icu::UnicodeString& text) {
  return std::u16string(text.getBuffer(), static_cast<std::size_t>(text.length()));
}

// The environment is read once, on first use. Later changes to the variables have no effect in
// this process.
Lcid SystemDefaultLocale() {
  static const Lcid systemLocale = [] {
    for (std::string_view name : kLocaleVariables) {
      const char* value = std::getenv(std::string(name).c_str());
      if (value == nullptr || *value == '\0') continue;
      const Lcid locale = LcidFromLocaleName(value);
      const bool standIn = locale == kLocaleUserDefault || locale == kLocaleSystemDefault;
      // The first set variable decides even when it is unusable: an unknown LC_ALL gives English
      // (US) and does not fall through to LANG.
      return !standIn && IsKnownLocale(locale) ? locale : Lcid{kLangEnglishUs};
    }
    return Lcid{kLangEnglishUs};
  }();
  return systemLocale;
}

Lcid ResolveStandIn(Lcid locale) {
  if (locale == kLocaleUserDefault) return UserDefaultLocale();
  if (locale == kLocaleSystemDefault) return SystemDefaultLocale();
  return locale;
}

// ICU answers the root locale for ids whose language it cannot name; those
// are as good as unknown.
std::optional<icu::Locale> IcuLocaleFor(Lcid locale) {
  char name[ULOC_FULLNAME_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = uloc_getLocaleForLCID(ResolveStandIn(locale), name, sizeof name, &status);
  if (U_FAILURE(status) || length <= 0 || std::string_view(name) == "root") return std::nullopt;
  icu::Locale result(name);
  if (result.isBogus()) return std::nullopt;
  return result;
}

// Pictures and names are Gregorian whatever the locale's usual calendar is,
// as the date parts are.
std::optional<icu::Locale> GregorianLocaleFor(Lcid locale) {
  auto result = IcuLocaleFor(locale);
  if (!result) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // Without the keyword a locale such as Thai would bring its own calendar, whose Buddhist year
  // 2567 is the Gregorian 2024.
  result->setKeywordValue("calendar", "gregorian", status);
  if (U_FAILURE(status)) return std::nullopt;
  return result;
}

// Usable only when the constructor leaves `status` without a failure; DataFor discards the object
// otherwise.
struct LocaleData {
  LocaleData(const icu::Locale& gregorianLocale, UErrorCode& status)
      : locale(gregorianLocale), symbols(gregorianLocale, status) {}
  icu::Locale locale;
  icu::DateFormatSymbols symbols;
  std::optional<DateTimeSettings> settings;  // read on first use
};

// Reading a locale's data from ICU costs far more than formatting with it, and
// date lists and previews format many values, so each thread keeps what it
// has read. Null for a locale ICU does not know.
LocaleData* DataFor(Lcid locale) {
  constexpr std::size_t kMaxCachedLocales = 64;
  thread_local std::unordered_map<Lcid, std::unique_ptr<LocaleData>> cache;
  const Lcid resolved = ResolveStandIn(locale);
  if (const auto found = cache.find(resolved); found != cache.end()) return found->second.get();
  // Clearing before the insert keeps the new entry, but it destroys every older one. A pointer
  // from an earlier DataFor call may therefore dangle, so use the result at once and do not store
  // it.
  if (cache.size() >= kMaxCachedLocales) cache.clear();
  std::unique_ptr<LocaleData> data;
  if (const auto gregorianLocale = GregorianLocaleFor(resolved)) {
    UErrorCode status = U_ZERO_ERROR;
    data = std::make_unique<LocaleData>(*gregorianLocale, status);
    if (U_FAILURE(status)) data.reset();
  }
  // A null is stored for an unknown id too, so repeated questions about it do not go back to ICU.
  return cache.emplace(resolved, std::move(data)).first->second.get();
}

// Walks a Windows picture: '' is a single quote in and out of quoted text, a
// single quote opens or closes quoted text, and outside quotes a run of one of
// `fieldLetters` is a field.
template <typename OnField, typename OnLiteral>
void WalkPicture(std::u16string_view picture, std::u16string_view fieldLetters, OnField onField,
                 OnLiteral onLiteral) {
  // For example, the date picture "d 'of' MMMM" yields field d with count 1, the literals space,
  // o, f and space, then field M with count 4.
  bool quoted = false;
  std::size_t i = 0;
  while (i < picture.size()) {
    const char16_t c = picture[i];
    if (c == u'\'') {
      // The doubled quote has to be tested before the single one, or '' would open and close
      // quoted text and write nothing.
      if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
        onLiteral(c);
        i += 2;
      } else {
        // A quote that is never closed leaves the rest of the picture literal.
        quoted = !quoted;
        ++i;
      }
      continue;
    }
    // Letters outside the given set are copied even without quotes, so an H in a date picture
    // appears as an H.
    if (quoted || fieldLetters.find(c) == std::u16string_view::npos) {
      onLiteral(c);
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < picture.size() && picture[end] == c) ++end;
    // The run length is passed on unclamped; the callbacks decide what overlong runs mean.
    onField(c, static_cast<int>(end - i));
    i = end;
  }
}

// --- ICU patterns to pictures ---

struct PatternToken {
  bool isField = false;
  std::u16string text;  // the picture of a field, or the literal characters
  // Set on a field that has no picture, and on a separator that goes away with such a field.
  bool dropped = false;
};

// In ICU patterns exactly these characters are reserved as field letters. Letters of other scripts
// are plain text there and need no quotes.
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

std::u16string Repeat(char16_t c, int count) {
  return std::u16string(static_cast<std::size_t>(count), c);
}

// The picture of an ICU field; empty for fields that pictures cannot write.
std::u16string PictureForIcuField(char16_t letter, int count) {
  switch (letter) {
    case u'y':
    case u'Y':
    case u'u':
    case u'r':
      // A single y is the full year in ICU but a short year in a picture, so every count except 2
      // becomes yyyy.
      return count == 2 ? u"yy" : u"yyyy";
    case u'M':
    case u'L':
      // Five letters ask ICU for the narrow one-letter name, which pictures lack; the abbreviated
      // name takes its place.
      return Repeat(u'M', count >= 5 ? 3 : count);
    case u'd':
      // The limit matters for more than width: three or more d would turn the day number into a
      // weekday name.
      return Repeat(u'd', std::min(count, 2));
    case u'E':
      return count == 4 ? u"dddd" : u"ddd";
    case u'e':
    case u'c':
      // One or two letters mean a numeric weekday, which pictures cannot express.
      if (count <= 2) return {};
      return count == 4 ? u"dddd" : u"ddd";
    case u'a':
    case u'b':
    case u'B':
      return u"tt";
    case u'h':
    case u'K':
      // ICU's K counts hours from 0 to 11, but pictures have only the 12-hour h, so its zero hour
      // is shown as 12. In the same way k, counting 1 to 24, becomes the 0 to 23 of H.
      return Repeat(u'h', std::min(count, 2));
    case u'H':
    case u'k':
      return Repeat(u'H', std::min(count, 2));
    case u'm':
    case u's':
      return Repeat(letter, std::min(count, 2));
    default:
      return {};
  }
}

char16_t NormalisedLiteral(char16_t c) { return (c == u'\u202F' || c == u'\u00A0') ? u' ' : c; }

// Splits a pattern into fields and literals. "d 'de' MMMM" gives d, a space, "de", a space and
// MMMM, with the quoted word apart from the spaces so that AppendLiteral later quotes only the
// word.
std::vector<PatternToken> TokeniseIcuPattern(std::u16string_view pattern) {
  std::vector<PatternToken> tokens;
  auto literal = [&tokens](char16_t c, bool startNew) -> void {
    // The empty check must come before back(), which needs at least one token.
    if (startNew || tokens.empty() || tokens.back().isField) tokens.push_back({});
    tokens.back().text += NormalisedLiteral(c);
  };
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char16_t c = pattern[i];
    if (c == u'\'') {
      if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
        literal(c, false);
        i += 2;
        continue;
      }
      // Quoted text becomes a literal token of its own.
      bool first = true;
      // Starts after the opening quote and leaves `i` just past the closing one. If there is none,
      // the remaining pattern is taken as quoted text.
      for (++i; i < pattern.size(); ++i) {
        if (pattern[i] == u'\'') {
          if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
            literal(u'\'', first);
            first = false;
            ++i;
            continue;
          }
          ++i;
          break;
        }
        literal(pattern[i], first);
        first = false;
      }
      tokens.push_back({});  // keeps following literals out of the quoted token
      continue;
    }
    if (!IsAsciiLetter(c)) {
      literal(c, false);
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < pattern.size() && pattern[end] == c) ++end;
    PatternToken field{true, PictureForIcuField(c, static_cast<int>(end - i)), false};
    field.dropped = field.text.empty();
    tokens.push_back(std::move(field));
    i = end;
  }
  // Placeholders that received no text must go, because DropSeparatorsOfDroppedFields finds the
  // neighbours of a field by index.
  std::erase_if(tokens, [](const PatternToken& t) { return !t.isField && t.text.empty(); });
  return tokens;
}

bool IsSeparatorOnly(const PatternToken& token) {
  if (token.isField) return false;
  for (char16_t c : token.text) {
    // This covers letters of all scripts, so words and date characters written without quotes
    // count as text and are not dropped with a field.
    if (u_isalpha(c)) return false;
  }
  return true;
}

// A dropped field takes the separator that tied it to its neighbour with it,
// so that "h:mm a zzzz" becomes "h:mm tt" and not "h:mm tt ".
void DropSeparatorsOfDroppedFields(std::vector<PatternToken>& tokens) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (!tokens[i].isField || !tokens[i].dropped) continue;
    // In "h:mm a zzzz" the zone is token 6, token 5 is a space and token 4 the field a, so token 5
    // is dropped. The separator before the field is preferred; the one after it is tried only when
    // this test fails.
    if (i >= 2 && IsSeparatorOnly(tokens[i - 1]) && tokens[i - 2].isField) {
      tokens[i - 1].dropped = true;
    } else if (i + 2 < tokens.size() && IsSeparatorOnly(tokens[i + 1]) && tokens[i + 2].isField) {
      // Handles a dropped field at the start: "z HH:mm" loses the zone and the space after it and
      // becomes "HH:mm".
      tokens[i + 1].dropped = true;
    }
  }
}

// Writes text so that WalkPicture reads the same characters back. Text with an ASCII letter is
// quoted as a whole, and a quote is doubled in either case: o'clock becomes 'o''clock'.
void AppendLiteral(std::u16string& picture, std::u16string_view text) {
  const bool needsQuotes = std::any_of(text.begin(), text.end(), IsAsciiLetter);
  if (needsQuotes) picture += u'\'';
  for (char16_t c : text) {
    if (c == u'\'') picture += u'\'';
    picture += c;
  }
  if (needsQuotes) picture += u'\'';
}

// The first punctuation between two fields of a picture; `fallback` when the
// fields are only separated by spaces or text.
std::u16string SeparatorOf(std::u16string_view picture, std::u16string_view fieldLetters,
                           char16_t fallback) {
  // A punctuation mark is only a candidate until another field follows it. In "dd.MM.yyyy" the
  // first dot is remembered after dd and confirmed when MM arrives; in "yyyy." it is never
  // confirmed and the fallback is used.
  bool afterField = false;
  std::optional<char16_t> candidate;
  std::optional<char16_t> separator;
  WalkPicture(
      picture, fieldLetters,
      [&](char16_t, int) {
        if (candidate && !separator) separator = candidate;
        afterField = true;
      },
      [&](char16_t c) {
        // The format character test skips the invisible direction marks found in some
        // right-to-left dates, which would otherwise be taken for the separator.
        if (!afterField || candidate || c == u'\'' || u_isUWhiteSpace(c) || u_isalpha(c) ||
            u_charType(c) == U_FORMAT_CHAR) {
          return;
        }
        candidate = c;
      });
  return std::u16string(1, separator.value_or(fallback));
}

std::optional<std::u16string> PatternOf(const icu::DateFormat* format) {
  // The cast also gives null for a null `format`, so a formatter ICU could not create ends up as
  // an empty result here.
  const auto* simple = dynamic_cast<const icu::SimpleDateFormat*>(format);
  if (simple == nullptr) return std::nullopt;
  icu::UnicodeString pattern;
  simple->toPattern(pattern);
  return IcuPatternToPicture(ToU16(pattern));
}

// --- dates ---

long long DaysFromCivil(long long year, int month, int day) {
  // Years are counted from March, which puts the leap day at the very end. January and February
  // therefore belong to the year before.
  year -= month <= 2 ? 1 : 0;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long yearOfEra = year - era * 400;
  // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 0 for March, 31
  // for April, 61 for May.
  const long long dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era of 400 years has 146097 days, and 719468 days lie between 1 March of year 0 and 1
  // January 1970. For that January day the sum is 4 * 146097 + 135080 = 719468, so the result is
  // 0.
  return era * 146097 + dayOfEra - 719468;
}

// The inverse of DaysFromCivil, using the same eras and March-based years.
void CivilFromDays(long long days, int& year, int& month, int& day) {
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  // The corrections take out leap days so that dividing by 365 gives whole years. Day 1460 of an
  // era is the leap day ending year 3: 1460 - 1 = 1459, and 1459 / 365 is 3, where the plain
  // division would give 4.
  const long long yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Inverts the month formula of DaysFromCivil. Day 306 gives index 10, which is January, and day
  // 306 - 306 + 1 = 1.
  const long long monthIndex = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  // January and February are moved back to the civil year they belong to.
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

int DayOfWeekOf(long long daysSince1970) {
  // The remainder is negative for days before 1970, hence the added 7. Day -1 gives (-1 + 7 + 4) %
  // 7 = 3, a Wednesday.
  return static_cast<int>(((daysSince1970 % 7) + 7 + 4) % 7);  // 1 January 1970 was a Thursday
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12, as it indexes the table.
int DaysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(const SystemTime& time) {
  // The month range is tested before DaysInMonth is reached, which keeps its table index in
  // bounds. The stored dayOfWeek is not checked.
  return time.year >= 1 && time.year <= 9999 && time.month >= 1 && time.month <= 12 &&
         time.day >= 1 && time.day <= DaysInMonth(time.year, time.month);
}

// Date fields are not looked at, so a time whose date parts are still zero can be formatted. A
// leap second (60) is rejected.
bool IsValidTime(const SystemTime& time) {
  return time.hour >= 0 && time.hour <= 23 && time.minute >= 0 && time.minute <= 59 &&
         time.second >= 0 && time.second <= 59 && time.millisecond >= 0 && time.millisecond <= 999;
}

// `value` must not be negative. `minDigits` only pads and never cuts: 5 with 2 gives "05", 1999
// with 2 gives "1999", and 0 still writes one digit.
void AppendNumber(std::u16string& out, int value, int minDigits) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value > 0);
  for (int i = static_cast<int>(digits.size()); i < minDigits; ++i) out += u'0';
  out += digits;
}

std::u16string SymbolAt(const icu::UnicodeString* symbols, int32_t count, int index) {
  // A missing name becomes empty text, so formatting carries on without it.
  if (symbols == nullptr || index < 0 || index >= count) return {};
  return ToU16(symbols[index]);
}

// The first character of a designator, a surrogate pair kept whole.
std::u16string_view FirstCharacter(std::u16string_view text) {
  // The result points into `text`, which has to outlive it.
  if (text.empty()) return text;
  const bool pair = text.size() >= 2 && (text[0] & 0xFC00) == 0xD800;
  return text.substr(0, pair ? 2 : 1);
}

std::optional<DateTimeSettings> ReadDateTimeSettings(const LocaleData& data) {
  const std::unique_ptr<icu::DateFormat> shortDate(
      icu::DateFormat::createDateInstance(icu::DateFormat::kShort, data.locale));
  // The full style is used for the long date because it normally includes the weekday, which ICU's
  // long style leaves out.
  const std::unique_ptr<icu::DateFormat> longDate(
      icu::DateFormat::createDateInstance(icu::DateFormat::kFull, data.locale));
  const std::unique_ptr<icu::DateFormat> time(
      icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, data.locale));
  auto shortPicture = PatternOf(shortDate.get());
  auto longPicture = PatternOf(longDate.get());
  auto timePicture = PatternOf(time.get());
  // One unreadable pattern fails the whole set, so callers do not get partly filled settings.
  if (!shortPicture || !longPicture || !timePicture) return std::nullopt;

  int32_t count = 0;
  const icu::UnicodeString* amPm = data.symbols.getAmPmStrings(count);
  DateTimeSettings settings;
  // Both separators must be found before the pictures are moved into `settings` below.
  settings.dateSeparator = SeparatorOf(*shortPicture, kDateFieldLetters, kDefaultDateSeparator);
  settings.timeSeparator = SeparatorOf(*timePicture, kTimeFieldLetters, kDefaultTimeSeparator);
  settings.shortDate = std::move(*shortPicture);
  settings.longDate = std::move(*longPicture);
  settings.time = std::move(*timePicture);
  settings.amDesignator = SymbolAt(amPm, count, 0);
  settings.pmDesignator = SymbolAt(amPm, count, 1);
  return settings;
}

}  // namespace

std::u16string LanguageDisplayName(Lcid locale) {
  if (locale == kLocaleUserDefault || locale == kLocaleSystemDefault) return {};
  // The plain locale is used here, not the Gregorian one, whose calendar keyword would show up in
  // the display name.
  const std::optional<icu::Locale> known = IcuLocaleFor(locale);
  if (!known) return {};
  icu::UnicodeString display;
  known->getDisplayName(icu::Locale::getEnglish(), display);
  return ToU16(display);
}

Lcid UserDefaultLocale() {
  // Loaded once, so that the test and the returned value agree even if another thread changes the
  // pin in between.
  const Lcid pinned = pinnedLocale.load();
  return pinned != 0 ? pinned : SystemDefaultLocale();
}

LangId UserDefaultLanguage() { return LanguageOf(UserDefaultLocale()); }

void SetUserDefaultLocale(Lcid locale) { pinnedLocale.store(locale); }

// Stricter than having an ICU name: the date symbols must load as well. They stay cached for
// formatting on the same thread.
bool IsKnownLocale(Lcid locale) { return DataFor(locale) != nullptr; }

Lcid LcidFromLocaleName(std::string_view name) {
  char canonical[ULOC_FULLNAME_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  // Brings a POSIX name into ICU's form and removes the character set, so "de_DE.UTF-8" becomes
  // "de_DE".
  uloc_canonicalize(std::string(name).c_str(), canonical, sizeof canonical, &status);
  if (U_FAILURE(status)) return 0;
  const Lcid locale = uloc_getLCID(canonical);
  // The low 10 bits hold the language and the bits above them the country variant. An id below
  // 0x400 thus has no variant: "de" is 7, while "de_DE" is 1031.
  if (locale == 0 || locale >= 0x400) return locale;
  // A bare language ("de") names a neutral id; the user's locale is the
  // country where the language is most at home.
  char full[ULOC_FULLNAME_CAPACITY] = {};
  char language[ULOC_LANG_CAPACITY] = {};
  char country[ULOC_COUNTRY_CAPACITY] = {};
  // "de" expands to "de_Latn_DE". Only language and country are taken from that, and "de_DE" gives
  // 1031.
  uloc_addLikelySubtags(canonical, full, sizeof full, &status);
  uloc_getLanguage(full, language, sizeof language, &status);
  uloc_getCountry(full, country, sizeof country, &status);
  // One check serves all three calls, since ICU functions do nothing once `status` holds a
  // failure.
  if (U_FAILURE(status)) return locale;
  const Lcid withCountry = uloc_getLCID((std::string(language) + "_" + country).c_str());
  return withCountry != 0 ? withCountry : locale;
}

std::string DecimalSeparator(Lcid locale) {
  auto icuLocale = IcuLocaleFor(locale);
  if (!icuLocale) icuLocale = IcuLocaleFor(UserDefaultLocale());
  if (!icuLocale) return ".";
  UErrorCode status = U_ZERO_ERROR;
  // Asks for the symbols that go with Western digits, also in locales that normally write other
  // digits and have other separators for them.
  icuLocale->setKeywordValue("numbers", "latn", status);
  const icu::DecimalFormatSymbols symbols(*icuLocale, status);
  if (U_FAILURE(status)) return ".";
  std::string separator;
  symbols.getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol)
      .toUTF8String(separator);
  return separator.empty() ? "." : separator;
}

namespace {

// Unlike DecimalSeparator this does not fall back to the user's default: an unknown locale gives
// empty text.
std::u16string NumberSymbol(Lcid locale, icu::DecimalFormatSymbols::ENumberFormatSymbol symbol) {
  auto icuLocale = IcuLocaleFor(ResolveStandIn(locale));
  if (!icuLocale) return {};
  UErrorCode status = U_ZERO_ERROR;
  icuLocale->setKeywordValue("numbers", "latn", status);
  const icu::DecimalFormatSymbols symbols(*icuLocale, status);
  if (U_FAILURE(status)) return {};
  // The reference points into `symbols`, so the text is copied out before that object is
  // destroyed.
  const icu::UnicodeString& text = symbols.getConstSymbol(symbol);
  return {reinterpret_cast<const char16_t*>(text.getBuffer()),
          static_cast<std::size_t>(text.length())};
}

}  // namespace

std::u16string ThousandsSeparator(Lcid locale) {
  return NumberSymbol(locale, icu::DecimalFormatSymbols::kGroupingSeparatorSymbol);
}

std::u16string CurrencySymbol(Lcid locale) {
  return NumberSymbol(locale, icu::DecimalFormatSymbols::kCurrencySymbol);
}

bool MeasuresInMetric(Lcid locale) {
  auto icuLocale = IcuLocaleFor(locale);
  if (!icuLocale) icuLocale = IcuLocaleFor(UserDefaultLocale());
  if (!icuLocale) return true;
  UErrorCode status = U_ZERO_ERROR;
  const UMeasurementSystem system = ulocdata_getMeasurementSystem(icuLocale->getName(), &status);
  // Only the SI system counts as metric. The mixed British system, which ICU reports separately,
  // gives false just like the US one.
  return U_FAILURE(status) || system == UMS_SI;
}

std::u16string IcuPatternToPicture(std::u16string_view pattern) {
  std::vector<PatternToken> tokens = TokeniseIcuPattern(pattern);
  // Must run before writing, because a separator can be dropped on account of a field that comes
  // after it.
  DropSeparatorsOfDroppedFields(tokens);
  std::u16string picture;
  for (const PatternToken& token : tokens) {
    if (token.dropped) continue;
    if (token.isField) {
      // Field letters go in bare so that WalkPicture sees them as fields; literals pass through
      // AppendLiteral so that their letters are not mistaken for fields.
      picture += token.text;
    } else {
      AppendLiteral(picture, token.text);
    }
  }
  return picture;
}

std::optional<DateTimeSettings> LocaleDateTimeSettings(Lcid locale) {
  LocaleData* data = DataFor(locale);
  if (data == nullptr) return std::nullopt;
  // No lock is needed, as the entry belongs to this thread's cache. A failed read leaves the
  // settings empty and is tried again on the next call.
  if (!data->settings) data->settings = ReadDateTimeSettings(*data);
  return data->settings;
}

std::optional<SystemTime> DateTimeToSystemTime(double value) {
  // NaN has to be caught here: both range comparisons below are false for it, and converting it to
  // an integer is undefined.
  if (!std::isfinite(value)) return std::nullopt;
  const double whole = std::trunc(value);
  if (whole < kFirstDay || whole > kLastDay) return std::nullopt;
  long long day = static_cast<long long>(whole);
  // The distance from the whole day is the time for either sign: -1.25 is day -1 plus 0.25 *
  // 86400000 = 21600000 ms, or 6:00.
  long long milliseconds = std::llround(std::fabs(value - whole) * kMillisecondsPerDay);
  // Rounding can reach a full day. 1.9999999999 rounds to 86400000 ms and becomes midnight of day
  // 2. Without the carry the hour would be 24.
  if (milliseconds >= kMillisecondsPerDay) {
    milliseconds -= kMillisecondsPerDay;
    ++day;
    // The carry can lead past 31 December 9999, which the earlier range check could not foresee.
    if (day > kLastDay) return std::nullopt;
  }
  SystemTime time;
  CivilFromDays(day - kUnixEpochDay, time.year, time.month, time.day);
  time.dayOfWeek = DayOfWeekOf(day - kUnixEpochDay);
  time.hour = static_cast<int>(milliseconds / 3'600'000);
  time.minute = static_cast<int>(milliseconds / 60'000 % 60);
  time.second = static_cast<int>(milliseconds / 1000 % 60);
  time.millisecond = static_cast<int>(milliseconds % 1000);
  return time;
}

std::optional<std::u16string> FormatDatePicture(Lcid locale, const SystemTime& time,
                                                std::u16string_view picture) {
  if (!IsValidDate(time)) return std::nullopt;
  const LocaleData* data = DataFor(locale);
  if (data == nullptr) return std::nullopt;
  const icu::DateFormatSymbols& symbols = data->symbols;
  // The weekday is worked out from the date, so a wrong or unset time.dayOfWeek does no harm.
  const int dayOfWeek = DayOfWeekOf(DaysFromCivil(time.year, time.month, time.day));
  std::u16string out;
  WalkPicture(
      picture, kDateFieldLetters,
      [&](char16_t letter, int count) {
        int32_t n = 0;
        using Symbols = icu::DateFormatSymbols;
        switch (letter) {
          case u'd':
            if (count <= 2) {
              AppendNumber(out, time.day, count);
            } else {
              const auto* names = symbols.getWeekdays(
                  n, Symbols::FORMAT, count == 3 ? Symbols::ABBREVIATED : Symbols::WIDE);
              out += SymbolAt(names, n, dayOfWeek + 1);  // ICU counts from 1 = Sunday
            }
            break;
          case u'M':
            if (count <= 2) {
              AppendNumber(out, time.month, count);
            } else {
              // The standalone form is the name as it appears by itself. Languages that inflect
              // month names, such as Russian, use another form after a day number.
              const auto* names = symbols.getMonths(
                  n, Symbols::STANDALONE, count == 3 ? Symbols::ABBREVIATED : Symbols::WIDE);
              // Month names start at index 0, unlike the weekdays.
              out += SymbolAt(names, n, time.month - 1);
            }
            break;
          case u'y':
            if (count <= 2) {
              // For 2005, yy writes "05" and y writes "5".
              AppendNumber(out, time.year % 100, count);
            } else {
              AppendNumber(out, time.year, 4);
            }
            break;
          default: {  // g: the era
            const auto* eras = symbols.getEras(n);
            // Index 1 is the common era, the only one possible because IsValidDate requires a year
            // of at least 1. The number of g letters makes no difference.
            out += SymbolAt(eras, n, 1);
            break;
          }
        }
      },
      [&out](char16_t c) { out += c; });
  return out;
}

std::optional<std::u16string> FormatTimePicture(Lcid locale, const SystemTime& time,
                                                std::u16string_view picture) {
  if (!IsValidTime(time)) return std::nullopt;
  const LocaleData* data = DataFor(locale);
  if (data == nullptr) return std::nullopt;
  const icu::DateFormatSymbols& symbols = data->symbols;
  int32_t count = 0;
  const icu::UnicodeString* amPm = symbols.getAmPmStrings(count);
  // Noon belongs to the second half of the day: hour 11 takes the AM text, hour 12 the PM text.
  const std::u16string designator = SymbolAt(amPm, count, time.hour < 12 ? 0 : 1);
  std::u16string out;
  WalkPicture(
      picture, kTimeFieldLetters,
      [&](char16_t letter, int run) {
        // Without the limit AppendNumber would pad longer runs with more zeros; HHHH is written
        // like HH.
        const int digits = std::min(run, 2);
        switch (letter) {
          case u'h':
            // Hours 0 and 12 are both written as 12, and 13 as 1.
            AppendNumber(out, time.hour % 12 == 0 ? 12 : time.hour % 12, digits);
            break;
          case u'H':
            AppendNumber(out, time.hour, digits);
            break;
          case u'm':
            AppendNumber(out, time.minute, digits);
            break;
          case u's':
            AppendNumber(out, time.second, digits);
            break;
          default:  // t: the AM/PM designator, or its first character
            out += run == 1 ? FirstCharacter(designator) : std::u16string_view(designator);
            break;
        }
      },
      [&out](char16_t c) { out += c; });
  return out;
}

namespace {

// One collator per thread and strength: opening one costs far more than a
// comparison.
int CompareWithCollator(Lcid locale, std::u16string_view a, std::u16string_view b,
                        icu::Collator::ECollationStrength strength) {
  // Each slot remembers a single locale, so callers that alternate between two locales open a
  // collator every time.
  struct TCachedCollator {
    Lcid locale = 0;
    std::unique_ptr<icu::Collator> collator;
  };
  thread_local TCachedCollator cache[2];
  // Slot 0 is for secondary strength, slot 1 for tertiary. The strength is not compared on reuse,
  // so a third strength would need a slot of its own.
  TCachedCollator& cached = cache[strength == icu::Collator::SECONDARY ? 0 : 1];
  const Lcid resolved = ResolveStandIn(locale);
  if (!cached.collator || cached.locale != resolved) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where = IcuLocaleFor(resolved).value_or(icu::Locale::getRoot());
    cached.collator.reset(icu::Collator::createInstance(where, status));
    if (U_FAILURE(status) || !cached.collator) {
      // Leaves the slot empty so that the next call tries again. Until then texts compare by code
      // unit, which tells upper from lower case at either strength.
      cached.collator.reset();
      return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
    }
    cached.collator->setStrength(strength);
    // Recorded only after success, so that a slot's locale matches its collator.
    cached.locale = resolved;
  }
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result = cached.collator->compare(
      a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()), status);
  if (U_FAILURE(status)) return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
  return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

}  // namespace

int CompareIgnoringCase(Lcid locale, std::u16string_view a, std::u16string_view b) {
  return CompareWithCollator(locale, a, b, icu::Collator::SECONDARY);
}

int CompareCollated(Lcid locale, std::u16string_view a, std::u16string_view b, bool ignoreCase) {
  return CompareWithCollator(locale, a, b,
                             ignoreCase ? icu::Collator::SECONDARY : icu::Collator::TERTIARY);
}

std::u16string UpperCaseInLocale(Lcid locale, std::u16string_view text) {
  icu::UnicodeString value(text.data(), static_cast<int32_t>(text.size()));
  const Lcid resolved = ResolveStandIn(locale);
  // The result can differ in length from the input: "ß" becomes "SS". In Turkish, "i" becomes the
  // dotted capital "İ".
  value.toUpper(IcuLocaleFor(resolved).value_or(icu::Locale::getRoot()));
  return std::u16string(value.getBuffer(), static_cast<std::size_t>(value.length()));
}

std::u16string LowerCaseInLocale(Lcid locale, std::u16string_view text) {
  icu::UnicodeString value(text.data(), static_cast<int32_t>(text.size()));
  // Turkish and Azeri turn "I" into the dotless "ı", so the result depends on the locale.
  value.toLower(IcuLocaleFor(ResolveStandIn(locale)).value_or(icu::Locale::getRoot()));
  return std::u16string(value.getBuffer(), static_cast<std::size_t>(value.length()));
}

char16_t BaseCharacter(char16_t c) {
  UErrorCode status = U_ZERO_ERROR;
  // ICU owns this shared instance; it must not be deleted.
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status) || !nfd) return c;
  const icu::UnicodeString decomposed = nfd->normalize(icu::UnicodeString(c), status);
  if (U_FAILURE(status) || decomposed.isEmpty()) return c;
  // A character without a decomposition, such as "ø", comes back as it is. A Hangul syllable
  // yields its leading consonant.
  return decomposed.charAt(0);
}

}  // namespace qm::platform
