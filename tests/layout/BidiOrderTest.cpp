#include "layout/BidiOrder.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace qm {
namespace {

// The first strong character decides, wherever it stands and whatever
// neutral or weak characters come before it; text without a strong
// character is left to right.
TEST(StartsRightToLeft, TheFirstStrongCharacterDecides) {
  const struct {
    std::u16string text;
    bool rightToLeft;
  } cases[] = {
      {u"", false},
      {u"word", false},
      {u"12, 34 - word \u05D0", false},
      {u"\u05D0 word", true},
      {u"12, (\u05D0) word", true},
      {u"\u0627\u0644 word", true},
      {u"123 456 !?", false},
      {u"\u00E9\u05D0", false},
      {u"\U00010900 word", true},  // Phoenician, beyond the basic plane
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(StartsRightToLeft(cases[i].text), cases[i].rightToLeft) << "case " << i;
  }
}

}  // namespace
}  // namespace qm
