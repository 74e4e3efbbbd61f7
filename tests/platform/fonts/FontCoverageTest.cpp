#include "platform/fonts/FontCoverage.h"

#include <gtest/gtest.h>

namespace qm::platform {
namespace {

TEST(FontCoverage, LatinFontsCoverLatinButNotEverything) {
  EXPECT_TRUE(FontCoversChar("DejaVu Sans", U'a'));
  EXPECT_TRUE(FontCoversChar("Liberation Serif", U'é'));
  // A private-use code point that no installed font is expected to have.
  EXPECT_FALSE(FontCoversChar("Liberation Serif", U'\U000FFFFD'));
  EXPECT_EQ(FindFamilyCoveringChar("Liberation Serif", U'\U000FFFFD'), "");
}

TEST(FontCoverage, FallbackFindsAFontForACharacterTheFontLacks) {
  // The Liberation fonts have no snowman; DejaVu Sans has one.
  const char32_t snowman = U'\u2603';
  ASSERT_FALSE(FontCoversChar("Liberation Serif", snowman));
  const std::string family = FindFamilyCoveringChar("Liberation Serif", snowman);
  ASSERT_FALSE(family.empty());
  EXPECT_TRUE(FontCoversChar(family, snowman));
}

}  // namespace
}  // namespace qm::platform

namespace qm::platform {
namespace {

TEST(FontCoverage, InstalledMeansTheExactFamily) {
  EXPECT_TRUE(IsFamilyInstalled("DejaVu Sans"));
  EXPECT_TRUE(IsFamilyInstalled("dejavu sans"));
  EXPECT_FALSE(IsFamilyInstalled("No Such Family 12345"));
  // An unknown family still resolves to some font for coverage.
  EXPECT_TRUE(FontCoversChar("No Such Family 12345", U'a'));
}

}  // namespace
}  // namespace qm::platform
