// Tests of the RTF control-word table, its lookup, the word scanner and the
// hexadecimal conversions.
#include "formats/rtf/RtfKeywords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace qm {
namespace {

// Scans the control word at the start of `text` (a copy the scanner may fold).
struct TScanned {
  // Held beside the word because the scanner takes a bare pointer to this buffer and folds the
  // word in it; the case test reads the folded letters back from here.
  std::vector<std::uint8_t> bytes;
  TRtfWord word;
};

// Searches linearly for the exact text, so the expected indices do not depend on the lookup under
// test. Gives -1 for an absent word, as FindRtfKeyword does.
int IndexOf(std::string_view word) {
  const auto at = std::find(RtfKeywords.begin(), RtfKeywords.end(), word);
  return at == RtfKeywords.end() ? -1 : static_cast<int>(at - RtfKeywords.begin());
}

TScanned Scan(const std::string& text) {
  TScanned scanned;
  scanned.bytes.assign(text.begin(), text.end());
  // The scanner is given no length, so the zeros stop it when the text ends in the word itself,
  // with a little room for looking ahead.
  scanned.bytes.insert(scanned.bytes.end(), 4, 0);
  ScanRtfControlWord(scanned.bytes.data(), scanned.word);
  return scanned;
}

TEST(RtfKeywordsTest, TableIsSortedWithoutDuplicatesAndEveryWordFindsItsOwnIndex) {
  ASSERT_EQ(RtfKeywords.size(), 491u);
  EXPECT_TRUE(std::is_sorted(RtfKeywords.begin(), RtfKeywords.end()));
  // In a sorted table equal words are neighbours, so comparing adjacent pairs finds every
  // duplicate.
  EXPECT_EQ(std::adjacent_find(RtfKeywords.begin(), RtfKeywords.end()), RtfKeywords.end());
  for (int k = 0; k < kRtfKeywordCount; ++k) {
    const std::string word(RtfKeywords[static_cast<std::size_t>(k)]);
    ASSERT_TRUE(std::all_of(word.begin(), word.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || c == '1';
    })) << word;
    // The blank ends the word, so the scan covers exactly the table's text and must lead back to
    // index k.
    EXPECT_EQ(FindRtfKeyword(Scan(word + " ").word), k) << word;
  }
}

TEST(RtfKeywordsTest, IndicesThatReaderAndWriterShareStayFixed) {
  // "widowctrl" sits between "widctlpar" and "wmetafile", so the words after
  // it keep the indices the program's own words are known by.
  const std::pair<std::string_view, int> fixed[] = {{"aenddoc", 0},
                                                    {"autosavedorigfmt", 26},
                                                    {"b", 28},
                                                    {"bin", 29},
                                                    {"cell", 74},
                                                    {"clippybank", 91},
                                                    {"collapsedh", 107},
                                                    {"par", 289},
                                                    {"row", 335},
                                                    {"svgdata", 409},
                                                    {"u", 453},
                                                    {"uc", 454},
                                                    {"widctlpar", 481},
                                                    {"widowctrl", 482},
                                                    {"wmetafile", 483},
                                                    {"wrttarg", 484},
                                                    {"wrttargtype", 486},
                                                    {"xe", 487},
                                                    {"zoomtofitpage", 490}};
  // Adding or removing a word moves every index after it: one more word before "par" would turn
  // 289 into 290 and fail here.
  for (const auto& [word, index] : fixed) EXPECT_EQ(IndexOf(word), index) << word;
  EXPECT_TRUE(IsRtfDestinationWord(RtfKw("xe")));
  EXPECT_TRUE(IsRtfDestinationWord(RtfKw("svgdata")));
  EXPECT_FALSE(IsRtfDestinationWord(RtfKw("par")));
  // The neighbours 481 and 482 fall on different sides of this test, so a boundary that is off by
  // one shows.
  EXPECT_TRUE(IsRtfListLevelWord(RtfKw("widctlpar")));
  EXPECT_TRUE(IsRtfListLevelWord(RtfKw("ulthdashdd")));
  EXPECT_FALSE(IsRtfListLevelWord(RtfKw("widowctrl")));
}

TEST(RtfKeywordsTest, UnknownWordsAreNotFound) {
  // Near misses: "a" sorts before the first word, "zz" after the last, and "parx" only begins with
  // a known word.
  for (const char* word : {"zz ", "xyzzy ", "parx ", "a ", "pnlvlbody ", "ansi "}) {
    EXPECT_EQ(FindRtfKeyword(Scan(word).word), -1) << word;
  }
}

TEST(RtfKeywordsTest, ScannerFoldsCaseInPlaceAndDelimitsTheParameter) {
  TScanned upper = Scan("PAR\\x");
  EXPECT_EQ(FindRtfKeyword(upper.word), RtfKw("par"));
  // The fold changes the caller's own bytes, so the scanner needs writable memory.
  EXPECT_EQ(std::string(upper.bytes.begin(), upper.bytes.begin() + 3), "par");

  struct TCase {
    const char* text;
    // Offset after the word, its parameter and one delimiting blank. "fs24 x" gives 5, "fs24\par"
    // only 4, since a backslash starts the next word.
    std::int32_t end;
    // Counts the sign too: "-720" is 4 long, and a lone "-" is 1.
    std::int32_t paramLength;
    std::int32_t value;
    // Equals the value when a parameter is written and 1 when none is, so "b" switches on while
    // "b0" stays 0.
    std::int32_t orDefault;
  };
  // The last case exceeds a signed 32-bit number: 4294967295 wraps to -1. A lone minus in "b-"
  // counts as a written parameter of 0, not as a missing one.
  const TCase cases[] = {
      {"fs24 x", 5, 2, 24, 24}, {"fs24\\par", 4, 2, 24, 24},
      {"par x", 4, 0, 0, 1},    {"li-720\\", 6, 4, -720, -720},
      {"b-\\", 2, 1, 0, 0},     {"b\\", 1, 0, 0, 1},
      {"b0 ", 3, 1, 0, 0},      {"u4294967295 ", 12, 10, -1, -1},
  };
  for (const TCase& c : cases) {
    const TScanned scanned = Scan(c.text);
    EXPECT_EQ(scanned.word.end, c.end) << c.text;
    EXPECT_EQ(RtfParamLength(scanned.word), c.paramLength) << c.text;
    EXPECT_EQ(RtfParamValue(scanned.word), c.value) << c.text;
    EXPECT_EQ(RtfParamOrDefault(scanned.word), c.orDefault) << c.text;
  }
}

TEST(RtfKeywordsTest, ReadyMadeWordsAndCharacterTests) {
  // The ready-made words must be found just as if the scanner had produced them.
  EXPECT_EQ(FindRtfKeyword(RtfParWord()), RtfKw("par"));
  EXPECT_EQ(FindRtfKeyword(RtfRowWord()), RtfKw("row"));
  EXPECT_EQ(FindRtfKeyword(RtfCellWord()), RtfKw("cell"));
  EXPECT_EQ(RtfParamOrDefault(RtfCellWord()), 1);

  const auto bytes = [](const char* text) { return reinterpret_cast<const std::uint8_t*>(text); };
  EXPECT_TRUE(IsRtfIgnorableGroup(bytes("{\\*\\x")));
  EXPECT_FALSE(IsRtfIgnorableGroup(bytes("{\\b ")));
  // The class is the first letter in lower case; an escape such as \'e9, or text without a
  // backslash, gives 0.
  EXPECT_EQ(RtfControlCharClass(bytes("\\Par")), 'p');
  EXPECT_EQ(RtfControlCharClass(bytes("\\'e9")), 0);
  EXPECT_EQ(RtfControlCharClass(bytes("x")), 0);
}

TEST(RtfKeywordsTest, HexadecimalConversions) {
  const std::string text = "4a5Bxy";
  const auto* position = reinterpret_cast<const std::uint8_t*>(text.c_str());
  std::uint8_t out[10] = {};
  // Digits of either case are taken in pairs: 4a and 5B give two bytes, and the position moves
  // four characters on to the "x".
  EXPECT_EQ(HexToBytes(position, out, 10), 2);
  EXPECT_EQ(out[0], 0x4A);
  EXPECT_EQ(out[1], 0x5B);
  EXPECT_EQ(*position, 'x');
  EXPECT_EQ(HexToBytes(position, out, 0), 0);

  // A pair whose second character is no digit is not decoded.
  const std::string odd = "4ax";
  position = reinterpret_cast<const std::uint8_t*>(odd.c_str());
  EXPECT_EQ(HexToBytes(position, out, 10), 1);
  EXPECT_EQ(*position, 'x');

  std::string escapes = "\\'e9\\'e8";
  // Decodes in place: each four-character escape becomes one byte at the front of the buffer. The
  // result is 0 when all eight characters decode.
  EXPECT_EQ(DecodeRtfHexRun(reinterpret_cast<std::uint8_t*>(escapes.data()), 8), 0);
  EXPECT_EQ(static_cast<std::uint8_t>(escapes[0]), 0xE9);
  EXPECT_EQ(static_cast<std::uint8_t>(escapes[1]), 0xE8);

  std::string broken = "\\'e9\\'zz";
  // The first escape is good, but "zz" is not hexadecimal, so the four characters of the second
  // escape make the result 4.
  EXPECT_EQ(DecodeRtfHexRun(reinterpret_cast<std::uint8_t*>(broken.data()), 8), 4);

  const std::uint8_t data[] = {0x00, 0xFF};
  // Two digits for each of the two bytes and a terminating zero.
  char hex[5] = {};
  BytesToHex(data, hex, 2);
  EXPECT_STREQ(hex, "00ff");
}

}  // namespace
}  // namespace qm
