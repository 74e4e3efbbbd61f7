// One-pixel PNG pictures.
#include "formats/PlaceholderPictures.h"

#include "core/pictures/Bitmap.h"
#include "core/pictures/Png.h"
#include "document/Shapes.h"

namespace qm {
namespace {

constexpr std::int32_t kWhite = 0xFFFFFF;

}  // namespace

std::vector<std::uint8_t> OnePixelPng(std::int32_t color) {
  TBitmap pixel;
  if (!pixel.Create(1, 1, 24)) return {};
  pixel.Row(0)[0] = static_cast<std::uint8_t>((color >> 16) & 0xFF);
  pixel.Row(0)[1] = static_cast<std::uint8_t>((color >> 8) & 0xFF);
  pixel.Row(0)[2] = static_cast<std::uint8_t>(color & 0xFF);
  return SavePng(pixel);
}

void MakeHorizontalRulePicture(TShape& shape, TPictureBacking backing) {
  TShapeProps& props = shape.props;
  props.Set(kPropHorizRule, 1);
  props.Set(kPropLine, 0);
  props.Set(kPropFilled, 1);
  if (!props.Has(kPropHeightHR)) props.Set(kPropHeightHR, kDefaultRuleHeight);
  shape.graphic = TDocGraphic{};
  shape.graphic.AttachData(kGraphicPng, OnePixelPng(props.Get(kPropFillColor, kWhite)), backing);
}

std::vector<std::uint8_t> BlankPicturePng() { return OnePixelPng(kWhite); }

bool IsBlankPicture(const TDocGraphic& graphic) {
  static const std::vector<std::uint8_t> blank = BlankPicturePng();
  return graphic.Kind() == kGraphicPng && graphic.Bytes() == blank;
}

}  // namespace qm
