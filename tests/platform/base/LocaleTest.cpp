// Tests of the ICU-backed locale layer: picture conversion, locale settings,
// picture formatting and the breaking of date-time values into parts.
#include "platform/base/Locale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qm::platform {
namespace {

// Windows locale ids, written in decimal: 1033 is 0x0409, 1031 is 0x0407 and 1036 is 0x040C.
constexpr Lcid kEnUs = 1033;
constexpr Lcid kDeDe = 1031;
constexpr Lcid kFrFr = 1036;
constexpr Lcid kUnknown = 0x1234;

// The user default is shared by the whole process. Each test starts from US English whatever the
// machine uses, and 0 hands the choice back to the system so that nothing leaks into later tests.
class LocaleTest : public ::testing::Test {
 protected:
  void SetUp() override { SetUserDefaultLocale(kEnUs); }
  void TearDown() override { SetUserDefaultLocale(0); }
};

// ICU letters become picture letters: E and c turn into ddd, a into tt, a single y into yyyy, L
// into M and k into H. Special spaces become plain ones, and quotes stay only where the text
// inside could be read as picture letters.
TEST(LocalePictureConversionTest, ConvertsIcuPatternsToPictures) {
  struct Case {
    std::u16string_view pattern;
    std::u16string_view picture;
  };
  const Case cases[] = {
      {u"M/d/yy", u"M/d/yy"},
      {u"EEEE, MMMM d, y", u"dddd, MMMM d, yyyy"},
      {u"h:mm:ss\u202Fa", u"h:mm:ss tt"},
      {u"dd.MM.yy", u"dd.MM.yy"},
      {u"EEEE, d. MMMM y", u"dddd, d. MMMM yyyy"},
      {u"EEEE d MMMM y", u"dddd d MMMM yyyy"},
      {u"E d LLL, yy", u"ddd d MMM, yy"},
      {u"ccc LLLLL", u"ddd MMM"},
      {u"HH 'h' mm 'min' ss 's'", u"HH 'h' mm 'min' ss 's'"},
      {u"h 'o''clock' a", u"h 'o''clock' tt"},
      {u"h''mm", u"h''mm"},
      {u"d MMM y\u00A0'\u0433'.", u"d MMM yyyy \u0433."},
      {u"kk:mm", u"HH:mm"},
      // Fields without a picture letter leave with their separator.
      {u"h:mm:ss a zzzz", u"h:mm:ss tt"},
      {u"zzzz HH:mm", u"HH:mm"},
      {u"EEEE d MMMM G y", u"dddd d MMMM yyyy"},
      {u"HH:mm:ss.SSS", u"HH:mm:ss"},
  };
  for (const Case& c : cases) {
    // Narrowing the units to char serves the failure message alone; characters outside ASCII come
    // out garbled there.
    EXPECT_EQ(IcuPatternToPicture(c.pattern), c.picture)
        << "pattern " << std::string(c.pattern.begin(), c.pattern.end());
  }
}

TEST_F(LocaleTest, SettingsOfKnownLocales) {
  struct Case {
    Lcid locale;
    // The values follow the order short date, long date, time, date separator, time separator, AM
    // and PM. German and French still have to supply the last two, although their time pictures
    // never use them.
    DateTimeSettings expected;
  };
  const Case cases[] = {
      {kEnUs, {u"M/d/yy", u"dddd, MMMM d, yyyy", u"h:mm:ss tt", u"/", u":", u"AM", u"PM"}},
      {kDeDe, {u"dd.MM.yy", u"dddd, d. MMMM yyyy", u"HH:mm:ss", u".", u":", u"AM", u"PM"}},
      {kFrFr, {u"dd/MM/yyyy", u"dddd d MMMM yyyy", u"HH:mm:ss", u"/", u":", u"AM", u"PM"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const auto settings = LocaleDateTimeSettings(c.locale);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->shortDate, c.expected.shortDate);
    EXPECT_EQ(settings->longDate, c.expected.longDate);
    EXPECT_EQ(settings->time, c.expected.time);
    EXPECT_EQ(settings->dateSeparator, c.expected.dateSeparator);
    EXPECT_EQ(settings->timeSeparator, c.expected.timeSeparator);
    EXPECT_EQ(settings->amDesignator, c.expected.amDesignator);
    EXPECT_EQ(settings->pmDesignator, c.expected.pmDesignator);
  }
}

TEST_F(LocaleTest, SeparatorsSkipTextAndDirectionMarks) {
  // Canadian French writes times as "HH 'h' mm": no punctuation, so the usual
  // colon; Arabic puts right-to-left marks before its slashes.
  EXPECT_EQ(LocaleDateTimeSettings(0x0C0C)->timeSeparator, u":");
  // The first character that is not a letter would be an invisible mark here, so the search has to
  // pass over it to reach the slash.
  EXPECT_EQ(LocaleDateTimeSettings(0x0401)->dateSeparator, u"/");
}

TEST_F(LocaleTest, UnknownLocalesHaveNoData) {
  EXPECT_TRUE(IsKnownLocale(kEnUs));
  // The sort order sits above the low 16 bits: 0x10407 is 0x0407 with sort 1, and must be found as
  // plain German.
  EXPECT_TRUE(IsKnownLocale(0x10407));  // German with phone-book sorting
  EXPECT_FALSE(IsKnownLocale(kUnknown));
  EXPECT_FALSE(IsKnownLocale(0));
  EXPECT_FALSE(LocaleDateTimeSettings(kUnknown));
  // A valid moment, Friday 1 March 2024 at noon, so only the locale can be the reason for the
  // refusals below.
  const SystemTime time{2024, 3, 1, 5, 12, 0, 0, 0};
  EXPECT_FALSE(FormatDatePicture(kUnknown, time, u"d"));
  EXPECT_FALSE(FormatTimePicture(kUnknown, time, u"H"));
}

TEST_F(LocaleTest, UserDefaultIsPinnedAndStandsInForItsId) {
  SetUserDefaultLocale(kFrFr);
  EXPECT_EQ(UserDefaultLocale(), kFrFr);
  EXPECT_EQ(UserDefaultLanguage(), kFrFr);
  // The placeholder id is resolved when it is used, so it follows the latest pinned default.
  EXPECT_EQ(LocaleDateTimeSettings(kLocaleUserDefault)->shortDate, u"dd/MM/yyyy");

  SetUserDefaultLocale(kUnknown);
  // An unknown default is kept as it is, not quietly replaced by the system's.
  EXPECT_FALSE(IsKnownLocale(kLocaleUserDefault));

  SetUserDefaultLocale(0);  // back to the system's, which is always usable
  EXPECT_TRUE(IsKnownLocale(UserDefaultLocale()));
}

// The encoding after the dot and the modifier after the at sign do not count. A bare language gets
// its main country, so "de" gives 1031, and names without a language give 0.
TEST(LocaleNameTest, PosixNamesBecomeLocaleIds) {
  struct Case {
    std::string_view name;
    Lcid locale;
  };
  const Case cases[] = {
      {"de_DE.UTF-8", kDeDe},
      {"fr_FR.utf8@euro", kFrFr},
      {"en_US", kEnUs},
      {"en_GB.UTF-8", 2057},
      {"de", kDeDe},
      {"fr", kFrFr},
      {"C", 0},
      {"POSIX", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LcidFromLocaleName(c.name), c.locale) << c.name;
  }
}

TEST_F(LocaleTest, DecimalSeparatorFallsBackToUserDefault) {
  EXPECT_EQ(DecimalSeparator(kEnUs), ".");
  EXPECT_EQ(DecimalSeparator(kDeDe), ",");
  EXPECT_EQ(DecimalSeparator(kFrFr), ",");
  SetUserDefaultLocale(kDeDe);
  // The order is the locale asked for, then the user default, then a plain point when neither has
  // data.
  EXPECT_EQ(DecimalSeparator(kUnknown), ",");
  SetUserDefaultLocale(kUnknown);
  EXPECT_EQ(DecimalSeparator(kUnknown), ".");
}

TEST_F(LocaleTest, FormatsEveryPictureElement) {
  // Saturday 9 July 2005, 14:05:09: every number has a single digit to pad.
  const SystemTime time{2005, 7, 9, 6, 14, 5, 9, 0};
  struct Case {
    Lcid locale;
    std::u16string_view picture;
    std::u16string_view expected;
    // Picks the formatter. Letters that belong to the other kind of picture are copied as text, so
    // a date picture leaves "hh" alone.
    bool isTime;
  };
  const Case cases[] = {
      {kEnUs, u"d", u"9", false},
      {kEnUs, u"dd", u"09", false},
      {kEnUs, u"ddd", u"Sat", false},
      {kEnUs, u"dddd", u"Saturday", false},
      {kEnUs, u"M", u"7", false},
      {kEnUs, u"MM", u"07", false},
      {kEnUs, u"MMM", u"Jul", false},
      {kEnUs, u"MMMM", u"July", false},
      {kEnUs, u"y", u"5", false},
      {kEnUs, u"yy", u"05", false},
      {kEnUs, u"yyyy", u"2005", false},
      {kEnUs, u"gg", u"AD", false},
      {kEnUs, u"dd/MM/yyyy", u"09/07/2005", false},
      {kEnUs, u"'d''M' d", u"d'M 9", false},
      {kEnUs, u"d hh", u"9 hh", false},  // time letters are text in a date picture
      {kDeDe, u"dddd, d. MMMM yyyy", u"Samstag, 9. Juli 2005", false},
      {kDeDe, u"ddd MMM", u"Sa. Jul", false},
      {kFrFr, u"dddd d MMMM yyyy", u"samedi 9 juillet 2005", false},
      {kEnUs, u"h", u"2", true},
      {kEnUs, u"hh", u"02", true},
      {kEnUs, u"H", u"14", true},
      {kEnUs, u"HH", u"14", true},
      {kEnUs, u"m", u"5", true},
      {kEnUs, u"mm", u"05", true},
      {kEnUs, u"s", u"9", true},
      {kEnUs, u"ss", u"09", true},
      {kEnUs, u"t", u"P", true},
      {kEnUs, u"tt", u"PM", true},
      {kEnUs, u"h:mm:ss tt", u"2:05:09 PM", true},
      {kFrFr, u"HH'h'mm", u"14h05", true},
      {kEnUs, u"'at' H dd", u"at 14 dd", true},
  };
  for (const Case& c : cases) {
    const auto text = c.isTime ? FormatTimePicture(c.locale, time, c.picture)
                               : FormatDatePicture(c.locale, time, c.picture);
    // Stops the test here, since the next line dereferences the result.
    ASSERT_TRUE(text) << c.locale;
    EXPECT_EQ(*text, c.expected) << c.locale;
  }
}

TEST_F(LocaleTest, TwelveHourClockAroundMidnightAndNoon) {
  // Hour 0 and hour 12 both show as 12 and differ only in the designator; a bare remainder by 12
  // would print 0.
  EXPECT_EQ(FormatTimePicture(kEnUs, {2024, 1, 1, 1, 0, 7, 0, 0}, u"h:mm tt"), u"12:07 AM");
  EXPECT_EQ(FormatTimePicture(kEnUs, {2024, 1, 1, 1, 12, 7, 0, 0}, u"h:mm tt"), u"12:07 PM");
}

TEST_F(LocaleTest, ImpossibleDatesAndTimesAreRefused) {
  EXPECT_FALSE(FormatDatePicture(kEnUs, {2023, 2, 29, 0, 0, 0, 0, 0}, u"d"));
  // 29 February 2024 was a Thursday, yet the weekday passed is 0: the date is accepted without
  // comparing the two.
  EXPECT_TRUE(FormatDatePicture(kEnUs, {2024, 2, 29, 0, 0, 0, 0, 0}, u"d"));
  EXPECT_FALSE(FormatDatePicture(kEnUs, {2024, 13, 1, 0, 0, 0, 0, 0}, u"d"));
  EXPECT_FALSE(FormatTimePicture(kEnUs, {2024, 1, 1, 1, 24, 0, 0, 0}, u"H"));
}

// Values count days from 30 December 1899. In 45352.5 the whole part gives 1 March 2024 and the
// half gives noon. For -1.25 the day is -1, 29 December, and the quarter is 06:00 on that day, not
// six hours before it.
TEST(DateTimeValueTest, BreaksValuesIntoParts) {
  struct Case {
    double value;
    SystemTime expected;
  };
  const Case cases[] = {
      {0.0, {1899, 12, 30, 6, 0, 0, 0, 0}},
      {45352.5, {2024, 3, 1, 5, 12, 0, 0, 0}},
      {36585.75, {2000, 2, 29, 2, 18, 0, 0, 0}},
      {45352.0 + (14 * 3600 + 5 * 60 + 9.2344) / 86400.0, {2024, 3, 1, 5, 14, 5, 9, 234}},
      // Before 1899 the whole part is the day and the fraction still the time.
      {-1.25, {1899, 12, 29, 5, 6, 0, 0, 0}},
      {-2.75, {1899, 12, 28, 4, 18, 0, 0, 0}},
      // A fraction that rounds up to midnight is the start of the next day.
      {0.9999999999, {1899, 12, 31, 0, 0, 0, 0, 0}},
      {-1.9999999999, {1899, 12, 30, 6, 0, 0, 0, 0}},
      {-693593.0, {1, 1, 1, 1, 0, 0, 0, 0}},
      {2958465.5, {9999, 12, 31, 5, 12, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Names the value in every failure below, as the checks compare one part at a time.
    SCOPED_TRACE(c.value);
    const auto time = DateTimeToSystemTime(c.value);
    ASSERT_TRUE(time);
    EXPECT_EQ(time->year, c.expected.year);
    EXPECT_EQ(time->month, c.expected.month);
    EXPECT_EQ(time->day, c.expected.day);
    EXPECT_EQ(time->dayOfWeek, c.expected.dayOfWeek);
    EXPECT_EQ(time->hour, c.expected.hour);
    EXPECT_EQ(time->minute, c.expected.minute);
    EXPECT_EQ(time->second, c.expected.second);
    EXPECT_EQ(time->millisecond, c.expected.millisecond);
  }
}

TEST(DateTimeValueTest, RefusesValuesOutsideTheCalendar) {
  // One day before 1 January of year 1, the earliest value accepted above.
  EXPECT_FALSE(DateTimeToSystemTime(-693594.0));
  EXPECT_FALSE(DateTimeToSystemTime(2958466.0));
  // The missing 0.000000002 of a day is about 0.17 ms, which rounds up to midnight. The range
  // therefore has to hold after rounding as well.
  EXPECT_FALSE(DateTimeToSystemTime(2958465.999999998));  // rounds into the year 10000
  // NaN compares false with every bound, so a check that only looks for values too small or too
  // large would let it through.
  EXPECT_FALSE(DateTimeToSystemTime(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(DateTimeToSystemTime(std::numeric_limits<double>::infinity()));
  // Finite, but far beyond any integer type; converting it to one before the range check would be
  // undefined behaviour.
  EXPECT_FALSE(DateTimeToSystemTime(1e300));
}

}  // namespace
}  // namespace qm::platform
