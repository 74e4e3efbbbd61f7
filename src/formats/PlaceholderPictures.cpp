// One-pixel PNG pictures.
#include "formats/PlaceholderPictures.h"

#include <zlib.h>

#include "document/Shapes.h"

namespace qm {
namespace {

constexpr std::int32_t kWhite = 0xFFFFFF;
constexpr std::int32_t kDefaultRuleHeight = 30;

void PutBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutPngChunk(std::vector<std::uint8_t>& out, const char* type,
                 const std::vector<std::uint8_t>& data) {
  PutBigEndian32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0, out.data() + typeAt, static_cast<uInt>(4 + data.size()));
  PutBigEndian32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::vector<std::uint8_t> OnePixelPng(std::int32_t color) {
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutBigEndian32(header, 1);
  PutBigEndian32(header, 1);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB
  PutPngChunk(png, "IHDR", header);
  const std::uint8_t scanline[] = {0, static_cast<std::uint8_t>(color & 0xFF),
                                   static_cast<std::uint8_t>((color >> 8) & 0xFF),
                                   static_cast<std::uint8_t>((color >> 16) & 0xFF)};
  std::vector<std::uint8_t> compressed(compressBound(sizeof scanline));
  uLongf size = compressed.size();
  compress2(compressed.data(), &size, scanline, sizeof scanline, Z_BEST_COMPRESSION);
  compressed.resize(size);
  PutPngChunk(png, "IDAT", compressed);
  PutPngChunk(png, "IEND", {});
  return png;
}

void InitHorizontalRuleShape(TShape& shape) {
  TShapeProps& props = shape.props;
  props.Set(kPropHorizRule, 1);
  props.Set(kPropLine, 0);
  props.Set(kPropFilled, 1);
  if (!props.Has(kPropHeightHR)) props.Set(kPropHeightHR, kDefaultRuleHeight);
  shape.graphic = TDocGraphic{};
  shape.graphic.kind = kGraphicPng;
  shape.graphic.data = OnePixelPng(props.Get(kPropFillColor, kWhite));
}

std::vector<std::uint8_t> BlankPicturePng() { return OnePixelPng(kWhite); }

bool IsBlankPicture(const TDocGraphic& graphic) {
  static const std::vector<std::uint8_t> blank = BlankPicturePng();
  return graphic.kind == kGraphicPng && graphic.data == blank;
}

}  // namespace qm
