// Font programs cut down for embedding: glyph ids stay where they were, so
// that text drawn by glyph id shows the same glyphs from the subset, and a
// face taken out of its file alone still reads as that face.
#include "platform/fonts/FontSubset.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/fonts/FontFaces.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"

namespace qm::platform {
namespace {

std::shared_ptr<IFontFace> WrittenAndOpened(const std::vector<std::uint8_t>& data,
                                            const std::filesystem::path& path) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return OpenFontFile(path.string());
}

class FontSubset : public ::testing::Test {
 protected:
  void SetUp() override {
    face = FaceFor("DejaVu Sans", false, false);
    source = FaceSourceOf(*face);
    if (!source || face->FamilyName() != "DejaVu Sans") {
      SKIP_WITHOUT_TOOL() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    }
  }
  std::shared_ptr<IFontFace> face;
  std::optional<TFaceSource> source;
  testing::TTempFolder temp;
};

TEST_F(FontSubset, KeepsTheGlyphIdsOfTheGlyphsUsed) {
  const std::vector<std::uint32_t> used = {face->GlyphIndex(U'A'), face->GlyphIndex(U'z'),
                                           face->GlyphIndex(U'\u03A9')};
  const TFontProgram program = SubsetFontFile(*source, used);
  ASSERT_TRUE(program.subset);
  EXPECT_EQ(program.outlines, TFontProgram::TOutlines::kTrueType);
  EXPECT_LT(program.data.size(), face->FontData(0).size() / 4);
  const auto subset = WrittenAndOpened(program.data, temp / "subset.ttf");
  ASSERT_TRUE(subset);
  for (std::uint32_t glyph : used) {
    EXPECT_GT(glyph, 0u);
    EXPECT_EQ(subset->GlyphAdvance(glyph), face->GlyphAdvance(glyph)) << glyph;
  }
}

TEST_F(FontSubset, StandaloneFaceReadsAsTheFace) {
  const std::vector<std::uint8_t> alone = StandaloneFace(source->path, source->faceIndex);
  const auto reopened = WrittenAndOpened(alone, temp / "alone.ttf");
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->FamilyName(), "DejaVu Sans");
  for (char32_t c : {U'a', U'W', U'\u00E9'}) {
    EXPECT_EQ(reopened->GlyphIndex(c), face->GlyphIndex(c));
    EXPECT_EQ(reopened->GlyphAdvance(reopened->GlyphIndex(c)),
              face->GlyphAdvance(face->GlyphIndex(c)));
  }
  // A face that cannot be read gives nothing rather than the wrong bytes.
  EXPECT_TRUE(StandaloneFace((temp / "missing.ttf").string(), 0).empty());
  EXPECT_TRUE(SubsetFontFile({(temp / "missing.ttf").string(), 0}, {}).data.empty());
}

}  // namespace
}  // namespace qm::platform
