// Colour reduction of the selected pictures.
#include "editing/PictureColors.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "core/pictures/Bitmap.h"
#include "core/pictures/ColorReduction.h"
#include "core/pictures/Png.h"
#include "document/DocGraphic.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "document/Undo.h"
#include "editing/CommandDispatcher.h"
#include "layout/SelectionQueries.h"

namespace qm {
namespace {

// The most colours asked for: 8 bits, 256 colours.
constexpr int kMostColorBits = 7;

// A shape without an anchor sits in the text and is placed by the paragraph that holds it; with
// neither an anchor nor a paragraph the answer falls back to 0.
std::int32_t ParagraphOf(const TShape& shape) {
  if (shape.anchor) return shape.anchor->start.paragraph;
  return shape.paragraph ? shape.paragraph->Index() : 0;
}

// A palette PNG of the picture with at most `colors` colours; none when the
// picture cannot be drawn.
bool ReducedGraphic(const TShape& shape, int bits, TDocGraphic& out) {
  const TPixelSize natural = shape.NaturalPixelSize();
  const TBitmap full = shape.graphic.AsBitmap(natural);
  if (full.Width() <= 0 || full.Height() <= 0) return false;
  TBitmap reduced = QuantizeBitmap(full, bits);
  ReduceToPalette(reduced);
  const std::vector<std::uint8_t> png = SavePng(reduced);
  return !png.empty() && out.AttachData(kGraphicPng, png);
}

// 56: colour bits = data.
std::uint32_t FormatPicturesWorker(TDoc& document, const TCommandArgs& args) {
  // Only the low byte of the command data counts. Clamping it here keeps 1 << (bits + 1) in
  // FormatPictures between 2 and 256, because that function does not check its argument.
  FormatPictures(document,
                 std::clamp(static_cast<int>(LowByte(DataValue(args))), 0, kMostColorBits));
  return 0;
}

}  // namespace

std::int32_t FormatPictures(TDoc& document, int bits) {
  std::vector<TShape*> pictures;
  CollectSelectedPictures(document, &pictures, nullptr, kCollectPictures);
  // `bits` is one less than the colour depth: 0 asks for 2 colours, 3 for 16, 7 for 256.
  const std::int32_t colors = 1 << (bits + 1);
  std::int32_t changed = 0;
  for (TShape* shape : pictures) {
    // A picture already within the limit is passed over, so it gets no undo step and is not
    // counted.
    if (shape->graphic.ColorCount(shape->NaturalPixelSize()) <= colors) continue;
    TDocGraphic reduced;
    // One picture that cannot be reduced stays as it is and does not stop the others.
    if (!ReducedGraphic(*shape, bits, reduced)) continue;
    TSubOperation::Execute(std::make_unique<TChangeShapeGraphicOperation>(
        document, *shape, std::move(reduced), ParagraphOf(*shape)));
    ++changed;
  }
  if (changed > 0) document.SavePostSelection();
  return changed;
}

void InstallPictureColorsWorker() { SetCommandWorker(dcFormatPictures, FormatPicturesWorker); }

}  // namespace qm
