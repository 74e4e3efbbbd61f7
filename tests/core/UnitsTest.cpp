// The small conversions: lengths in the five units, the basic colours, the
// standard names of French style names, French spacing, version numbers and
// ISO 8601 text; and the per-language date and time formats.
#include "core/Units.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/AttrAccess.h"
#include "core/text/DateTimeFormats.h"
#include "core/Files.h"
#include "core/FormatDescription.h"
#include "core/Formats.h"
#include "core/settings/Settings.h"
#include "core/ProgramState.h"
#include "core/TabStops.h"
#include "core/text/Unicode.h"

namespace qm {
namespace {

// One inch is 1440 twips. The user units are hundredths, so 2.54 cm is 254, and each row must
// convert back to exactly 1440.
TEST(UnitsTest, AnInchInEveryUnit) {
  struct TCase {
    int unit;
    std::int32_t hundredths;
    std::string text;
  };
  // Millimetres are written without decimals, so 25.4 mm reads 25 mm although the conversion keeps
  // 2540. The unknown unit 9 is treated as millimetres.
  const std::vector<TCase> cases = {{kUnitCm, 254, "2.54 cm"},   {kUnitInch, 100, "1\""},
                                    {kUnitPoint, 7200, "72 pt"}, {kUnitPica, 600, "6 pi"},
                                    {kUnitMm, 2540, "25 mm"},    {9, 2540, "25 mm"}};
  for (const TCase& c : cases) {
    EXPECT_EQ(TwipsToUserUnits(1440, c.unit), c.hundredths) << c.unit;
    EXPECT_EQ(UserUnitsToTwips(c.hundredths, c.unit), 1440) << c.unit;
    EXPECT_EQ(FormatMeasure(1440, c.unit), c.text) << c.unit;
  }
  // 1417 twips are 2.4994 cm, which rounds to 250 hundredths and is written without the trailing
  // zero.
  EXPECT_EQ(FormatMeasure(1417, kUnitCm, ","), "2,5 cm");
  EXPECT_EQ(FormatMeasure(-720, kUnitInch), "-0.5\"");
  // Halves round away from zero.
  EXPECT_EQ(MulDiv(5, 1, 2), 3);
  EXPECT_EQ(MulDiv(-5, 1, 2), -3);
  // A zero divisor gives 0 here, unlike the Windows function of the same name, which returns -1.
  EXPECT_EQ(MulDiv(7, 1, 0), 0);
}

TEST(UnitsTest, ColoursKindsAndNames) {
  // Red is the low byte of a colour value, so 0x0A0AC8 has red 0xC8, or 200. The second argument
  // is a basic colour to pass over in the search.
  EXPECT_EQ(NearestBasicColor(0x0A0AC8), 6);             // (200, 10, 10): red
  EXPECT_EQ(NearestBasicColor(0x0A0AC8, 0x0000FF), 13);  // red excluded: dark red
  EXPECT_EQ(NearestBasicColor(0x0000FF, 0x0000FF), 6);   // unless asked for exactly
  EXPECT_EQ(NearestBasicColor(kAutomaticColorValue), 0);
  EXPECT_FALSE(IsNonBasicColor(0xC0C0C0));
  // Only an exact match counts as basic: one step in a single channel is enough to fall out.
  EXPECT_TRUE(IsNonBasicColor(0xC0C0C1));
  EXPECT_EQ(UnderlineStyleIndex(55), 17);
  EXPECT_EQ(UnderlineStyleIndex(5), -1);

  EXPECT_EQ(CanonicalStyleName(u"titre 2"), u"Heading 2");
  // Names match without regard to case, accented letters included, and a trailing level number is
  // carried over to the standard name.
  EXPECT_EQ(CanonicalStyleName(u"L\u00C9GENDE"), u"Caption");
  EXPECT_EQ(CanonicalStyleName(u"Liste \u00E0 puces 3"), u"List Bullet 3");
  EXPECT_EQ(CanonicalStyleName(u"Normal"), u"");

  // Only an existing blank before the mark is turned into a no-break space. The colon in a:b has
  // none, and nothing is inserted.
  EXPECT_EQ(InsertFrenchSpaces("Bonjour ! Oui ? a:b"), "Bonjour\xC2\xA0! Oui\xC2\xA0? a:b");
  // The first three parts weigh 10000000, 100000 and 1000, so 10.2 gives 100000000 + 200000. A
  // part that is no number counts as 0. In the last case the fourth and fifth parts both count as
  // units, and 4 + 5 gives the final 9.
  EXPECT_EQ(ParseVersionNumber("10.2"), 100200000);
  EXPECT_EQ(ParseVersionNumber("1.x.3"), 10003000);
  EXPECT_EQ(ParseVersionNumber("1.2.3.4.5"), 10203009);
}

TEST(UnitsTest, IsoDateTimes) {
  struct TCase {
    std::u16string text;
    std::optional<double> value;
  };
  const double may6 = DateTimeValue(2024, 5, 6, 7, 8, 9);
  // The row with a fraction and an offset expects the same value as plain 07:08:09: neither shifts
  // the time, and the result is the clock time as written.
  const std::vector<TCase> cases = {
      {u"2024-05-06T07:08:09Z", may6},
      {u"2024-05-06T07:08:09.123+02:00", may6},
      {u"2024-05-06T07:08:09+02:00", std::nullopt},  // the time part is not 6 digits
      {u"2024-05-06", std::nullopt},
      {u"", std::nullopt},
      {u"2024-02-30T10:00:00Z", std::nullopt},  // no such day, whatever the time
      {u"2024-05-06T24:00:00Z", std::nullopt},
      {u"2024-05-06T23:60:00Z", std::nullopt},
      {u"2024-05-06T23:59:59Z", DateTimeValue(2024, 5, 6, 23, 59, 59)},
      {u"20x4-05-06T07:08:09Z", std::nullopt},
  };
  for (const TCase& c : cases) {
    double value = -1;
    const bool parsed = ParseISODateTime(c.text, value);
    EXPECT_EQ(parsed, c.value.has_value()) << Utf16ToUtf8(c.text);
    // Both sides are tested because a wrongly accepted text has no expected value to dereference.
    if (parsed && c.value) {
      EXPECT_NEAR(value, *c.value, 1e-6) << Utf16ToUtf8(c.text);
    }
  }
  EXPECT_EQ(FormatISODateTime(may6), "2024-05-06T07:08:09Z");
}

// 1036 is French (France), 1031 German (Germany) and 1033 English (United States). The last
// constructor argument is the system's language, which decides whether the system's own formats
// are listed.
TEST(DateTimeFormatsTest, FrenchListsAndWhatCountsAsChanged) {
  constexpr platform::LangId kFrenchFrance = 1036;
  constexpr platform::LangId kGermanGermany = 1031;
  const double now = DateTimeValue(2024, 5, 6, 7, 8, 9);
  const TLangDateTimeFormatInfo french(kFrenchFrance, u"", -1, -1, -1, kGermanGermany);
  // 29 formats with 3 times among them leave 26 dates. When the language is the system's own, two
  // more make 31.
  EXPECT_EQ(french.GetFormatList(kListDates | kListTimes, false, now).size(), 29u);
  EXPECT_EQ(french.GetFormatList(kListTimes, false, now).size(), 3u);
  const TLangDateTimeFormatInfo system(kFrenchFrance, u"", -1, -1, -1, kFrenchFrance);
  EXPECT_EQ(system.GetFormatList(kListDates | kListTimes, false, now).size(), 31u);

  // The system's own dates are not offered to other languages.
  const TLangDateTimeFormatInfo other(kGermanGermany, u"", 1, -1, -1, kFrenchFrance);
  // Date indexes 0 and 1 belong to the system's language, so the 1 passed for German moves to 2.
  // This correction does not count as a modification.
  EXPECT_EQ(other.defaultDate, 2);
  EXPECT_FALSE(other.IsModified());
  EXPECT_FALSE(french.IsModified());
  // Overrides are passed as text with one line for each format index. Two line breaks come before
  // d.M., so it replaces format 2.
  const TLangDateTimeFormatInfo changed(kGermanGermany, u"\r\n\r\nd.M.", -1, -1, -1, kFrenchFrance);
  EXPECT_TRUE(changed.IsModified());
  EXPECT_EQ(changed.Format(2), u"d.M.");

  // Only changed languages are stored, numbered in reverse order.
  TDateTimeFormatInfo formats(kFrenchFrance);
  // Asking for a language creates its entry, but an untouched one must not be saved. German is
  // therefore absent from the file below.
  formats.ForLanguage(kGermanGermany);
  formats.ForLanguage(1033).defaultTime = 19;
  formats.ForLanguage(kFrenchFrance).overrides[4] = u"dd MM";
  TIniFile file(u"unused", true);
  file.OpenSection("DateTime");
  formats.Save(file);
  // French was added last and is written as number 0. The override at index 4 has four line breaks
  // before it, and each is stored as two bars, which gives the eight bars before dd MM.
  EXPECT_EQ(file.FileBytes(),
            "[DateTime]\r\nCount=2\r\n\r\n[DateTime\\0]\r\nLang=1036\r\nDefDateFmt=0\r\n"
            "DefTimeFmt=28\r\nOverrides=||||||||dd MM\r\n\r\n[DateTime\\1]\r\nLang=1033\r\n"
            "DefDateFmt=2\r\nDefTimeFmt=19");

  // Reading back the saved bytes checks that Load() undoes Save(), including the bars in the
  // overrides.
  auto read = TIniFile::FromBytes(file.FileBytes());
  read->OpenSection("DateTime");
  TDateTimeFormatInfo loaded(kFrenchFrance);
  loaded.Load(*read);
  EXPECT_EQ(loaded.DefaultFormat(kFrenchFrance, false), u"ddddd");
  EXPECT_EQ(loaded.ForLanguage(kFrenchFrance).Format(4), u"dd MM");
  EXPECT_EQ(loaded.DefaultFormat(1033, true), u"HH:mm:ss");
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// Undefined attributes are left out of a description, whereas 0 is a real value, such as no
// borders. A merely zeroed format would therefore describe much that the test never set.
TParFormat UndefinedParFormat() {
  TParFormat format{};
  for (int index = 0; index < kParAttrCount; ++index) SetAttr(format, index, kUndefined);
  return format;
}

TEST(FormatDescriptionTest, CharacterAndParagraphFormatsInWords) {
  TDescribeContext context;
  context.unit = kUnitInch;
  context.fontName = [](std::int32_t) { return std::string("Times"); };
  context.colorName = [](std::uint32_t) { return std::string("Red"); };

  // A hanging indent: the first line starts at the outdent.
  TParFormat hanging = UndefinedParFormat();
  // The left indent in the text is that of the first line: 720 - 360 = 360 twips, or 0.25 inch,
  // the same as the outdent.
  SetAttr(hanging, kParLeftIndent, 720);
  SetAttr(hanging, kParFirstIndent, -360);
  EXPECT_EQ(DescribeFormat(nullptr, &hanging, ", ", 0, context),
            "first line outdent: 0.25\", left indent: 0.25\"");

  TParFormat spacing = UndefinedParFormat();
  // A single line is 240 twips, so 360 with the multiple set reads as 1.5 lines. The negative
  // space before means Auto, and 130 / 20 gives 6.5 pt: paragraph spacing stays in points although
  // the unit is inches.
  SetAttr(spacing, kParLineSpacing, 360);
  SetAttr(spacing, kParLineSpacingMultiple, 1);
  SetAttr(spacing, kParSpaceBefore, -20);
  SetAttr(spacing, kParSpaceAfter, 130);
  SetAttr(spacing, kParOutlineLevel, 9);
  EXPECT_EQ(DescribeFormat(nullptr, &spacing, "; ", 0, context),
            "1.5 lines spacing; spacing before: Auto; spacing after: 6.5 pt; "
            "outline level: body text");

  TFontFormat chars{};
  chars.slots.fill(kUndefined);
  // Sizes are in half points, so 23 is 11.5 pt. Kerning is too, but it is cut to whole points: 17
  // reads as 8 pt.
  chars[kCharSize] = 23;
  chars[kCharBold] = 1;
  chars[kCharStrike] = 0;
  chars[kCharDoubleStrike] = 0;
  chars[kCharUnderline] = 3;
  chars[kCharColor] = 0xFF;
  chars[kCharKerning] = 17;
  EXPECT_EQ(DescribeFormat(&chars, nullptr, ", ", 0, context),
            "font size: 11.5 pt, bold, not strike, double underline, font color: Red, "
            "kerning: 8 pt and greater");
  // With off values on, the double strike of 0 appears too, while strike was named even without
  // the flag. The colour's number stands between two \x13 marks. The literal is split after the
  // first because the digits of 255 would otherwise be read as part of the hex escape.
  EXPECT_EQ(
      DescribeFormat(&chars, nullptr, ", ", kDescribeOffValues | kDescribeColorMarks, context),
      "font size: 11.5 pt, bold, not strike, not double strike, double underline, "
      "font color: \x13"
      "255\x13 Red, kerning: 8 pt and greater");
  chars.slots.fill(kUndefined);
  // The default font does not come from the fontName callback, which would have answered Times.
  EXPECT_EQ(DescribeFormat(&chars, nullptr, ", ", kDescribeDefaultFont, context),
            "font: Arial, font size: 10 pt");
}

TEST(FormatDescriptionTest, TabStopsListsAndBorders) {
  TDescribeContext context;
  context.unit = kUnitPoint;
  context.colorName = [](std::uint32_t color) { return color ? "Dark Red" : "Black"; };
  // Kind 0 reads as a simple bulleted list and kind 2 as an outline list, so the reference 7 used
  // further down switches between them.
  context.listKind = [](std::int32_t reference) { return reference == 7 ? 0 : 2; };

  TTabTable tabs;
  TabListAddStop(tabs, 720, kTabLeft, 0);
  TabListAddStop(tabs, 1440, kTabCentre, 0);
  TabListAddStop(tabs, 2880, kTabDecimal, 0);
  TParFormat par = UndefinedParFormat();
  // The paragraph holds only a reference to the shared table, so the stops have to be complete
  // before they are shared.
  SetAttr(par, kParTabTable, SharedTabManager().Share(tabs));
  SetAttr(par, kParList, 3);
  // Levels count from 0 and are shown from 1. The simple bulleted list below shows none.
  SetAttr(par, kParListLevel, 1);
  EXPECT_EQ(DescribeFormat(nullptr, &par, "; ", 0, context),
            "tab stops: 36 pt, 72 pt centered, 144 pt decimal; outline list (level 2)");

  // The French flag keeps every value on one line: its blanks become
  // no-break spaces.
  const std::string nb = "\xC2\xA0";
  SetAttr(par, kParList, 7);
  EXPECT_EQ(DescribeFormat(nullptr, &par, "; ", kDescribeFrench, context),
            "tab stops: 36" + nb + "pt, 72" + nb + "pt" + nb + "centered, 144" + nb + "pt" + nb +
                "decimal; simple bulleted list");

  TParFormat plain = UndefinedParFormat();
  // 0 says that there are none, unlike undefined. Missing borders are always put into words,
  // missing tab stops only with kDescribeOffValues.
  SetAttr(plain, kParTabTable, 0);
  SetAttr(plain, kParBorderSet, 0);
  EXPECT_EQ(DescribeFormat(nullptr, &plain, ", ", 0, context), "no paragraph borders");
  EXPECT_EQ(DescribeFormat(nullptr, &plain, ", ", kDescribeOffValues, context),
            "no tab stops, no paragraph borders");

  TBorderSet set;
  InitBorderSet(set);
  // The first value is the width in twips and the third the colour: 30 / 20 gives 1 1/2 pt, and
  // colour 1 is named Dark Red by the callback above. Sides not set here read as no border.
  set.borders[kBorderLeft] = {30, 1, 1, 0};
  set.borders[kBorderBottom] = {15, 1, 0, 0};
  SetAttr(plain, kParBorderSet, InternBorderSet(set));
  EXPECT_EQ(DescribeFormat(nullptr, &plain, ", ", 0, context),
            "paragraph borders: left - 1 1/2 pt Dark Red, top - no border, right - no border, "
            "bottom - 3/4 pt Black, inside - no border");
}

TEST(FormatDescriptionTest, BorderWidthsInQuarterPoints) {
  // A quarter point is 5 twips, so 75 gives 15 quarters, or 3 3/4. 13 is no multiple of 5 and
  // falls back to the decimal 0.65, where the separator matters.
  const struct {
    std::int32_t twips;
    const char* text;
  } cases[] = {{0, ""}, {5, "1/4"}, {20, "1"}, {30, "1 1/2"}, {75, "3 3/4"}, {13, "0.65"}};
  for (const auto& c : cases) EXPECT_EQ(BorderWidthText(c.twips), c.text) << c.twips;
  EXPECT_EQ(BorderWidthText(13, ","), "0,65");
}

}  // namespace
}  // namespace qm
