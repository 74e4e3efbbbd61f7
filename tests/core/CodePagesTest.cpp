// Tests of the Windows code-page decoders.
#include "core/CodePages.h"

#include <gtest/gtest.h>

#include <string>

namespace qm {
namespace {

TEST(CodePagesTest, Windows1252MapsItsHighControlRangeAndKeepsEveryOtherByte) {
  std::string everyByte;
  for (int byte = 0; byte < 256; ++byte) everyByte += static_cast<char>(byte);
  const std::u16string text = DecodeWindows1252(everyByte);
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

}  // namespace
}  // namespace qm
