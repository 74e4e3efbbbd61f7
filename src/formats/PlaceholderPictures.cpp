// One-pixel PNG pictures.
#include "formats/PlaceholderPictures.h"

#include <charconv>

#include "core/pictures/Bitmap.h"
#include "core/pictures/Png.h"
#include "core/text/CharClasses.h"
#include "document/ContentStream.h"
#include "document/ObjectRefs.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"

namespace qm {
namespace {

constexpr std::int32_t kWhite = 0xFFFFFF;

}  // namespace

std::vector<std::uint8_t> OnePixelPng(std::int32_t color) {
  TBitmap pixel;
  if (!pixel.Create(1, 1, 24)) return {};
  // The row holds blue, green, red while the colour has red in its low byte, so 0x0000FF is stored
  // as 00 00 FF.
  pixel.Row(0)[0] = static_cast<std::uint8_t>((color >> 16) & 0xFF);
  pixel.Row(0)[1] = static_cast<std::uint8_t>((color >> 8) & 0xFF);
  pixel.Row(0)[2] = static_cast<std::uint8_t>(color & 0xFF);
  return SavePng(pixel);
}

void InitHorizRuleProps(TShapeProps& props) {
  // The type has the lowest id, so the sorted pairs keep it first.
  props.Set(kPropShapeType, 1);
  if (props.Get(kPropHeightHR, 0) <= 0) props.Set(kPropHeightHR, kDefaultRuleHeight);
  props.Set(kPropFilled, 1);
  props.Set(kPropLine, 0);
  props.Set(kPropStandardHR, 1);
  props.Set(kPropNoShadeHR, 1);
  props.Set(kPropHorizRule, 1);
}

const TShape* LoneHorizontalLine(const TPar& paragraph) {
  const TShape* line = nullptr;
  TContentWalker walker(paragraph.content, 0);
  for (TStreamItem item; walker.Next(item);) {
    if (!item.IsCharacter()) continue;
    if (item.isTag && item.code == kTagSpecialChar && item.value == kSpecialParMark) continue;
    const TShape* shape =
        item.isTag && item.code == kTagShape ? ObjectFromRef<TShape>(item.value) : nullptr;
    // A second character of whatever kind, or one that is not a horizontal line, settles the
    // answer as null.
    if (line || !shape || !shape->IsHorizontalLine()) return nullptr;
    line = shape;
  }
  return line;
}

// Scans for the two literal prefixes instead of parsing RTF: the name ends where the value prefix
// begins, and the value at the next closing brace. A group cut short ends the scan and keeps what
// was read before it.
TShapeProps ShapePropsFromRtfGroups(std::string_view groups) {
  constexpr std::string_view kName = "{\\sp{\\sn ";
  constexpr std::string_view kValue = "}{\\sv ";
  TShapeProps props;
  for (std::size_t at = groups.find(kName); at != std::string_view::npos;
       at = groups.find(kName, at)) {
    at += kName.size();
    const std::size_t nameEnd = groups.find(kValue, at);
    if (nameEnd == std::string_view::npos) break;
    const std::string_view name = groups.substr(at, nameEnd - at);
    const std::size_t valueAt = nameEnd + kValue.size();
    const std::size_t valueEnd = groups.find('}', valueAt);
    if (valueEnd == std::string_view::npos) break;
    std::int32_t value = 0;
    const char* first = groups.data() + valueAt;
    const char* last = groups.data() + valueEnd;
    const auto [end, error] = std::from_chars(first, last, value);
    const int id = ShapePropCodeByName(name);
    // The number has to fill the whole value: "30" is taken, while "30x" and an empty value are
    // skipped.
    if (id >= 0 && error == std::errc() && end == last) props.Set(id, value);
    at = valueEnd;
  }
  return props;
}

void MakeHorizontalRulePicture(TShape& shape, TPictureBacking backing) {
  TShapeProps& props = shape.props;
  InitHorizRuleProps(props);
  // Starting from a fresh graphic drops whatever picture the shape held before.
  shape.graphic = TDocGraphic{};
  shape.graphic.AttachData(kGraphicPng, OnePixelPng(props.Get(kPropFillColor, kWhite)), backing);
}

std::vector<std::uint8_t> BlankPicturePng() { return OnePixelPng(kWhite); }

bool IsBlankPicture(const TDocGraphic& graphic) {
  // Built once and kept. The comparison is of encoded bytes, so a white pixel encoded in another
  // way does not count as blank.
  static const std::vector<std::uint8_t> blank = BlankPicturePng();
  return graphic.Kind() == kGraphicPng && graphic.Bytes() == blank;
}

}  // namespace qm
