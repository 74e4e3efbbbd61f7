// Pictures on the canvas: decoded pixels in the rectangle, faded copies, and
// the placeholders and messages that stand for what cannot be shown, with
// every draw counted.
#include "layout/PicturePainting.h"

#include <gtest/gtest.h>

#include "core/pictures/Png.h"
#include "document/Shapes.h"
#include "layout/PaintTestSupport.h"

namespace qm::painttest {
namespace {

using TBytes = std::vector<std::uint8_t>;

// Draws shapes with DrawShapePicture into memory canvases and checks the pixels, the bitmaps
// recorded and the text of placeholders. RedPng encodes a tiny bitmap so that a picture that
// really decodes is at hand, and the fixture's Picture attaches such bytes, or damaged ones, to a
// new shape of the document. The graphic's use count is read after the draws, as placeholders
// count too.
TBytes RedPng() {
  TBitmap bitmap;
  EXPECT_TRUE(bitmap.Create(2, 2, 24));
  for (std::int32_t y = 0; y < 2; ++y) {
    for (std::int32_t x = 0; x < 2; ++x) bitmap.Row(y)[3 * x + 2] = 200;
  }
  return SavePng(bitmap);
}

class PicturePainting : public PaintFixture {
 protected:
  // The document owns the shape through a pointer, so the reference holds when more shapes are
  // added. Attaching must succeed even for damaged bytes; they fail only when drawn.
  TShape& Picture(std::uint8_t kind, const TBytes& bytes) {
    doc.Shapes.push_back(std::make_unique<TShape>());
    EXPECT_TRUE(doc.Shapes.back()->graphic.AttachData(kind, bytes, TPictureBacking::kMemory));
    return *doc.Shapes.back();
  }
  TMemoryCanvas canvas{100, 80};
  // Leaves a margin of 10 pixels, so 5, 5 lies outside the picture and 10, 40 on its left edge.
  const TBoxRect rect{10, 10, 90, 70};
};

TEST_F(PicturePainting, DecodedPicturesFillTheRectangleAndCountTheirDraws) {
  const TShape& shape = Picture(kGraphicPng, RedPng());
  DrawShapePicture(canvas, doc, shape, rect, 0);
  ASSERT_EQ(canvas.pictures.size(), 1u);
  EXPECT_EQ(canvas.At(50, 40), MakeRgb(200, 0, 0));
  EXPECT_EQ(canvas.At(5, 5), MakeRgb(255, 255, 255));
  EXPECT_EQ(shape.graphic.UseCount(), 1);
  DrawShapePicture(canvas, doc, shape, rect, kPictureFaded);
  // Each channel moves seven tenths of the way to 255 and the fraction is dropped: 200 + 0.7 × 55
  // = 238.5 gives 238, and 0.7 × 255 = 178.5 gives 178.
  EXPECT_EQ(canvas.At(50, 40), MakeRgb(238, 178, 178)) << "lightened seven tenths";
  EXPECT_EQ(shape.graphic.UseCount(), 2);
}

TEST_F(PicturePainting, WhatCannotBeShownShowsAPlaceholderOrItsMessage) {
  struct TCase {
    const char* name;
    std::uint8_t kind;
    TBytes bytes;
    std::u16string description;
    std::u32string text;
  };
  // The texts are the glyphs recorded by the canvas, where the spaces of the SVG message do not
  // appear. A description takes the place of the word "Picture".
  const TCase cases[] = {
      {"damaged PNG", kGraphicPng, {0x89, 'P', 'N', 'G'}, u"", U"Picture"},
      {"metafile", kGraphicMetafile, {1, 0, 0, 0}, u"Logo", U"Logo"},
      {"not an SVG drawing", kGraphicSvg, {'<', 'p', '/', '>'}, u"", U"ErrordisplayingSVG."},
  };
  for (const TCase& c : cases) {
    TMemoryCanvas target(100, 80);
    TShape& shape = Picture(c.kind, c.bytes);
    shape.props.description = c.description;
    DrawShapePicture(target, doc, shape, rect, 0);
    EXPECT_TRUE(target.pictures.empty()) << c.name;
    EXPECT_EQ(target.AllText(), c.text) << c.name;
    EXPECT_EQ(shape.graphic.Bytes(), c.bytes) << c.name << ": the bytes stay for saving";
    EXPECT_EQ(shape.graphic.UseCount(), 1) << c.name;
  }
  // A placeholder is framed unless its shape is selected.
  TMemoryCanvas framed(100, 80), selected(100, 80);
  const TShape& metafile = Picture(kGraphicMetafile, {1, 0, 0, 0});
  DrawShapePicture(framed, doc, metafile, rect, 0);
  DrawShapePicture(selected, doc, metafile, rect, kPictureSelected);
  EXPECT_NE(framed.At(10, 40), MakeRgb(255, 255, 255));
  EXPECT_EQ(selected.At(10, 40), MakeRgb(255, 255, 255));
}

TEST_F(PicturePainting, TheViewCanShowPlaceholdersInsteadOfPictures) {
  // The PNG is a good one, so only this option can cause the placeholder. TearDown restores the
  // options.
  ViewOptions().picturePlaceholders = true;
  DrawShapePicture(canvas, doc, Picture(kGraphicPng, RedPng()), rect, 0);
  EXPECT_TRUE(canvas.pictures.empty());
  EXPECT_EQ(canvas.AllText(), U"Picture");
}

}  // namespace
}  // namespace qm::painttest
