#include "editing/PictureColors.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "core/pictures/Bitmap.h"
#include "core/Files.h"
#include "core/pictures/Png.h"
#include "core/text/Unicode.h"
#include "document/DocGraphic.h"
#include "document/Shapes.h"
#include "editing/EditingTestSupport.h"
#include "support/TempFiles.h"

namespace qm::test {
namespace {

// A 16 x 16 picture of 256 colours (red and green ramps).
std::vector<std::uint8_t> ColourfulPng() {
  TBitmap bitmap;
  EXPECT_TRUE(bitmap.Create(16, 16, 24));
  for (std::int32_t y = 0; y < 16; ++y) {
    std::uint8_t* row = bitmap.Row(y);
    for (std::int32_t x = 0; x < 16; ++x) {
      row[3 * x] = 0;
      row[3 * x + 1] = static_cast<std::uint8_t>(y * 16);
      row[3 * x + 2] = static_cast<std::uint8_t>(x * 16);
    }
  }
  return SavePng(bitmap);
}

class PictureColors : public EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    SetTempFolder(Utf8ToUtf16(temp_.Path().string()));
  }
  testing::TTempFolder temp_;
};

// Pictures with more colours than asked for are reduced to that many;
// those with fewer keep their bytes; Undo brings the old picture back.
TEST_F(PictureColors, OnlyPicturesWithTooManyColoursAreReduced) {
  P(u"# and #");
  const std::vector<std::uint8_t> png = ColourfulPng();
  for (const auto& shape : doc.Shapes) {
    ASSERT_TRUE(shape->graphic.AttachData(kGraphicPng, png));
    shape->props.naturalWidth = shape->props.naturalHeight = 240;
  }
  TShape& first = *doc.Shapes.front();
  const TPixelSize natural = first.NaturalPixelSize();
  ASSERT_GT(first.graphic.ColorCount(natural), 16);
  Select(doc, {R(0, 0, 0, 1)});
  const std::string before = Dump();

  PerformCommand(doc, dcFormatPictures, reinterpret_cast<void*>(3));  // 16 colours
  EXPECT_LE(first.graphic.ColorCount(natural), 16);
  EXPECT_EQ(doc.Shapes.back()->graphic.Bytes(), png);  // not selected
  ASSERT_EQ(doc.UndoList.size(), 1u);
  doc.Undo();
  EXPECT_EQ(first.graphic.Bytes(), png);
  EXPECT_EQ(Dump(), before);

  doc.UndoList.clear();
  PerformCommand(doc, dcFormatPictures, reinterpret_cast<void*>(7));  // 256 colours: enough
  EXPECT_TRUE(doc.UndoList.empty());
}

}  // namespace
}  // namespace qm::test
