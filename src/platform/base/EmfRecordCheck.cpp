#include "platform/base/EmfRecordCheck.h"

#include <array>
#include <cstddef>

#include "platform/base/Limits.h"

namespace qm::platform {

namespace {

// Record kinds, by their number in the file.
enum : std::uint32_t {
  kHeader = 1,
  kPolyBezier = 2,
  kPolyLineTo = 6,
  kPolyPolyline = 7,
  kPolyPolygon = 8,
  kEndOfFile = 14,
  kCreatePalette = 49,
  kSetPaletteEntries = 50,
  kPolyDraw = 56,
  kComment = 70,
  kFillRegion = 71,
  kFrameRegion = 72,
  kInvertRegion = 73,
  kPaintRegion = 74,
  kExtSelectClipRegion = 75,
  kBitBlt = 76,
  kStretchBlt = 77,
  kMaskBlt = 78,
  kPlgBlt = 79,
  kSetDiBitsToDevice = 80,
  kStretchDiBits = 81,
  kExtTextOutA = 83,
  kExtTextOutW = 84,
  kPolyBezier16 = 85,
  kPolyLineTo16 = 89,
  kPolyPolyline16 = 90,
  kPolyPolygon16 = 91,
  kPolyDraw16 = 92,
  kCreateMonoBrush = 93,
  kCreateDibPatternBrush = 94,
  kExtCreatePen = 95,
  kPolyTextOutA = 96,
  kPolyTextOutW = 97,
  kSmallTextOut = 108,
  kAlphaBlend = 114,
  kTransparentBlt = 116,
  kGradientFill = 118,
  kCreateColorSpaceW = 122,
  kLastKnownRecord = 122,
};

// Text options.
constexpr std::uint32_t kGlyphIndex = 0x0010;
constexpr std::uint32_t kNoRectangle = 0x0100;
constexpr std::uint32_t kSmallChars = 0x0200;
constexpr std::uint32_t kVerticalAdvances = 0x2000;

// The length of the fields of each record kind that the converter reads at
// fixed places; a kind not listed has none beyond its type and size.
constexpr std::array<std::uint32_t, kLastKnownRecord + 1> kFixedLength = [] {
  std::array<std::uint32_t, kLastKnownRecord + 1> length{};
  length.fill(8);
  length[kHeader] = 88;
  for (std::uint32_t type = kPolyBezier; type <= kPolyLineTo; ++type) length[type] = 28;
  length[kPolyPolyline] = length[kPolyPolygon] = 32;
  for (std::uint32_t type = 9; type <= 13; ++type) length[type] = 16;  // extents and origins
  length[kEndOfFile] = 20;
  length[15] = 20;  // set pixel
  for (std::uint32_t type = 16; type <= 22; ++type) length[type] = 12;  // modes and flags
  length[23] = 32;  // colour adjustment
  length[24] = length[25] = 12;  // text and background colour
  length[26] = length[27] = 16;  // clip offset, move to
  length[29] = length[30] = 24;  // clip rectangles
  length[31] = length[32] = 24;  // scaled extents
  length[34] = 12;  // restore
  length[35] = 32;  // world transform
  length[36] = 36;  // changed world transform
  length[37] = length[40] = 12;  // select, delete
  length[38] = 28;  // pen
  length[39] = 24;  // brush
  length[41] = 28;  // angle arc
  length[42] = length[43] = 24;  // ellipse, rectangle
  length[44] = 32;  // rounded rectangle
  length[45] = length[46] = length[47] = length[55] = 40;  // arcs, chord, pie
  length[48] = 12;  // select palette
  length[kCreatePalette] = 16;
  length[kSetPaletteEntries] = 20;
  length[51] = 16;  // resize palette
  length[53] = 24;  // flood fill
  length[54] = 16;  // line to
  length[kPolyDraw] = 28;
  length[57] = length[58] = 12;  // arc direction, miter limit
  length[62] = length[63] = length[64] = 24;  // fill and stroke paths
  length[67] = 12;  // clip path
  length[kComment] = 12;
  length[kFillRegion] = 32;
  length[kFrameRegion] = 40;
  length[kInvertRegion] = length[kPaintRegion] = 28;
  length[kExtSelectClipRegion] = 16;
  length[kBitBlt] = 100;
  length[kStretchBlt] = 108;
  length[kMaskBlt] = 128;
  length[kPlgBlt] = 140;
  length[kSetDiBitsToDevice] = 76;
  length[kStretchDiBits] = 80;
  length[82] = 104;  // font
  length[kExtTextOutA] = length[kExtTextOutW] = 76;
  for (std::uint32_t type = kPolyBezier16; type <= kPolyLineTo16; ++type) length[type] = 28;
  length[kPolyPolyline16] = length[kPolyPolygon16] = 32;
  length[kPolyDraw16] = 28;
  length[kCreateMonoBrush] = length[kCreateDibPatternBrush] = 32;
  length[kExtCreatePen] = 52;
  length[kPolyTextOutA] = length[kPolyTextOutW] = 40;
  length[98] = length[100] = length[101] = 12;  // colour management
  length[99] = 340;  // colour space
  length[104] = 48;  // pixel format
  length[kSmallTextOut] = 36;
  length[kAlphaBlend] = length[kTransparentBlt] = 108;
  length[115] = 12;  // layout
  length[kGradientFill] = 36;
  length[kCreateColorSpaceW] = 608;
  return length;
}();

// One record: its bytes, as long as its size says.
class TRecord {
 public:
  explicit TRecord(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t Size() const { return bytes_.size(); }

  // The field at `at`, which lies within the record.
  std::uint32_t U32(std::size_t at) const {
    return bytes_[at] | (bytes_[at + 1] << 8) | (bytes_[at + 2] << 16) |
           (static_cast<std::uint32_t>(bytes_[at + 3]) << 24);
  }
  std::int32_t S32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }
  std::uint16_t U16(std::size_t at) const {
    return static_cast<std::uint16_t>(bytes_[at] | (bytes_[at + 1] << 8));
  }

  // Whether `count` items of `each` bytes from `offset` lie within the record.
  // The counts come from 32-bit fields, the item sizes are small: no product
  // overflows.
  bool Holds(std::uint64_t offset, std::uint64_t count, std::uint64_t each) const {
    return offset <= Size() && count * each <= Size() - offset;
  }

  // Whether a bitmap whose header is `cbBmi` bytes at `offBmi` and whose
  // pixels are `cbBits` bytes at `offBits` lies within the record, with a
  // header, colour table and pixel rows as long as the header says. No
  // header means no bitmap.
  bool HoldsBitmap(std::uint32_t offBmi, std::uint32_t cbBmi, std::uint32_t offBits,
                   std::uint32_t cbBits, std::uint32_t usage) const;

  // Whether a region of `cbRgnData` bytes at `at` lies within the record and
  // holds the rectangles its header counts.
  bool HoldsRegion(std::size_t at, std::uint32_t cbRgnData) const {
    constexpr std::uint32_t kRegionHeader = 32;
    return cbRgnData >= kRegionHeader && Holds(at, cbRgnData, 1) &&
           std::uint64_t{U32(at + 8)} * 16 <= cbRgnData - kRegionHeader;
  }

  // Whether a text's characters and advances lie within the record: the
  // text's fields start at `at`.
  bool HoldsText(std::size_t at, bool wide) const {
    const std::uint32_t count = U32(at + 8);
    const std::uint32_t options = U32(at + 16);
    const std::uint64_t charBytes = wide || (options & kGlyphIndex) ? 2 : 1;
    const std::uint64_t advanceBytes = options & kVerticalAdvances ? 8 : 4;
    return Holds(U32(at + 12), count, charBytes) && Holds(U32(at + 36), count, advanceBytes);
  }

  // Whether the points of a polyline or polygon set lie within the record:
  // the set count at 24, the point count at 28, the sizes from 32 on.
  bool HoldsPolygons(std::uint64_t pointBytes) const {
    const std::uint32_t polygons = U32(24);
    const std::uint32_t points = U32(28);
    if (!Holds(32, polygons, 4) || !Holds(32 + std::uint64_t{polygons} * 4, points, pointBytes)) {
      return false;
    }
    std::uint64_t counted = 0;
    for (std::uint32_t i = 0; i < polygons; ++i) counted += U32(32 + std::size_t{i} * 4);
    return counted <= points;
  }

  bool HoldsEmfPlusRecords() const;

 private:
  std::span<const std::uint8_t> bytes_;
};

bool TRecord::HoldsBitmap(std::uint32_t offBmi, std::uint32_t cbBmi, std::uint32_t offBits,
                          std::uint32_t cbBits, std::uint32_t usage) const {
  constexpr std::uint32_t kInfoHeader = 40;
  constexpr std::uint32_t kRgb = 0;
  constexpr std::uint32_t kBitFields = 3;
  constexpr std::uint32_t kPaletteIndices = 1;
  if (cbBmi == 0) return true;
  if (!Holds(offBmi, cbBmi, 1) || !Holds(offBits, cbBits, 1)) return false;
  const std::uint32_t headerSize = U32(offBmi);
  if (cbBmi < kInfoHeader || headerSize < kInfoHeader || headerSize > cbBmi) return false;
  const std::int64_t width = S32(offBmi + 4);
  const std::int64_t height = S32(offBmi + 8);
  const std::uint32_t bitCount = U16(offBmi + 14);
  const std::uint32_t compression = U32(offBmi + 16);
  const std::uint32_t colorsUsed = U32(offBmi + 32);
  const std::uint64_t rows = height < 0 ? -height : height;
  const auto pixelCap = static_cast<std::uint64_t>(limits::kMaxPicturePixels);
  if (width <= 0 || rows == 0 || bitCount > 32 ||
      static_cast<std::uint64_t>(width) * rows > pixelCap) {
    return false;
  }
  // A compressed picture (no bit count) has no colour table.
  std::uint64_t colors = colorsUsed;
  if (colors == 0 && bitCount >= 1 && bitCount <= 8) colors = std::uint64_t{1} << bitCount;
  const std::uint64_t colorBytes = usage == kPaletteIndices ? 2 : 4;
  const std::uint64_t masks = compression == kBitFields && headerSize == kInfoHeader ? 12 : 0;
  if (headerSize + masks + colors * colorBytes > cbBmi) return false;
  if (compression == kRgb || compression == kBitFields) {
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bitCount + 31) / 32 * 4;
    if (stride * rows > cbBits) return false;
  }
  return true;
}

// EMF+ records ride in comments after the "EMF+" mark; each is a type and
// flags, its size (at least its own 12 bytes of header) and its data's size.
bool TRecord::HoldsEmfPlusRecords() const {
  constexpr std::uint32_t kEmfPlusMark = 0x2B464D45;  // "EMF+"
  const std::uint64_t dataEnd = 12 + std::uint64_t{U32(8)};
  if (dataEnd < 16 || U32(12) != kEmfPlusMark) return true;
  std::uint64_t at = 16;
  while (at < dataEnd) {
    if (dataEnd - at < 12) return false;
    const std::uint32_t size = U32(at + 4);
    const std::uint32_t dataSize = U32(at + 8);
    if (size < 12 || size % 4 != 0 || size > dataEnd - at || dataSize > size - 12) return false;
    at += size;
  }
  return true;
}

// Whether what one record points to lies within it; its fixed fields do.
bool RecordHolds(std::uint32_t type, const TRecord& record) {
  switch (type) {
    case kEndOfFile:
      return record.Holds(record.U32(12), record.U32(8), 4);
    case 2: case 3: case 4: case 5: case kPolyLineTo:
      return record.Holds(28, record.U32(24), 8);
    case kPolyBezier16: case 86: case 87: case 88: case kPolyLineTo16:
      return record.Holds(28, record.U32(24), 4);
    case kPolyPolyline:
    case kPolyPolygon:
      return record.HoldsPolygons(8);
    case kPolyPolyline16:
    case kPolyPolygon16:
      return record.HoldsPolygons(4);
    case kPolyDraw:
      return record.Holds(28, record.U32(24), 9);  // a point and a kind each
    case kPolyDraw16:
      return record.Holds(28, record.U32(24), 5);
    case kCreatePalette:
      return record.Holds(16, record.U16(14), 4);
    case kSetPaletteEntries:
      return record.Holds(20, record.U32(16), 4);
    case kComment:
      return record.Holds(12, record.U32(8), 1) && record.HoldsEmfPlusRecords();
    case kFillRegion:
      return record.HoldsRegion(32, record.U32(24));
    case kFrameRegion:
      return record.HoldsRegion(40, record.U32(24));
    case kInvertRegion:
    case kPaintRegion:
      return record.HoldsRegion(28, record.U32(24));
    case kExtSelectClipRegion:
      // No region at all resets the clipping.
      return record.U32(8) == 0 || record.HoldsRegion(16, record.U32(8));
    case kBitBlt:
    case kStretchBlt:
      return record.HoldsBitmap(record.U32(84), record.U32(88), record.U32(92), record.U32(96),
                                record.U32(80));
    case kMaskBlt:
      return record.HoldsBitmap(record.U32(84), record.U32(88), record.U32(92), record.U32(96),
                                record.U32(80)) &&
             record.HoldsBitmap(record.U32(112), record.U32(116), record.U32(120),
                                record.U32(124), record.U32(108));
    case kPlgBlt:
      return record.HoldsBitmap(record.U32(96), record.U32(100), record.U32(104),
                                record.U32(108), record.U32(92)) &&
             record.HoldsBitmap(record.U32(124), record.U32(128), record.U32(132),
                                record.U32(136), record.U32(120));
    case kSetDiBitsToDevice:
    case kStretchDiBits:
      return record.HoldsBitmap(record.U32(48), record.U32(52), record.U32(56), record.U32(60),
                                record.U32(64));
    case kAlphaBlend:
    case kTransparentBlt:
      return record.HoldsBitmap(record.U32(84), record.U32(88), record.U32(92), record.U32(96),
                                record.U32(80));
    case kCreateMonoBrush:
    case kCreateDibPatternBrush:
      return record.HoldsBitmap(record.U32(16), record.U32(20), record.U32(24), record.U32(28),
                                record.U32(12));
    case kExtCreatePen:
      return record.Holds(52, record.U32(48), 4) &&
             record.HoldsBitmap(record.U32(12), record.U32(16), record.U32(20), record.U32(24), 0);
    case kExtTextOutA:
    case kExtTextOutW:
      return record.HoldsText(36, type == kExtTextOutW);
    case kPolyTextOutA:
    case kPolyTextOutW: {
      const std::uint32_t texts = record.U32(36);
      if (!record.Holds(40, texts, 40)) return false;
      for (std::uint32_t i = 0; i < texts; ++i) {
        if (!record.HoldsText(40 + std::size_t{i} * 40, type == kPolyTextOutW)) return false;
      }
      return true;
    }
    case kSmallTextOut: {
      const std::uint32_t options = record.U32(20);
      const std::uint64_t text = options & kNoRectangle ? 36 : 52;
      return record.Holds(text, record.U32(16), options & kSmallChars ? 1 : 2);
    }
    case kGradientFill: {
      const std::uint32_t vertices = record.U32(24);
      const std::uint32_t shapes = record.U32(28);
      const std::uint64_t shapeBytes = record.U32(32) == 2 ? 12 : 8;  // triangles or rectangles
      return record.Holds(36, vertices, 16) &&
             record.Holds(36 + std::uint64_t{vertices} * 16, shapes, shapeBytes);
    }
    case kCreateColorSpaceW:
      return record.Holds(608, record.U32(604), 1);
    default:
      return true;
  }
}

}  // namespace

bool EmfRecordsInBounds(std::span<const std::uint8_t> bytes) {
  std::size_t at = 0;
  bool first = true;
  while (bytes.size() - at >= 8) {
    const TRecord head(bytes.subspan(at, 8));
    const std::uint32_t type = head.U32(0);
    const std::uint32_t size = head.U32(4);
    if (size < 8 || size % 4 != 0 || size > bytes.size() - at) return false;
    if ((type == kHeader) != first) return false;
    const TRecord record(bytes.subspan(at, size));
    if (type <= kLastKnownRecord && size < kFixedLength[type]) return false;
    if (!RecordHolds(type, record)) return false;
    if (type == kEndOfFile) return true;
    first = false;
    at += size;
  }
  // The converter reads on until the end-of-file record.
  return false;
}

void ClearEmfDescription(std::span<std::uint8_t> bytes) {
  constexpr std::size_t kDescriptionLength = 60;
  constexpr std::size_t kDescriptionOffset = 64;
  for (std::size_t at = kDescriptionLength; at < kDescriptionOffset + 4; ++at) bytes[at] = 0;
}

}  // namespace qm::platform
