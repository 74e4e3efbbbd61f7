// Tests of the number and text conversions: words per language, ordinals,
// roman and letter numbering with their bounds, hex and Base64 on bad input.
#include "core/text/NumberText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/base/Limits.h"
#include "platform/base/Locale.h"

namespace qm {
namespace {

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
// The lowest value has no positive counterpart in 32 bits, so code that simply negates its input
// would overflow on it.
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

// Primary language ids, the low ten bits of a Windows language id without the country: 1036 &
// 0x3FF = 12 for French.
constexpr std::uint16_t kGerman = 7;
constexpr std::uint16_t kEnglish = 9;
constexpr std::uint16_t kSpanish = 10;
constexpr std::uint16_t kFrench = 12;

struct NumberCase {
  std::int32_t value;
  std::string expected;
};

struct LanguageCase {
  std::int32_t value;
  std::uint16_t language;
  std::string expected;
};

// Groups are counted from the right and the sign is not a digit: -999 gets no space after the
// minus, and -1234567 splits into 1, 234 and 567.
TEST(NumberTextTest, FormatThousandsGroupsDigitsByThreesWithOneSpace) {
  const std::vector<NumberCase> cases = {{0, "0"},
                                         {999, "999"},
                                         {1000, "1 000"},
                                         {100000, "100 000"},
                                         {-999, "-999"},
                                         {-1234567, "-1 234 567"},
                                         {kInt32Max, "2 147 483 647"},
                                         {kInt32Min, "-2 147 483 648"}};
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(FormatThousands(value), expected) << value;
  }
}

TEST(NumberTextTest, BarsAndLineBreaksAreReplacedLeftToRight) {
  struct Case {
    std::string bars;
    std::string lineBreaks;
  };
  // Pairs are taken from the left and do not overlap: in "|||" the first two bars become a line
  // break and the third stays.
  const std::vector<Case> toLineBreaks = {
      {"", ""}, {"a||b", "a\r\nb"}, {"|||", "\r\n|"}, {"||||", "\r\n\r\n"}, {"a|b", "a|b"}};
  for (const auto& [bars, lineBreaks] : toLineBreaks) {
    EXPECT_EQ(BarsToCRLF(bars), lineBreaks) << bars;
  }
  // The same struct read the other way: lineBreaks is the input and bars the expected result. In
  // "\r\r\n" the first \r has no \n right after it and stays, and "\n\r" is in the wrong order to
  // count.
  const std::vector<Case> toBars = {
      {"a||b", "a\r\nb"}, {"\r||", "\r\r\n"}, {"\n\r", "\n\r"}, {"||||", "\r\n\r\n"}};
  for (const auto& [bars, lineBreaks] : toBars) {
    EXPECT_EQ(CRLFToBars(lineBreaks), bars);
  }
  EXPECT_EQ(BarsToCRLFW(u"Zeile ä||zwei"), u"Zeile ä\r\nzwei");
  EXPECT_EQ(CRLFToBarsW(u"Zeile ä\r\nzwei\r"), u"Zeile ä||zwei\r");
}

TEST(NumberTextTest, HexToIntReadsFromTheRightAndRejectsBit31) {
  struct Case {
    std::string text;
    std::uint32_t expected;
  };
  // Reading starts at the last digit and stops at the first character that is not one: "G1" gives
  // 1, but "1G" stops at once and gives 0. More than eight characters are refused even when the
  // value is small, and so are an empty text and values with bit 31 set. The null character in the
  // last row stops the reading but does not end the text, so 'A' still counts.
  const std::vector<Case> cases = {{"1F", 31},
                                   {"1f", 31},
                                   {"G1", 1},
                                   {"1G", 0},
                                   {"0", 0},
                                   {"7FFFFFFF", 0x7FFFFFFF},
                                   {"", kInvalidHex},
                                   {"000000001", kInvalidHex},
                                   {"80000000", kInvalidHex},
                                   {"FFFFFFFF", kInvalidHex},
                                   {"\xC3\xA9"
                                    "1",
                                    1},
                                   {std::string("\0A", 2), 10}};
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(HexToInt(text), expected) << text;
  }
}

// The count decides how much is read, and zero gives an empty text. Bytes below 0x10 keep their
// leading zero, so the result has exactly two characters per byte.
TEST(NumberTextTest, BytesToHexTextWritesTwoLowerCaseDigitsPerByte) {
  const std::uint8_t bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
  EXPECT_EQ(BytesToHexText(bytes, 4), "000fa5ff");
  EXPECT_EQ(BytesToHexText(bytes, 0), "");
}

// The letters do not count on like spreadsheet columns: after Z comes AA, then BB. For 28, (28 -
// 1) % 26 = 1 picks B and (28 - 1) / 26 + 1 = 2 repeats it; 53 gives A three times.
TEST(NumberTextTest, IntToLettersRepeatsTheLetterAndIsBounded) {
  // The last value written in letters; one more is written in decimal digits, which keeps a huge
  // number from producing a huge text.
  const std::int32_t max = limits::kMaxLetterNumber;
  const std::vector<NumberCase> cases = {
      {0, ""},
      {-1, ""},
      {1, "A"},
      {26, "Z"},
      {27, "AA"},
      {28, "BB"},
      {53, "AAA"},
      {max, std::string(static_cast<std::size_t>(limits::kMaxLetterRepeat), 'Z')},
      {max + 1, std::to_string(max + 1)},
      {kInt32Max, "2147483647"}};
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(IntToLetters(value), expected) << value;
  }
}

TEST(NumberTextTest, IntToRomanWritesSubtractiveDigitsAndIsBounded) {
  // The bound works out as 99 M's for 99000 plus CMXCIX for 999, so 99999. Beyond it the number
  // appears in digits, while zero and negative numbers give an empty text. Below it, 1994 is built
  // as M, CM, XC and IV.
  const std::int32_t max = limits::kMaxRomanNumeral;
  const std::vector<NumberCase> cases = {{0, ""},
                                         {-5, ""},
                                         {1, "I"},
                                         {4, "IV"},
                                         {9, "IX"},
                                         {14, "XIV"},
                                         {40, "XL"},
                                         {90, "XC"},
                                         {400, "CD"},
                                         {900, "CM"},
                                         {1994, "MCMXCIV"},
                                         {3999, "MMMCMXCIX"},
                                         {4000, "MMMM"},
                                         {max, std::string(99, 'M').append("CMXCIX")},
                                         {max + 1, std::to_string(max + 1)},
                                         {kInt32Max, "2147483647"}};
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(IntToRoman(value), expected) << value;
  }
}

// The second argument is what comes back for text that is no numeral, and a single bad character
// is enough: lower case, a trailing space or a byte outside ASCII. Empty text is not an error and
// reads as 0.
TEST(NumberTextTest, RomanToIntReadsLenientlyAndRejectsOtherCharacters) {
  struct Case {
    std::string text;
    std::int32_t expected;
  };
  const std::vector<Case> cases = {{"MCMXCIV", 1994}, {"", 0},      {"IIII", 4},
                                   {"IM", 999},       {"IIV", 5},   {"mcmxciv", -1},
                                   {"MCMXCIv", -1},   {"XIV ", -1}, {"X\xC3\x97", -1}};
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(RomanToInt(text, -1), expected) << text;
  }
}

TEST(NumberTextTest, RomanToIntGivesTheDefaultBeyondThe32BitRange) {
  // 2147483 M's still fit; one more passes INT32_MAX.
  EXPECT_EQ(RomanToInt(std::string(2'147'483, 'M'), -1), 2'147'483'000);
  // 2147484 times 1000 is 2147484000, above the limit of 2147483647, so the sum must be checked
  // before it overflows.
  EXPECT_EQ(RomanToInt(std::string(2'147'484, 'M'), -1), -1);
  // Too large and badly formed at once: the default comes back whichever is noticed first.
  EXPECT_EQ(RomanToInt(std::string(3'000'000, 'M').append("x"), -1), -1);
}

TEST(NumberTextTest, RomanNumeralsRoundTripUpToTheBound) {
  for (std::int32_t value = 1; value <= limits::kMaxRomanNumeral; ++value) {
    // ASSERT ends the loop at the first mismatch, which keeps a broken conversion from reporting
    // tens of thousands of failures.
    ASSERT_EQ(RomanToInt(IntToRoman(value), -1), value);
  }
}

TEST(NumberTextTest, OrdinalTextChoosesTheLanguageSuffix) {
  // In English the last digit picks the suffix, except that 11, 12, 13 and 112 take "th". The sign
  // plays no part, so -1 gives "-1st". Language 1000 has no rules of its own and falls back to the
  // English ones.
  const std::vector<LanguageCase> cases = {
      {1, kEnglish, "1st"},   {2, kEnglish, "2nd"},   {3, kEnglish, "3rd"},
      {4, kEnglish, "4th"},   {11, kEnglish, "11th"}, {12, kEnglish, "12th"},
      {13, kEnglish, "13th"}, {21, kEnglish, "21st"}, {112, kEnglish, "112th"},
      {0, kEnglish, "0th"},   {-1, kEnglish, "-1st"}, {kInt32Min, kEnglish, "-2147483648th"},
      {2, 1000, "2nd"},       {22, 29, "22:a"},       {21, 29, "21:a"},
      {12, 29, "12:e"},       {3, 29, "3:e"},         {3, kGerman, "3."},
      {7, 20, "7."},          {1, kFrench, "1er"},    {21, kFrench, "21e"},
      {5, kSpanish, "5º"},    {5, 16, "5º"},          {5, 19, "5e"},
      {1, 3, "1r"},           {2, 3, "2n"},           {3, 3, "3r"},
      {4, 3, "4t"},           {14, 3, "14è"},         {21, 3, "21è"},
      {1, 6, "1ste"},         {2, 6, "2nden"},        {30, 6, "30te"},
      {7, 6, "7nde"},         {100, 6, "100ende"}};
  for (const auto& [value, language, expected] : cases) {
    EXPECT_EQ(OrdinalText(value, language), expected) << value << " language " << language;
  }
}

// The cases share one EXPECT line, so the message has to carry the value and the language to tell
// which one failed. A mismatch does not stop the remaining cases.
void ExpectWords(const std::vector<NumberCase>& cases, std::uint16_t language) {
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(NumberInWords(value, language), expected) << value << " language " << language;
  }
}

void ExpectOrdinalWords(const std::vector<NumberCase>& cases, std::uint16_t language) {
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(OrdinalInWords(value, language), expected) << value << " language " << language;
  }
}

// Groups of three digits that are zero are left out: 2000010 has no thousands and reads "Two
// million ten". The words reach up to the largest 32-bit value, but a negative number stays in
// digits.
TEST(NumberTextTest, EnglishNumberInWords) {
  ExpectWords({{0, "Zero"},
               {13, "Thirteen"},
               {40, "Forty"},
               {45, "Forty-five"},
               {100, "One hundred"},
               {101, "One hundred one"},
               {999, "Nine hundred ninety-nine"},
               {1000, "One thousand"},
               {1001, "One thousand one"},
               {2000010, "Two million ten"},
               {1000000000, "One billion"},
               {kInt32Max,
                "Two billion one hundred forty-seven million four hundred eighty-three thousand "
                "six hundred forty-seven"},
               {-5, "-5"}},
              kEnglish);
  // Language 16 has no number words of its own here, so the English ones are used.
  EXPECT_EQ(NumberInWords(44, 16), "Forty-four");
}

// Units come before tens in a single word. A final one is "eins", but inside a word it is "ein":
// 101 ends in "eins", while 121 has "einund" before "zwanzig". Words stop at 99999; 100000 and
// negative numbers come out as digits.
TEST(NumberTextTest, GermanNumberInWords) {
  ExpectWords({{0, "Null"},
               {1, "Eins"},
               {17, "Siebzehn"},
               {21, "Einundzwanzig"},
               {30, "Dreißig"},
               {99, "Neunundneunzig"},
               {100, "Einhundert"},
               {101, "Einhunderteins"},
               {121, "Einhunderteinundzwanzig"},
               {200, "Zweihundert"},
               {1000, "Eintausend"},
               {1001, "Eintausendeins"},
               {1100, "Eintausendeinhundert"},
               {2017, "Zweitausendsiebzehn"},
               {21000, "Einundzwanzigtausend"},
               {99999, "Neunundneunzigtausendneunhundertneunundneunzig"},
               {100000, "100000"},
               {-1, "-1"}},
              kGerman);
}

// One hundred is "Cien" alone and "Ciento" before a remainder. One thousand is "Mil" without a one
// in front. Before "mil" the final "uno" is shortened, so 41021 holds both forms: "un mil" and
// then "veintiuno". From 100000 on the result is digits.
TEST(NumberTextTest, SpanishNumberInWords) {
  ExpectWords({{0, "Cero"},
               {1, "Uno"},
               {16, "Dieciséis"},
               {21, "Veintiuno"},
               {31, "Treinta y uno"},
               {100, "Cien"},
               {101, "Ciento uno"},
               {200, "Doscientos"},
               {500, "Quinientos"},
               {700, "Setecientos"},
               {900, "Novecientos"},
               {999, "Novecientos noventa y nueve"},
               {1000, "Mil"},
               {1001, "Mil uno"},
               {2000, "Dos mil"},
               {21000, "Veintiún mil"},
               {31000, "Treinta y un mil"},
               {41021, "Cuarenta y un mil veintiuno"},
               {99999, "Noventa y nueve mil novecientos noventa y nueve"},
               {100000, "100000"}},
              kSpanish);
}

// "Et" joins 21, 61 and 71 but not 81 or 91. The plural s of "vingts" and "cents" stays at the
// very end and is dropped before another number word, "mille" included; 280080 shows both forms of
// eighty. Words reach 999999 here, further than in German or Spanish.
TEST(NumberTextTest, FrenchNumberInWords) {
  ExpectWords({{0, "Zéro"},
               {17, "Dix-sept"},
               {21, "Vingt et un"},
               {22, "Vingt-deux"},
               {60, "Soixante"},
               {61, "Soixante et un"},
               {70, "Soixante-dix"},
               {71, "Soixante et onze"},
               {77, "Soixante-dix-sept"},
               {80, "Quatre-vingts"},
               {81, "Quatre-vingt-un"},
               {90, "Quatre-vingt-dix"},
               {91, "Quatre-vingt-onze"},
               {100, "Cent"},
               {101, "Cent un"},
               {180, "Cent quatre-vingts"},
               {200, "Deux cents"},
               {201, "Deux cent un"},
               {1000, "Mille"},
               {1001, "Mille un"},
               {2000, "Deux mille"},
               {21000, "Vingt et un mille"},
               {80000, "Quatre-vingt mille"},
               {200000, "Deux cent mille"},
               {280080, "Deux cent quatre-vingt mille quatre-vingts"},
               {999999, "Neuf cent quatre-vingt-dix-neuf mille neuf cent quatre-vingt-dix-neuf"},
               {1000000, "1000000"}},
              kFrench);
}

// The last word alone takes the ordinal form, so 42 keeps "Forty" and 1001 keeps "One thousand". A
// number that has no words gets digits with the suffix of OrdinalText, as -3 does.
TEST(NumberTextTest, EnglishOrdinalInWords) {
  ExpectOrdinalWords({{0, "Zeroth"},
                      {1, "First"},
                      {2, "Second"},
                      {3, "Third"},
                      {4, "Fourth"},
                      {5, "Fifth"},
                      {8, "Eighth"},
                      {9, "Ninth"},
                      {11, "Eleventh"},
                      {12, "Twelfth"},
                      {20, "Twentieth"},
                      {21, "Twenty-first"},
                      {40, "Fortieth"},
                      {42, "Forty-second"},
                      {100, "One hundredth"},
                      {1001, "One thousand first"},
                      {1000000, "One millionth"},
                      {-3, "-3rd"}},
                     kEnglish);
}

// The ending is "te" below twenty and "ste" from twenty on, chosen by the last part of the number:
// 17 gives "Siebzehnte", 100 gives "Einhundertste", and 101 ends in the irregular "erste". Past
// the range of the words the digits take a period.
TEST(NumberTextTest, GermanOrdinalInWords) {
  ExpectOrdinalWords({{0, "Nullte"},
                      {1, "Erste"},
                      {2, "Zweite"},
                      {3, "Dritte"},
                      {8, "Achte"},
                      {17, "Siebzehnte"},
                      {20, "Zwanzigste"},
                      {21, "Einundzwanzigste"},
                      {100, "Einhundertste"},
                      {101, "Einhunderterste"},
                      {1000, "Eintausendste"},
                      {100000, "100000."}},
                     kGerman);
}

// Past the range of the words the ordinal sign is still added, so 100000 differs from its cardinal
// text although 5 and 100 do not.
TEST(NumberTextTest, SpanishOrdinalInWordsAreTheCardinalWords) {
  ExpectOrdinalWords({{5, "Cinco"}, {100, "Cien"}, {100000, "100000º"}}, kSpanish);
}

// "Premier" stands for 1 alone; 21 ends in "unième". Before the ending "quatre" loses its e,
// "cinq" gains a u and "neuf" turns its f into a v, and the plural s of 80 and 200 goes. Zero
// keeps its cardinal word.
TEST(NumberTextTest, FrenchOrdinalInWords) {
  ExpectOrdinalWords({{0, "Zéro"},
                      {1, "Premier"},
                      {2, "Deuxième"},
                      {4, "Quatrième"},
                      {5, "Cinquième"},
                      {9, "Neuvième"},
                      {21, "Vingt et unième"},
                      {80, "Quatre-vingtième"},
                      {200, "Deux centième"},
                      {1000, "Millième"},
                      {1000000, "1000000e"}},
                     kFrench);
}

// The length must be a multiple of four, and padding may stand only at the end of the last group.
// One misplaced character empties the whole result, so a caller can't tell bad input from empty
// input.
TEST(NumberTextTest, DecodeBase64DecodesGroupsAndRejectsMisplacedCharacters) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {{"", ""},
                                   {"QQ==", "A"},
                                   {"QUI=", "AB"},
                                   {"QUJD", "ABC"},
                                   {"QUJDRA==", "ABCD"},
                                   {"////", "\xFF\xFF\xFF"},
                                   {"/+8=", "\xFF\xEF"},
                                   {"QUJDR", ""},
                                   {"QQ==QUJD", ""},
                                   {"=QQQ", ""},
                                   {"Q===", ""},
                                   {"QQ!=", ""},
                                   {"QQ-_", ""},
                                   {"\xC3\xA9QQ", ""},
                                   {std::string("QQ\0=", 4), ""}};
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(DecodeBase64(text), expected) << text;
  }
}

// The user locale is shared by the whole process, so each test here sets what it needs and the
// fixture undoes it.
class NumberTextLocaleTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::SetUserDefaultLocale(0); }
};

TEST_F(NumberTextLocaleTest, LocalizeDecimalSeparatorUsesTheUserLocale) {
  platform::SetUserDefaultLocale(1031);
  // A point between digits becomes the comma of the German locale, and a comma already there
  // stays.
  EXPECT_EQ(LocalizeDecimalSeparator("1.5 und 2,25"), "1,5 und 2,25");
  platform::SetUserDefaultLocale(1033);
  // The reverse holds too: under the English locale the comma in "2,25" turns into a point, so
  // either sign is read as a decimal separator. A comma meant to group thousands would not be told
  // apart.
  EXPECT_EQ(LocalizeDecimalSeparator("1.5 and 2,25"), "1.5 and 2.25");
}

TEST_F(NumberTextLocaleTest, FormatThousandsIgnoresTheLocale) {
  platform::SetUserDefaultLocale(1031);
  // German normally groups with a period, so a space here shows that the locale had no influence.
  EXPECT_EQ(FormatThousands(1234567), "1 234 567");
}

}  // namespace
}  // namespace qm
