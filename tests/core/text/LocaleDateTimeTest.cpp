// Tests of locale date and time texts: expanding the format names and writing
// date-time values with them, French first days included.
#include "core/text/LocaleDateTime.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "core/text/Unicode.h"

namespace qm {
namespace {

using platform::Lcid;

constexpr Lcid kEnUs = 1033;
constexpr Lcid kDeDe = 1031;
constexpr Lcid kFrFr = 1036;
constexpr Lcid kKoKr = 1042;
constexpr Lcid kUnknown = 0x1234;

constexpr double kFirstOfMarch2024 = 45352.0;  // a Friday
constexpr double kAt1403 = kFirstOfMarch2024 + (14 * 60 + 3) / 1440.0;

class LocaleDateTimeTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetUserDefaultLocale(kEnUs); }
  void TearDown() override { platform::SetUserDefaultLocale(0); }
};

// Each part appears in the text, in this order.
::testing::AssertionResult InOrder(const std::u16string& text,
                                   const std::vector<std::u16string_view>& parts) {
  std::size_t from = 0;
  for (std::u16string_view part : parts) {
    const std::size_t at = text.find(part, from);
    if (at == std::u16string::npos) {
      return ::testing::AssertionFailure()
             << "\"" << Utf16ToUtf8(part) << "\" not in order in \"" << Utf16ToUtf8(text) << "\"";
    }
    from = at + part.size();
  }
  return ::testing::AssertionSuccess();
}

TEST_F(LocaleDateTimeTest, ExpandsNamesWithTheUserDefaultSettings) {
  struct Case {
    Lcid userDefault;
    std::u16string_view format;
    std::u16string_view expanded;
  };
  const Case cases[] = {
      {kEnUs, u"ddddd", u"M/d/yy"},
      {kEnUs, u"dddddd", u"dddd, MMMM d, yyyy"},
      {kEnUs, u"ttttt", u"h:mm:ss am/pm"},
      {kEnUs, u"ddddd ttttt", u"M/d/yy h:mm:ss am/pm"},
      {kDeDe, u"dd/MM/yyyy HH:mm", u"dd.MM.yyyy HH:mm"},
      {kDeDe, u"ddddd, ttttt", u"dd.MM.yy, HH:mm:ss"},
      // Names count only as whole letter runs outside quotes, spelt exactly.
      {kEnUs, u"'ddddd /' ddddd", u"'ddddd /' M/d/yy"},
      {kEnUs, u"ddddddd DDDDD xddddd", u"ddddddd DDDDD xddddd"},
      // Only the locale's own "tt" becomes "am/pm".
      {kEnUs, u"ttttt tt", u"h:mm:ss am/pm tt"},
      // Inserted text is not expanded again: the "/" of "am/pm" stays although
      // Korean dates are separated by ".".
      {kKoKr, u"ttttt", u"am/pm h:mm:ss"},
      {kEnUs, u"", u""},
  };
  for (const Case& c : cases) {
    platform::SetUserDefaultLocale(c.userDefault);
    EXPECT_EQ(ExpandDateTimeFormat(c.format), c.expanded) << Utf16ToUtf8(c.format);
  }
}

TEST_F(LocaleDateTimeTest, FrenchFirstDayOfTheMonth) {
  struct Case {
    Lcid locale;
    Lcid userDefault;
    std::u16string_view format;
    double value;
    std::u16string_view expected;
  };
  const Case cases[] = {
      {kFrFr, kEnUs, u"dddd d MMMM yyyy", kFirstOfMarch2024, u"vendredi 1er mars 2024"},
      {kFrFr, kEnUs, u"dddd d MMMM yyyy", kFirstOfMarch2024 + 1, u"samedi 2 mars 2024"},
      {kFrFr, kEnUs, u"dd/MM/yyyy", kFirstOfMarch2024, u"01/03/2024"},
      {kFrFr, kEnUs, u"'le' d", kFirstOfMarch2024, u"le 1er"},
      {kFrFr, kEnUs, u"'d' dd", kFirstOfMarch2024, u"d 01"},  // quoted d is text
      {kFrFr, kEnUs, u"d HH'h'mm", kAt1403, u"1er 14h03"},
      {0x0C0C, kEnUs, u"d MMMM", kFirstOfMarch2024, u"1er mars"},  // French (Canada)
      // Through the user default stand-in id, the user's language decides.
      {platform::kLocaleUserDefault, kFrFr, u"d MMMM", kFirstOfMarch2024, u"1er mars"},
      {kEnUs, kFrFr, u"d MMMM", kFirstOfMarch2024, u"1 March"},
  };
  for (const Case& c : cases) {
    platform::SetUserDefaultLocale(c.userDefault);
    EXPECT_EQ(FormatDateTimeLocale(c.format, c.locale, c.value), c.expected)
        << Utf16ToUtf8(c.format);
  }
}

TEST_F(LocaleDateTimeTest, SplitsTheTimePartOff) {
  struct Case {
    Lcid locale;
    std::u16string_view format;
    std::u16string_view expected;
  };
  const Case cases[] = {
      {kEnUs, u"ddddd ttttt", u"3/1/24 2:03:00 PM"},
      {kEnUs, u"ttttt", u"2:03:00 PM"},
      {kEnUs, u"", u"3/1/24"},
      {kEnUs, u"HH:mm dddd", u"14:03 Friday"},
      {kEnUs, u"dddd, h:mm tt", u"Friday, 2:03 PM"},
      // Quoted text is neither a time part nor a name nor a picture.
      {kEnUs, u"'dddd ttttt at h' d", u"dddd ttttt at h 1"},
      // Format texts of our own never clash with the text of the format.
      {kEnUs, u"'%s ~d' ttttt", u"%s ~d 2:03:00 PM"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDateTimeLocale(c.format, c.locale, kAt1403), c.expected)
        << Utf16ToUtf8(c.format);
  }
}

TEST_F(LocaleDateTimeTest, LongDateHoldsDayMonthAndYear) {
  EXPECT_TRUE(InOrder(FormatDateTimeLocale(u"dddddd", kEnUs, kFirstOfMarch2024),
                      {u"Friday", u"March", u"1", u"2024"}));
  platform::SetUserDefaultLocale(kDeDe);
  EXPECT_TRUE(InOrder(FormatDateTimeLocale(u"dddddd", kDeDe, kFirstOfMarch2024),
                      {u"Freitag", u"1", u"M\u00E4rz", u"2024"}));
}

TEST_F(LocaleDateTimeTest, UnknownLocalesFallBackToTheUserDefault) {
  platform::SetUserDefaultLocale(kDeDe);
  EXPECT_EQ(FormatDateTimeLocale(u"dddd d. MMMM", kUnknown, kFirstOfMarch2024),
            u"Freitag 1. M\u00E4rz");
  // The names always come from the user default, the words from the locale.
  EXPECT_EQ(FormatDateTimeLocale(u"dddd ddddd", kEnUs, kFirstOfMarch2024), u"Friday 01.03.24");

  // With neither locale known there is nothing to write with.
  platform::SetUserDefaultLocale(kUnknown);
  EXPECT_EQ(FormatDateTimeLocale(u"ddddd", kUnknown + 1, kFirstOfMarch2024), u"");
  // The names then still expand, with the settings of English (United States).
  EXPECT_EQ(FormatDateTimeLocale(u"ddddd", kDeDe, kFirstOfMarch2024), u"3/1/24");
}

TEST_F(LocaleDateTimeTest, ValuesThatAreNoDatesGiveNoText) {
  EXPECT_EQ(FormatDateTimeLocale(u"ddddd", kEnUs, std::numeric_limits<double>::quiet_NaN()), u"");
  EXPECT_EQ(FormatDateTimeLocale(u"ddddd", kEnUs, 1e9), u"");
}

TEST_F(LocaleDateTimeTest, LongFormatsAreCut) {
  std::u16string format;
  for (int i = 0; i < 100; ++i) format += u"dddd ";
  const std::u16string text = FormatDateTimeLocale(format + u"HH:mm", kEnUs, kAt1403);
  EXPECT_EQ(text.size(), 256u + 5u);  // the date and the time part each at most 256
  EXPECT_EQ(text.substr(0, 7), u"Friday ");
  EXPECT_EQ(text.substr(256), u"14:03");
}

TEST_F(LocaleDateTimeTest, ShortTextsUseTheUserDefault) {
  platform::SetUserDefaultLocale(kDeDe);
  EXPECT_EQ(FormatShortDate(kAt1403), u"01.03.24");
  EXPECT_EQ(FormatShortDateTime(kAt1403), u"01.03.24 14:03:00");
  platform::SetUserDefaultLocale(kEnUs);
  EXPECT_EQ(FormatShortDateTime(kAt1403), u"3/1/24 2:03:00 PM");
}

TEST(LangDateKindTest, FrenchEnglishUsAndOthers) {
  EXPECT_EQ(LangDateKind(1036), 2);
  EXPECT_EQ(LangDateKind(0x0C0C), 2);
  EXPECT_EQ(LangDateKind(0x0C), 2);
  EXPECT_EQ(LangDateKind(1033), 1);
  EXPECT_EQ(LangDateKind(2057), 0);  // English (United Kingdom)
  EXPECT_EQ(LangDateKind(1031), 0);
}

}  // namespace
}  // namespace qm
