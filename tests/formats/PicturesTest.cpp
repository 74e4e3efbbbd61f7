// Pictures of real documents: a metafile read from a corpus document keeps
// its bytes and stands in as a placeholder of its size, since this build has
// no metafile player.
#include <gtest/gtest.h>

#include "core/ColorReduction.h"
#include "core/Png.h"
#include "document/Shapes.h"
#include "formats/OpenSaveTestSupport.h"

namespace qm {
namespace {

TEST(PicturesTest, AnEnhancedMetafileShowsItsPlaceholderAtItsSize) {
  const std::filesystem::path file =
      testing::SharedDir() / "corpus/rtf-lo/image_with_textbox_caption.rtf";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no " << file;
  testing::TOpened opened = testing::OpenFile(file);
  ASSERT_TRUE(opened.ok);
  const TShape* metafile = nullptr;
  for (const auto& shape : opened.document->Shapes) {
    if (shape->graphic.Kind() == kGraphicMetafile) metafile = shape.get();
  }
  ASSERT_NE(metafile, nullptr);
  const std::vector<std::uint8_t> bytes = metafile->graphic.Bytes().value();
  ASSERT_GE(bytes.size(), 44u);
  EXPECT_EQ(std::string(bytes.begin() + 40, bytes.begin() + 44), " EMF");
  const TPixelSize size = metafile->NaturalPixelSize();
  TBitmap placeholder;
  ASSERT_TRUE(LoadPng(metafile->graphic.MakePngCopy(size), placeholder));
  EXPECT_EQ(placeholder.Width(), size.width);
  EXPECT_EQ(placeholder.Height(), size.height);
  EXPECT_EQ(placeholder.PixelRgb(0, size.height / 2), kPlaceholderFrameRgb);
  EXPECT_EQ(placeholder.PixelRgb(size.width / 2, size.height / 2), 0xFFFFFFu);
}

}  // namespace
}  // namespace qm
