/*
 * Checks the number helpers: formatting a number in a list style, reading typed numbers back,
 * locating level placeholders in a level's text, and snapping ruler positions to a grid.
 * Formatting and parsing mirror each other, since the repeated letters and roman numerals that
 * FormatNumber writes are recognised by ParseTypedListNumber. The snapping tests take the unit and
 * the Alt key from TFakeUnits, so no real keyboard or settings are involved.
 */
#include "document/NumberFormats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/text/Unicode.h"

namespace qm {
namespace {

// ---- Number formats ---------------------------------------------------------------

struct TStyleCase {
  std::int32_t number;
  std::int32_t style;
  const char* expected;  // UTF-8
};

TEST(NumberFormatsTest, FormatNumberInEveryStyle) {
  // Letters repeat rather than carry: 28 is 26 + 2, so the second letter twice, BB. The four
  // symbols work the same way: for 9, (9 - 1) % 4 = 0 picks the first and (9 - 1) / 4 + 1 = 3 is
  // the repeat count. Zero has no letter, numeral or symbol and gives an empty string.
  const TStyleCase cases[] = {
      {1, kNumberingDecimal, "1"},
      {-12, kNumberingDecimal, "-12"},
      {0, kNumberingDecimal, "0"},
      {14, kNumberingUpperRoman, "XIV"},
      {1999, kNumberingUpperRoman, "MCMXCIX"},
      {14, kNumberingLowerRoman, "xiv"},
      {0, kNumberingLowerRoman, ""},
      {-3, kNumberingUpperRoman, ""},
      {1, kNumberingUpperLetter, "A"},
      {28, kNumberingUpperLetter, "BB"},
      {27, kNumberingLowerLetter, "aa"},
      {0, kNumberingLowerLetter, ""},
      // Styles without a form of their own are written in lower-case letters.
      {27, kNumberingOrdinal, "aa"},
      {3, kNumberingCardinalText, "c"},
      {3, kNumberingOrdinalText, "c"},
      {5, kNumberingLeadingZero, "e"},
      {2, kNumberingFirstBullet, "b"},
      {2, kNumberingNone, "b"},
      {1, kNumberingSymbols, "*"},
      {2, kNumberingSymbols, "†"},
      {3, kNumberingSymbols, "‡"},
      {4, kNumberingSymbols, "§"},
      {5, kNumberingSymbols, "**"},
      {6, kNumberingSymbols, "††"},
      {8, kNumberingSymbols, "§§"},
      {9, kNumberingSymbols, "***"},
      {0, kNumberingSymbols, ""},
      {-1, kNumberingSymbols, ""},
  };
  for (const TStyleCase& c : cases) {
    EXPECT_EQ(Utf16ToUtf8(FormatNumber(c.number, c.style)), c.expected)
        << c.number << " in style " << c.style;
  }
}

TEST(NumberFormatsTest, HugeNumbersFallBackToDigits) {
  // A number from a file must not make megabytes of letters, numerals or marks.
  EXPECT_EQ(FormatNumber(2'000'000'000, kNumberingSymbols), u"2000000000");
  EXPECT_EQ(FormatNumber(2'000'000'000, kNumberingLowerLetter), u"2000000000");
  EXPECT_EQ(FormatNumber(2'000'000'000, kNumberingLowerRoman), u"2000000000");
  // 400 is still written in symbols: (400 - 1) / 4 + 1 = 100 copies of the fourth one.
  EXPECT_EQ(FormatNumber(400, kNumberingSymbols), std::u16string(100, u'§'));
}

TEST(NumberFormatsTest, FormatNumberAsKinds) {
  EXPECT_EQ(FormatNumberAs(-7, kNumberKindDecimal), u"-7");
  EXPECT_EQ(FormatNumberAs(28, kNumberKindLowerLetter), u"bb");
  EXPECT_EQ(FormatNumberAs(28, kNumberKindUpperLetter), u"BB");
  EXPECT_EQ(FormatNumberAs(9, kNumberKindLowerRoman), u"ix");
  EXPECT_EQ(FormatNumberAs(14, kNumberKindUpperRoman), u"XIV");
  EXPECT_EQ(FormatNumberAs(14, 200), u"XIV");
  EXPECT_EQ(FormatNumberAs(0, kNumberKindUpperLetter), u"");
}

TEST(NumberFormatsTest, BulletAndNumberStyles) {
  // The two predicates give opposite answers. 255 is a number style although its neighbours 254
  // and 256 are bullets, so a plain comparison against 23 would not do.
  for (const std::int32_t style : {0, 1, 4, 9, 22, 255}) {
    EXPECT_FALSE(IsBulletStyle(style)) << style;
    EXPECT_TRUE(IsNumberStyle(style)) << style;
  }
  for (const std::int32_t style : {23, 24, 254, 256}) {
    EXPECT_TRUE(IsBulletStyle(style)) << style;
    EXPECT_FALSE(IsNumberStyle(style)) << style;
  }
}

TEST(NumberFormatsTest, ReadDecimalInt32) {
  EXPECT_EQ(ReadDecimalInt32(u"42"), 42);
  EXPECT_EQ(ReadDecimalInt32(u"-17"), -17);
  EXPECT_EQ(ReadDecimalInt32(u"+5"), 5);
  EXPECT_EQ(ReadDecimalInt32(u"2147483647"), 2147483647);
  EXPECT_EQ(ReadDecimalInt32(u"-2147483647"), -2147483647);
  // The text must be digits with an optional sign, without blanks. The range is symmetric:
  // -2147483647 is read but -2147483648 is refused, although it fits in 32 bits.
  for (const std::u16string_view text :
       {u"", u"-", u"1a", u" 1", u"2147483648", u"-2147483648", u"99999999999999999999"}) {
    EXPECT_FALSE(ReadDecimalInt32(text).has_value()) << Utf16ToUtf8(text);
  }
}

// ---- Typed list numbers ------------------------------------------------------

struct TTypedCase {
  std::u16string text;
  bool result;
  std::vector<std::int32_t> styles;
  std::vector<std::int32_t> values;
  std::u16string levelText;
};

TEST(NumberFormatsTest, ParseTypedListNumber) {
  // styles and values run in parallel, one pair for each way to read the text. ii is roman 2, or
  // the ninth letter twice: 9 + 26 = 35. 05 with its leading zero is read in style 22 alone. In
  // the level text a zero character replaces the number, so these literals need an explicit
  // length. An empty levelText in a successful case means it is not compared.
  const TTypedCase cases[] = {
      {u"10.", true, {0, 22}, {10, 10}, std::u16string(u"\0.", 2)},
      {u"05)", true, {22}, {5}, std::u16string(u"\0)", 2)},
      {u"1.", true, {0}, {1}, std::u16string(u"\0.", 2)},
      {u"(3)", true, {0}, {3}, std::u16string(u"(\0)", 3)},
      {u"(iv)", true, {kNumberingLowerRoman}, {4}, std::u16string(u"(\0)", 3)},
      {u"IV.", true, {kNumberingUpperRoman}, {4}, std::u16string(u"\0.", 2)},
      {u"ii.", true, {kNumberingLowerRoman, kNumberingLowerLetter}, {2, 35}, {}},
      {u"C)", true, {kNumberingUpperRoman, kNumberingUpperLetter}, {100, 3}, {}},
      {u"b)", true, {kNumberingLowerLetter}, {2}, std::u16string(u"\0)", 2)},
      {u"BB.", true, {kNumberingUpperLetter}, {28}, {}},
      // Not list numbers.
      {u"(1.", false, {}, {}, {}},
      {u"1", false, {}, {}, {}},
      {u".", false, {}, {}, {}},
      {u"()", false, {}, {}, {}},
      {u"1:", false, {}, {}, {}},
      {u"ab.", false, {}, {}, {}},
      {u"é)", false, {}, {}, {}},
      {u"-2147483648.", false, {}, {}, {}},
  };
  for (const TTypedCase& c : cases) {
    std::vector<std::int32_t> styles;
    std::vector<std::int32_t> values;
    std::u16string levelText = u"unchanged";
    EXPECT_EQ(ParseTypedListNumber(c.text, &levelText, styles, values), c.result)
        << Utf16ToUtf8(c.text);
    EXPECT_EQ(styles, c.styles) << Utf16ToUtf8(c.text);
    EXPECT_EQ(values, c.values) << Utf16ToUtf8(c.text);
    if (!c.result) {
      EXPECT_EQ(levelText, u"unchanged") << Utf16ToUtf8(c.text);
    } else if (!c.levelText.empty()) {
      EXPECT_EQ(levelText, c.levelText) << Utf16ToUtf8(c.text);
    }
  }
}

TEST(NumberFormatsTest, TypedListNumberAppendsToTheLists) {
  // Entries already present stay in front, so a caller who wants a fresh result must clear the
  // lists first. The level text pointer may be null.
  std::vector<std::int32_t> styles = {7};
  std::vector<std::int32_t> values = {70};
  EXPECT_TRUE(ParseTypedListNumber(u"2.", nullptr, styles, values));
  EXPECT_EQ(styles, (std::vector<std::int32_t>{7, 0}));
  EXPECT_EQ(values, (std::vector<std::int32_t>{70, 2}));
}

TEST(NumberFormatsTest, TypedListNumberOfLongRepeatedLetters) {
  std::vector<std::int32_t> styles;
  std::vector<std::int32_t> values;
  const std::u16string text = std::u16string(1000, u'z') + u".";
  EXPECT_TRUE(ParseTypedListNumber(text, nullptr, styles, values));
  // z is letter 26 and each of the 999 further copies adds another 26, which gives 26000. The
  // length of the run is no reason to refuse it.
  EXPECT_EQ(values, (std::vector<std::int32_t>{26 + 26 * 999}));
}

// ---- Level placeholder positions ---------------------------------------------------

TEST(NumberFormatsTest, ListLevelNumberPositions) {
  // Each byte of the result is the 1-based position of a placeholder, a character from 0 to 8
  // whose value is the level: here level 0 at 1 and level 1 at 3.
  EXPECT_EQ(ListLevelNumberPositions(std::u16string(u"\0.\1.", 4)), std::string("\x01\x03"));
  // Level order, first occurrence, whatever the order in the text.
  EXPECT_EQ(ListLevelNumberPositions(std::u16string(u"(\2-\0-\2)", 6)), std::string("\x04\x02"));
  EXPECT_EQ(ListLevelNumberPositions(u"Chapter"), std::string());
  EXPECT_EQ(ListLevelNumberPositions(std::u16string(u"\x09\x08", 2)), std::string("\x02"));

  std::u16string longText(300, u'x');
  longText[0] = u'\0';
  longText[299] = u'\1';
  // Index 299 is position 300, which does not fit in a byte, so that level is left out instead of
  // wrapping round.
  EXPECT_EQ(ListLevelNumberPositions(longText), std::string("\x01"));
}

// ---- Ruler grid ----------------------------------------------------------------

// The measurement units as the program converts them: hundredths of the unit
// to twips and back, rounded to the nearest, halves away from zero.
class TFakeUnits : public TSnapEnvironment {
 public:
  explicit TFakeUnits(int unit, bool altDown = false) : unit_(unit), altDown_(altDown) {}

  int MeasurementUnit() const override { return unit_; }
  std::int32_t UserUnitsToTwips(std::int32_t v) const override {
    switch (unit_) {
      case 0:
        return MulDiv(v, 720, 127);
      case 1:
        return MulDiv(v, 72, 5);
      case 2:
        return MulDiv(v, 1, 5);
      case 3:
        return MulDiv(v, 12, 5);
      default:
        return MulDiv(v, 72, 127);
    }
  }
  std::int32_t TwipsToUserUnits(std::int32_t t) const override {
    switch (unit_) {
      case 0:
        return MulDiv(t, 127, 720);
      case 1:
        return MulDiv(t, 5, 72);
      case 2:
        return t * 5;
      case 3:
        return MulDiv(t, 5, 12);
      default:
        return MulDiv(t, 127, 72);
    }
  }
  bool IsAltKeyDown() const override { return altDown_; }

 private:
  static std::int32_t MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
    // The product needs 64 bits, since a twip value near INT32_MAX times 5 already overflows 32.
    // Integer division truncates towards zero, so half the divisor is added or subtracted
    // according to the sign: 450 / 72 becomes 486 / 72 = 6.
    const std::int64_t product = a * b;
    const std::int64_t half = c / 2;
    return static_cast<std::int32_t>(product >= 0 ? (product + half) / c : (product - half) / c);
  }

  int unit_;
  bool altDown_;
};

TEST(NumberFormatsTest, GridStepPerUnit) {
  // By the conversions above, 100 hundredths of unit 0 are 567 twips and the step is an eighth of
  // that; for unit 1 it is a sixteenth of 1440. A step of 0 means there is no grid.
  EXPECT_FLOAT_EQ(RulerGridStep(TFakeUnits(0)), 70.875f);
  EXPECT_FLOAT_EQ(RulerGridStep(TFakeUnits(1)), 90.0f);
  EXPECT_FLOAT_EQ(RulerGridStep(TFakeUnits(2)), 60.0f);
  EXPECT_FLOAT_EQ(RulerGridStep(TFakeUnits(3)), 120.0f);
  EXPECT_FLOAT_EQ(RulerGridStep(TFakeUnits(4)), 56.7f);
  EXPECT_EQ(RulerGridStep(TFakeUnits(7)), 0.0f);
}

TEST(NumberFormatsTest, SnapToGridLandsOnWholeHundredths) {
  const TFakeUnits inches(1);
  const TFakeUnits centimetres(0);
  // The grid point 90 is 6.25 hundredths of an inch, kept as 6: 86 twips.
  EXPECT_EQ(SnapToGrid(100, kNoSnapValue, {}, false, inches), 86);
  // The step is 70.875, so the nearest grid point is 7 * 70.875 = 496.125. That is kept as 87
  // hundredths of a centimetre, which convert back to 493 twips.
  EXPECT_EQ(SnapToGrid(500, kNoSnapValue, {}, false, centimetres), 493);
  EXPECT_EQ(SnapToGrid(1440, kNoSnapValue, {}, false, inches), 1440);
  EXPECT_EQ(SnapToGrid(-100, kNoSnapValue, {}, false, inches), -86);
  // Halfway between two grid points goes to the even one: 45 to 0 and 315 to 360.
  EXPECT_EQ(SnapToGrid(45, kNoSnapValue, {}, false, inches), 0);
  EXPECT_EQ(SnapToGrid(315, kNoSnapValue, {}, false, inches), 360);
  // An unknown unit has no grid.
  EXPECT_EQ(SnapToGrid(1234, kNoSnapValue, {}, false, TFakeUnits(9)), 1234);
}

TEST(NumberFormatsTest, SnapToGridPrefersNearbyRulerValues) {
  const TFakeUnits inches(1);
  const std::int32_t further[] = {1000};
  // 1000 is within 96 twips, so it wins although the grid point 1080 is nearer.
  EXPECT_EQ(SnapToGrid(1050, kNoSnapValue, further, false, inches), 1000);
  // Too far: the grid.
  EXPECT_EQ(SnapToGrid(1100, kNoSnapValue, further, false, inches), 1080);
  // The home value is a candidate like the others; the nearest wins.
  EXPECT_EQ(SnapToGrid(1050, 1030, further, false, inches), 1030);
  // Equally near: the later in the list, the home value before all.
  const std::int32_t twoSides[] = {1000, 1100};
  EXPECT_EQ(SnapToGrid(1050, kNoSnapValue, twoSides, false, inches), 1100);
  EXPECT_EQ(SnapToGrid(1050, 1000, twoSides, false, inches), 1000);
  const std::int32_t undefined[] = {kNoSnapValue};
  EXPECT_EQ(SnapToGrid(1050, kNoSnapValue, undefined, false, inches), 1080);
}

TEST(NumberFormatsTest, SnapToGridWithAltHeld) {
  const TFakeUnits altDown(1, true);
  // Alt suspends snapping when the caller passes true. With false the key is ignored, and 100 goes
  // to 90 and on to 86 as usual.
  EXPECT_EQ(SnapToGrid(100, kNoSnapValue, {}, true, altDown), 100);
  EXPECT_EQ(SnapToGrid(100, kNoSnapValue, {}, false, altDown), 86);
}

TEST(NumberFormatsTest, SnapToGridAtTheEndsOfTheRange) {
  const TFakeUnits inches(1);
  // These two ends are 4294967294 apart, more than 32 bits can hold. Both are listed as ruler
  // values, so each position finds itself at distance 0.
  const std::int32_t further[] = {INT32_MIN + 1, INT32_MAX};
  // No overflow in the distances; the grid point stays inside 32 bits.
  EXPECT_EQ(SnapToGrid(INT32_MAX, kNoSnapValue, further, false, inches), INT32_MAX);
  EXPECT_EQ(SnapToGrid(INT32_MIN + 1, kNoSnapValue, further, false, inches), INT32_MIN + 1);
  // The nearest grid point is 23860929 * 90 = 2147483610. That is 149130806 hundredths of an inch,
  // which convert back to 2147483606. Single-precision arithmetic could not hold these values
  // exactly.
  EXPECT_EQ(SnapToGrid(INT32_MAX, kNoSnapValue, {}, false, inches), 2147483606);
}

}  // namespace
}  // namespace qm
