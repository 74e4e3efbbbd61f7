// Date-time values written as text with the locale's date and time pictures.
#include "core/text/LocaleDateTime.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "platform/base/Limits.h"

namespace qm {

namespace {

using platform::DateTimeSettings;
using platform::Lcid;

// Turns a day-number date into text in two passes. The first replaces the locale names in a format
// with the user default locale's pictures and separators; the second cuts the result into date,
// French-day and time pieces, formats each one and joins them in order. Expansion has to come
// first, because the time letters and lone "d" the cutter looks for may only appear once a name
// has been replaced. The passes over a picture track quotes by toggling at each single quote, so a
// doubled quote leaves the state as it was.
constexpr std::u16string_view kFieldAmPm = u"am/pm";
constexpr std::u16string_view kLocaleAmPm = u"tt";
constexpr std::u16string_view kFrenchFirstDay = u"1er";
constexpr std::u16string_view kShortDateName = u"ddddd";
constexpr std::u16string_view kShortDateTimeFormat = u"ddddd ttttt";
constexpr std::u16string_view kTimeStartChars = u"Hhmst";
constexpr std::u16string_view kTimeRunChars = u" './:Hhmst";

struct FormatName {
  std::u16string_view name;
  std::u16string DateTimeSettings::*setting;
  bool isPicture;  // else a separator, of which the first character counts
};

// Names are compared with whole tokens, so "ddddd" cannot match the start of "dddddd" and the
// order of the rows does not matter.
constexpr std::array kFormatNames{
    FormatName{u"ddddd", &DateTimeSettings::shortDate, true},
    FormatName{u"dddddd", &DateTimeSettings::longDate, true},
    FormatName{u"ttttt", &DateTimeSettings::time, true},
    FormatName{u"/", &DateTimeSettings::dateSeparator, false},
    FormatName{u":", &DateTimeSettings::timeSeparator, false},
};

// Field rewrites "tt" as "am/pm" for field pictures; Locale leaves "tt" in place because the
// expanded text goes on to the platform's time formatter.
enum class AmPmPicture { Field, Locale };

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool Contains(std::u16string_view set, char16_t c) {
  return set.find(c) != std::u16string_view::npos;
}

// The user's own settings; those of English (United States) when the user
// default has been pinned to a locale that has none.
std::optional<DateTimeSettings> UserSettings() {
  auto settings = platform::LocaleDateTimeSettings(platform::UserDefaultLocale());
  if (!settings) settings = platform::LocaleDateTimeSettings(platform::kLangEnglishUs);
  return settings;
}

// Replaces "tt" outside quotes with the field pictures' "am/pm".
std::u16string WithFieldAmPm(std::u16string_view picture) {
  std::u16string out;
  bool quoted = false;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    if (picture[i] == u'\'') quoted = !quoted;
    if (!quoted && picture.substr(i, kLocaleAmPm.size()) == kLocaleAmPm) {
      out += kFieldAmPm;
      // Skips one character of the pair, and the loop's own increment skips the other. A single
      // "t" is copied unchanged.
      i += kLocaleAmPm.size() - 1;
      continue;
    }
    out += picture[i];
  }
  return out;
}

// Returns one whole character: a leading high surrogate brings its second half with it, so the
// result is never half a pair when the text holds both.
std::u16string FirstCharacter(std::u16string_view text) {
  if (text.empty()) return {};
  const bool pair = text.size() >= 2 && (text[0] & 0xFC00) == 0xD800;
  return std::u16string(text.substr(0, pair ? 2 : 1));
}

// Nothing means that the token is not a name and must be kept. An empty string is a real
// replacement: an empty separator setting removes the token.
std::optional<std::u16string> Replacement(std::u16string_view token,
                                          const DateTimeSettings& settings, AmPmPicture amPm) {
  for (const FormatName& name : kFormatNames) {
    if (token != name.name) continue;
    const std::u16string& value = settings.*name.setting;
    if (!name.isPicture) return FirstCharacter(value);
    return amPm == AmPmPicture::Field ? WithFieldAmPm(value) : value;
  }
  return std::nullopt;
}

std::u16string Expand(std::u16string_view format, AmPmPicture amPm) {
  const auto settings = UserSettings();
  // With no settings to draw on, the format is passed through with its names unexpanded.
  if (!settings) return std::u16string(format);
  std::u16string out;
  bool quoted = false;
  std::size_t i = 0;
  while (i < format.size()) {
    const char16_t c = format[i];
    if (c == u'\'' || quoted) {
      if (c == u'\'') quoted = !quoted;
      out += c;
      ++i;
      continue;
    }
    // A token is a full run of ASCII letters or one other character. In "ddddd/x" the tokens are
    // "ddddd", "/" and "x", while "dddddM" is a single token that matches no name.
    std::size_t end = i + 1;
    if (IsAsciiLetter(c)) {
      while (end < format.size() && IsAsciiLetter(format[end])) ++end;
    }
    const std::u16string_view token = format.substr(i, end - i);
    const auto replacement = Replacement(token, *settings, amPm);
    out += replacement ? std::u16string_view(*replacement) : token;
    // Continues after the token in the source format, so inserted settings are not scanned again
    // and a "/" inside a short date picture stays as it is.
    i = end;
  }
  return out;
}

struct TimePart {
  std::size_t start;
  std::size_t end;
};

// The time part starts at the first time letter outside quotes and runs on
// over time letters and the characters that join them.
std::optional<TimePart> FindTimePart(std::u16string_view picture) {
  bool quoted = false;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    if (picture[i] == u'\'') {
      quoted = !quoted;
      continue;
    }
    if (quoted || !Contains(kTimeStartChars, picture[i])) continue;
    // In "dd.MM.yyyy HH:mm" the first time letter is at index 11, giving the part 11 to 16,
    // "HH:mm". Upper-case "M" is not a time letter, so months do not start it.
    std::size_t end = i;
    while (end < picture.size() && Contains(kTimeRunChars, picture[end])) ++end;
    return TimePart{i, end};
  }
  return std::nullopt;
}

// A formatted text is put together from pieces: date pictures, the French
// day of the month, and the time.
enum class PieceKind { DatePicture, FrenchDay, Time };

// The picture is a view into the expanded format, which must outlive the pieces. French days carry
// no picture, as their text comes from the day number.
struct Piece {
  PieceKind kind;
  std::u16string_view picture;
};

// Cuts a date picture at every lone "d" outside quotes when French days are
// wanted. Cuts fall outside quotes, so every piece is a picture of its own.
void AppendDatePieces(std::u16string_view picture, bool frenchDays, std::vector<Piece>& pieces) {
  std::size_t pieceStart = 0;
  bool quoted = false;
  // Without French days the loop does not run and the picture is appended as one piece.
  for (std::size_t i = 0; frenchDays && i < picture.size(); ++i) {
    if (picture[i] == u'\'') quoted = !quoted;
    if (quoted || picture[i] != u'd') continue;
    const bool letterBefore = i > 0 && IsAsciiLetter(picture[i - 1]);
    const bool letterAfter = i + 1 < picture.size() && IsAsciiLetter(picture[i + 1]);
    if (letterBefore || letterAfter) continue;
    // This piece may be empty. "d MMMM yyyy" gives an empty picture, a French day and " MMMM
    // yyyy"; the caller skips empty pictures.
    pieces.push_back({PieceKind::DatePicture, picture.substr(pieceStart, i - pieceStart)});
    pieces.push_back({PieceKind::FrenchDay, {}});
    pieceStart = i + 1;
  }
  pieces.push_back({PieceKind::DatePicture, picture.substr(pieceStart)});
}

bool IsFrench(Lcid locale) {
  return platform::PrimaryLanguage(platform::LanguageOf(locale)) == platform::kPrimaryFrench;
}

// The user default can be named by its actual identifier or by the placeholder constant, which is
// why both are compared before the user's language is consulted.
bool WritesFrenchDays(Lcid locale) {
  const bool isUserDefault =
      locale == platform::UserDefaultLocale() || locale == platform::kLocaleUserDefault;
  const bool userIsFrench =
      platform::PrimaryLanguage(platform::UserDefaultLanguage()) == platform::kPrimaryFrench;
  return (isUserDefault && userIsFrench) || IsFrench(locale);
}

std::optional<Lcid> FormattingLocale(Lcid locale) {
  if (platform::IsKnownLocale(locale)) return locale;
  const Lcid userDefault = platform::UserDefaultLocale();
  if (platform::IsKnownLocale(userDefault)) return userDefault;
  return std::nullopt;
}

// Appends at most `budget` characters, a surrogate pair kept whole, and
// takes them off the budget.
void AppendLimited(std::u16string& out, std::u16string_view text, std::size_t& budget) {
  std::size_t take = std::min(text.size(), budget);
  // A cut right after a high surrogate would leave half a character, so that unit is given up too.
  if (take < text.size() && take > 0 && (text[take - 1] & 0xFC00) == 0xD800) --take;
  out += text.substr(0, take);
  budget -= take;
}

// The day of the month as French writes it where a format has a lone "d".
std::u16string FrenchDay(int day) {
  if (day == 1) return std::u16string(kFrenchFirstDay);
  std::u16string digits;
  // The tens digit is written only from 10 on, so 7 gives "7" and 23 gives "23", without padding.
  if (day >= 10) digits += static_cast<char16_t>(u'0' + day / 10);
  digits += static_cast<char16_t>(u'0' + day % 10);
  return digits;
}

}  // namespace

std::u16string ExpandDateTimeFormat(std::u16string_view format) {
  return Expand(format, AmPmPicture::Field);
}

std::u16string FormatDateTimeLocale(std::u16string_view format, platform::Lcid locale,
                                    double dateTime) {
  if (format.empty()) format = kShortDateName;
  const auto time = platform::DateTimeToSystemTime(dateTime);
  const auto formattingLocale = FormattingLocale(locale);
  if (!time || !formattingLocale) return {};

  const std::u16string expanded = Expand(format, AmPmPicture::Locale);
  // The pieces refer to this buffer, so it must stay alive and unchanged until the last one is
  // formatted.
  const std::u16string_view picture = expanded;
  const bool frenchDays = WritesFrenchDays(locale);
  std::vector<Piece> pieces;
  if (const auto timePart = FindTimePart(picture)) {
    AppendDatePieces(picture.substr(0, timePart->start), frenchDays, pieces);
    pieces.push_back(
        {PieceKind::Time, picture.substr(timePart->start, timePart->end - timePart->start)});
    AppendDatePieces(picture.substr(timePart->end), frenchDays, pieces);
  } else {
    AppendDatePieces(picture, frenchDays, pieces);
  }

  std::u16string text;
  // Shared by all date pictures and French days, so cutting the date into pieces does not raise
  // its limit. The time gets a budget of its own.
  std::size_t dateBudget = limits::kMaxFormattedLength;
  for (const Piece& piece : pieces) {
    if (piece.kind == PieceKind::Time) {
      std::size_t timeBudget = limits::kMaxFormattedLength;
      const auto timeText = platform::FormatTimePicture(*formattingLocale, *time, piece.picture);
      // A picture the platform cannot format contributes nothing, and the remaining pieces are
      // still written.
      AppendLimited(text, timeText.value_or(u""), timeBudget);
    } else if (piece.kind == PieceKind::FrenchDay) {
      AppendLimited(text, FrenchDay(time->day), dateBudget);
    } else if (!piece.picture.empty()) {
      const auto dateText = platform::FormatDatePicture(*formattingLocale, *time, piece.picture);
      AppendLimited(text, dateText.value_or(u""), dateBudget);
    }
  }
  return text;
}

std::u16string FormatShortDate(double dateTime) {
  return FormatDateTimeLocale(kShortDateName, platform::UserDefaultLocale(), dateTime);
}

std::u16string FormatShortDateTime(double dateTime) {
  return FormatDateTimeLocale(kShortDateTimeFormat, platform::UserDefaultLocale(), dateTime);
}

// French is tested by primary language, so regional variants match, while English needs the full
// identifier: British English gives 0.
int LangDateKind(platform::LangId language) {
  if (platform::PrimaryLanguage(language) == platform::kPrimaryFrench) return 2;
  return language == platform::kLangEnglishUs ? 1 : 0;
}

}  // namespace qm
