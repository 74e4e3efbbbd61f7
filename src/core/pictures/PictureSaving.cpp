/*
 * Wraps a bitmap in a metafile by writing the records byte by byte. Both builders take the bitmap
 * as a packed DIB, stretch it over the target size and return nothing for an empty bitmap or a
 * side of 0 or less. The WMF path collects its records first, because the header before them
 * states their total length and the largest one. The EMF path works out its sizes up front and
 * writes straight through. The placeable header is shared with the function that adds one to an
 * existing metafile.
 */
#include "core/pictures/PictureSaving.h"

#include <algorithm>

#include "core/ByteOrder.h"
#include "core/pictures/Bmp.h"
#include "core/pictures/ColorReduction.h"

namespace qm {

namespace {

constexpr std::uint32_t kSourceCopy = 0x00CC0020;
constexpr std::int32_t kTwipsPerInch = 1440;
constexpr std::int32_t kMaxUnits = 32767;

// Sides and units per inch are divided by the same factor, so a side divided by unitsPerInch still
// gives about the same inches.
struct TWmfFrame {
  std::int32_t width = 0, height = 0;  // logical units
  std::int32_t unitsPerInch = kTwipsPerInch;
};

// Twips, or twips divided by the smallest whole factor that keeps both
// sides within 16 bits.
TWmfFrame WmfFrameOf(std::int32_t widthTwips, std::int32_t heightTwips) {
  // The division rounds up: a longest side of 32767 gives factor 1, while 40000 gives 2 and so
  // 20000 units at 720 per inch. The longest side must be at least 1, or the factor would be 0 and
  // divide below; both callers see to that.
  const std::int32_t largest = std::max(widthTwips, heightTwips);
  const std::int32_t factor = (largest + kMaxUnits - 1) / kMaxUnits;
  return {std::max(1, widthTwips / factor), std::max(1, heightTwips / factor),
          std::max(1, kTwipsPerInch / factor)};
}

std::vector<std::uint8_t> PlaceableHeader(const TWmfFrame& frame) {
  std::vector<std::uint8_t> out;
  PutLe32(out, kPlaceableMetafileKey);
  PutLe16(out, 0);  // handle
  PutLe16(out, 0);  // left, top
  PutLe16(out, 0);
  PutLe16(out, static_cast<std::uint32_t>(frame.width));
  PutLe16(out, static_cast<std::uint32_t>(frame.height));
  PutLe16(out, static_cast<std::uint32_t>(frame.unitsPerInch));
  PutLe32(out, 0);
  // The checksum is the exclusive-or of the ten 16-bit words written so far, so it has to come
  // last. With it the header is 22 bytes long.
  std::uint16_t checksum = 0;
  for (std::size_t at = 0; at < out.size(); at += 2) checksum ^= Le16(out.data() + at);
  PutLe16(out, checksum);
  return out;
}

// Sizes count 16-bit words, including two for the size itself and one for the function: SETMAPMODE
// with one parameter is 4, the closing record 3. `largest` gathers the maximum for the standard
// header.
void PutWmfRecord(std::vector<std::uint8_t>& out, std::uint16_t function,
                  std::initializer_list<std::uint16_t> words, std::uint32_t& largest) {
  const auto size = static_cast<std::uint32_t>(3 + words.size());
  PutLe32(out, size);
  PutLe16(out, function);
  for (const std::uint16_t word : words) PutLe16(out, word);
  largest = std::max(largest, size);
}

}  // namespace

std::vector<std::uint8_t> WmfOfBitmap(const TBitmap& bitmap, std::int32_t widthTwips,
                                      std::int32_t heightTwips) {
  if (bitmap.Empty() || widthTwips <= 0 || heightTwips <= 0) return {};
  const TWmfFrame frame = WmfFrameOf(widthTwips, heightTwips);
  const std::vector<std::uint8_t> dib = PackedDib(bitmap);
  std::vector<std::uint8_t> records;
  std::uint32_t largest = 0;
  constexpr std::uint16_t kAnisotropic = 8;
  PutWmfRecord(records, 0x0103, {kAnisotropic}, largest);  // SETMAPMODE
  PutWmfRecord(records, 0x020B, {0, 0}, largest);           // SETWINDOWORG
  // Parameters stand in the reverse order of the drawing call, hence height before width.
  PutWmfRecord(records, 0x020C,
               {static_cast<std::uint16_t>(frame.height), static_cast<std::uint16_t>(frame.width)},
               largest);  // SETWINDOWEXT
  // STRETCHDIB: raster operation, colour usage, source height, width, y,
  // x, destination height, width, y, x, then the bitmap.
  const auto stretchWords = static_cast<std::uint32_t>(3 + 2 + 9 + dib.size() / 2);
  PutLe32(records, stretchWords);
  PutLe16(records, 0x0F43);
  PutLe32(records, kSourceCopy);
  for (const std::int32_t value :
       {0, bitmap.Height(), bitmap.Width(), 0, 0, frame.height, frame.width, 0, 0})
    PutLe16(records, static_cast<std::uint32_t>(value));
  records.insert(records.end(), dib.begin(), dib.end());
  // The bitmap record does not go through PutWmfRecord, so its size has to be entered here.
  largest = std::max(largest, stretchWords);
  PutWmfRecord(records, 0x0000, {}, largest);  // EOF

  std::vector<std::uint8_t> out = PlaceableHeader(frame);
  constexpr std::uint32_t kHeaderWords = 9;
  PutLe16(out, 1);  // in memory
  PutLe16(out, kHeaderWords);
  PutLe16(out, 0x0300);
  // The length covers this header's nine words and the records, but not the placeable header.
  PutLe32(out, static_cast<std::uint32_t>(kHeaderWords + records.size() / 2));
  PutLe16(out, 0);  // objects
  PutLe32(out, largest);
  PutLe16(out, 0);
  out.insert(out.end(), records.begin(), records.end());
  return out;
}

std::vector<std::uint8_t> EmfOfBitmap(const TBitmap& bitmap, std::int32_t widthTwips,
                                      std::int32_t heightTwips) {
  if (bitmap.Empty() || widthTwips <= 0 || heightTwips <= 0) return {};
  constexpr std::uint32_t kHeaderSize = 108;
  constexpr std::uint32_t kStretchFixed = 80;
  constexpr std::uint32_t kEofSize = 20;
  // The reference device: an A4 page at 96 pixels per inch.
  constexpr std::int32_t kDeviceWidth = 794, kDeviceHeight = 1123;
  constexpr std::int32_t kDeviceWidthMm = 210, kDeviceHeightMm = 297;
  // A pixel at 96 per inch is 15 twips, and adding 7 rounds to the nearest: 22 twips give 1 pixel,
  // 23 give 2, 1440 give 96.
  const std::int32_t pixelsWide = std::max(1, (widthTwips + 7) / 15);
  const std::int32_t pixelsHigh = std::max(1, (heightTwips + 7) / 15);
  const std::vector<std::uint8_t> dib = PackedDib(bitmap);
  // The bits begin after the info header and a colour table of 4 bytes an entry. The count is read
  // at offset 32, so the DIB has to state it there: a 40-byte header with 256 colours gives 1064.
  const std::uint32_t infoSize = Le32(dib.data()) + Le32(dib.data() + 32) * 4;
  const auto bitsSize = static_cast<std::uint32_t>(dib.size()) - infoSize;
  const std::uint32_t stretchSize = kStretchFixed + static_cast<std::uint32_t>(dib.size());
  const std::uint32_t total = kHeaderSize + stretchSize + kEofSize;
  const auto put32 = [](std::vector<std::uint8_t>& out, std::int64_t value) {
    PutLe32(out, static_cast<std::uint32_t>(value));
  };
  std::vector<std::uint8_t> out;
  put32(out, 1);  // EMR_HEADER
  put32(out, kHeaderSize);
  for (const std::int32_t side : {0, 0, pixelsWide - 1, pixelsHigh - 1}) put32(out, side);
  // The frame in hundredths of a millimetre.
  put32(out, 0);
  put32(out, 0);
  // Widened first, as the product passes 32 bits from about 845,000 twips on; 1440 twips give
  // 2540.
  put32(out, std::int64_t{widthTwips} * 2540 / kTwipsPerInch);
  put32(out, std::int64_t{heightTwips} * 2540 / kTwipsPerInch);
  put32(out, kEmfSignature);
  put32(out, 0x10000);
  put32(out, total);
  put32(out, 3);  // records
  PutLe16(out, 1);  // handles
  PutLe16(out, 0);
  put32(out, 0);  // description
  put32(out, 0);
  put32(out, 0);  // palette entries
  for (const std::int32_t value : {kDeviceWidth, kDeviceHeight, kDeviceWidthMm, kDeviceHeightMm})
    put32(out, value);
  put32(out, 0);  // pixel format
  put32(out, 0);
  put32(out, 0);  // OpenGL
  put32(out, kDeviceWidthMm * 1000);
  put32(out, kDeviceHeightMm * 1000);

  put32(out, 81);  // EMR_STRETCHDIBITS
  put32(out, stretchSize);
  for (const std::int32_t side : {0, 0, pixelsWide - 1, pixelsHigh - 1}) put32(out, side);
  for (const std::int32_t value : {0, 0, 0, 0, bitmap.Width(), bitmap.Height()}) put32(out, value);
  // Both offsets count from the start of this record, whose fixed part is 80 bytes.
  put32(out, kStretchFixed);
  put32(out, infoSize);
  put32(out, kStretchFixed + infoSize);
  put32(out, bitsSize);
  put32(out, 0);  // RGB colours
  put32(out, kSourceCopy);
  put32(out, pixelsWide);
  put32(out, pixelsHigh);
  out.insert(out.end(), dib.begin(), dib.end());

  put32(out, 14);  // EMR_EOF
  put32(out, kEofSize);
  put32(out, 0);
  put32(out, 16);
  put32(out, kEofSize);
  return out;
}

std::vector<std::uint8_t> WithPlaceableHeader(std::vector<std::uint8_t> metafile,
                                              std::int32_t widthTwips, std::int32_t heightTwips) {
  if (metafile.size() >= 4 && Le32(metafile.data()) == kPlaceableMetafileKey) return metafile;
  // The sides are raised to 1 because WmfFrameOf would divide by 0 for an empty size.
  std::vector<std::uint8_t> out =
      PlaceableHeader(WmfFrameOf(std::max(1, widthTwips), std::max(1, heightTwips)));
  out.insert(out.end(), metafile.begin(), metafile.end());
  return out;
}

}  // namespace qm
