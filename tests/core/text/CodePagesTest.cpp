// Tests of the code-page decoders.
#include "core/text/CodePages.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text/Unicode.h"

namespace qm {
namespace {

TEST(CodePagesTest, Windows1252MapsItsHighControlRangeAndKeepsEveryOtherByte) {
  std::string everyByte;
  // Bytes are added in order of value, so an index into the decoded text is also the byte it came
  // from.
  for (int byte = 0; byte < 256; ++byte) everyByte += static_cast<char>(byte);
  const std::u16string text = DecodeWindows1252(everyByte);
  // Must hold before the indexing below, which needs one UTF-16 unit per byte.
  ASSERT_EQ(text.size(), 256u);
  for (int byte = 0; byte < 256; ++byte) {
    if (byte < 0x80 || byte >= 0xA0) {
      EXPECT_EQ(text[byte], byte) << byte;
    }
  }
  EXPECT_EQ(text[0x80], u'\u20AC');  // euro sign
  EXPECT_EQ(text[0x93], u'\u201C');  // left double quotation mark
  EXPECT_EQ(text[0x9F], u'\u0178');  // Y with diaeresis
  for (const int undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
    EXPECT_EQ(text[undefined], undefined) << "undefined byte " << undefined << " keeps its C1 code";
  }
}

TEST(CodePagesTest, SingleBytePagesDecodeByTheirOwnTablesWithoutBestFit) {
  struct TCase {
    int codePage;
    unsigned char byte;
    char16_t expected;
  };
  // A byte without a character normally becomes U+FFFD, as 0xAA does in 1253, but 0x81 in the same
  // page keeps its C1 code.
  const TCase cases[] = {
      {1250, 0x8A, u'\u0160'}, {1250, 0xB9, u'\u0105'}, {1250, 0xF8, u'\u0159'},
      {1251, 0xC0, u'\u0410'}, {1251, 0xFF, u'\u044F'}, {1251, 0x88, u'\u20AC'},
      {1252, 0x9C, u'\u0153'}, {1253, 0xC1, u'\u0391'}, {1253, 0xA2, u'\u0386'},
      {1253, 0xAA, u'\uFFFD'}, {1254, 0xF0, u'\u011F'}, {1254, 0xDD, u'\u0130'},
      {1255, 0xE0, u'\u05D0'}, {1255, 0xA4, u'\u20AA'}, {1255, 0xD9, u'\uFFFD'},
      {1256, 0xC7, u'\u0627'}, {1256, 0x81, u'\u067E'}, {1257, 0xC0, u'\u0104'},
      {1257, 0xA1, u'\uFFFD'}, {1258, 0xD2, u'\u0309'}, {874, 0xA1, u'\u0E01'},
      {874, 0xFC, u'\uFFFD'},  {1253, 0x81, u'\u0081'},
  };
  for (const TCase& c : cases) {
    const std::u16string text =
        DecodeCodePage(std::string(1, static_cast<char>(c.byte)), c.codePage);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0], c.expected) << c.codePage << " byte " << int{c.byte};
  }
  EXPECT_EQ(DecodeCodePage("A\xC0", 1361), u"A\u00C0") << "an unsupported page reads as 1252";
}

TEST(CodePagesTest, DoubleBytePagesDecodePairsAndMarkBrokenOnes) {
  // The second pair ends in 0x5C, the ASCII backslash, which must be taken as a trail byte. The
  // literal is split because "\x5Ca" would be read as one longer escape.
  EXPECT_EQ(Utf16ToUtf8(DecodeCodePage("\x82\xA0\x83\x5C"
                                       "a",
                                       932)),
            "\xE3\x81\x82\xE3\x82\xBD"
            "a");
  EXPECT_EQ(Utf16ToUtf8(DecodeCodePage("\xD6\xD0", 936)), "\xE4\xB8\xAD");
  EXPECT_EQ(Utf16ToUtf8(DecodeCodePage("\xB0\xA1", 949)), "\xEA\xB0\x80");
  EXPECT_EQ(Utf16ToUtf8(DecodeCodePage("\xA4\xA4", 950)), "\xE4\xB8\xAD");
  // A lead byte at the end of the text has no partner and gives one U+FFFD; the 'x' before it
  // survives.
  const std::u16string broken = DecodeCodePage("x\x82", 932);
  ASSERT_EQ(broken.size(), 2u);
  EXPECT_EQ(broken[1], u'\uFFFD');
  EXPECT_TRUE(IsLeadByte(932, 0x82));
  // Lead bytes depend on the page: 0xA0 starts a pair in 936 but not in 932, and 0x82 starts none
  // in 1252.
  EXPECT_FALSE(IsLeadByte(932, 0xA0));
  EXPECT_TRUE(IsLeadByte(936, 0xA0));
  EXPECT_FALSE(IsLeadByte(1252, 0x82));
}

TEST(CodePagesTest, CharacterSetsNameTheirCodePages) {
  const std::pair<int, int> cases[] = {
      {0, 1252},   {238, 1250}, {204, 1251}, {161, 1253}, {162, 1254}, {177, 1255},
      {178, 1256}, {186, 1257}, {163, 1258}, {222, 874},  {128, 932},  {134, 936},
      {129, 949},  {136, 950},  {2, 0},      {1, 0},      {77, 0},     {255, 0}};
  // Code page 0 means that the character set names no page, so a caller must choose one itself.
  for (const auto& [charset, codePage] : cases)
    EXPECT_EQ(CodePageOfCharset(charset), codePage) << charset;
}

TEST(CodePagesTest, MacBytesBecomeWindowsBytes) {
  std::string text = "\x80\x8E\xA5x";
  // Works in place and byte for byte, so the length stays the same; 0xA5 and the ASCII 'x' come
  // out unchanged.
  TranslateHighBytes(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
  EXPECT_EQ(text, "\xC4\xE9\xA5x");
}

}  // namespace
}  // namespace qm
