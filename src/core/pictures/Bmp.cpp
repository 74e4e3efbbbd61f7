// Bitmap files: the file and info headers checked against the file's size,
// the palette, and the rows copied into a top-first bitmap.
#include "core/pictures/Bmp.h"

#include <algorithm>
#include <cstring>

#include "core/ByteOrder.h"

namespace qm {
namespace {

// Translates between bitmap files and the top-first bitmap in memory, in both directions. Reading
// checks offsets and sizes against the length of the input before it touches the bytes there, then
// fills palette and rows, and ends with the first failure it meets. Writing builds the info
// header, palette and rows as one block, and the file form puts 14 bytes in front, whose pixel
// offset is worked out from fields of that block. Rows have the same padding on both sides, so
// they are copied whole and only their order is turned.
TFormatResult Damaged(const char* cause) {
  return TFormatResult::Failed(TFormatFailure::kDamaged, std::string("a bitmap file with ") + cause);
}

constexpr std::uint32_t kUncompressed = 0;

}  // namespace

TReadResult<TBitmap> LoadBmp(std::span<const std::uint8_t> bytes) {
  TBitmap bitmap;
  // The 54 bytes asked for here cover the fixed fields read below, the last of which starts at 46.
  if (bytes.size() < kBmpFileHeaderSize + 40 || bytes[0] != 'B' || bytes[1] != 'M')
    return Damaged("no bitmap file header");
  const std::uint32_t pixelOffset = Le32(bytes, 10);
  const std::uint32_t infoSize = Le32(bytes, kBmpFileHeaderSize);
  if (infoSize < 40 || infoSize > bytes.size() - kBmpFileHeaderSize)
    return Damaged("an info header this reader does not know");
  const auto width = static_cast<std::int32_t>(Le32(bytes, 18));
  const auto signedHeight = static_cast<std::int32_t>(Le32(bytes, 22));
  const int bits = Le16(bytes, 28);
  const std::uint32_t compression = Le32(bytes, 30);
  const std::uint32_t colorsUsed = Le32(bytes, 46);
  if (compression != kUncompressed) {
    return TFormatResult::Failed(TFormatFailure::kUnsupportedFormat,
                                 "a compressed bitmap file, which is not read");
  }
  // INT32_MIN has no positive counterpart, so the negation below would overflow.
  if (width <= 0 || signedHeight == 0 || signedHeight == INT32_MIN) return Damaged("no pixels");
  const bool topDown = signedHeight < 0;
  const std::int32_t height = topDown ? -signedHeight : signedHeight;
  // Both sides are positive by now, so Create can refuse only the format or the pixel count; the
  // bit depth tells which.
  if (!bitmap.Create(width, height, bits)) {
    return TFormatResult::Failed(bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32
                                     ? TFormatFailure::kTooLarge
                                     : TFormatFailure::kDamaged,
                                 "a bitmap file of an unknown pixel format, or too large");
  }

  if (bits <= 8) {
    // Zero colours used stands for the full palette of the depth, 16 entries at 4 bits; larger
    // numbers are capped at 256.
    const std::size_t entries =
        colorsUsed ? std::min<std::size_t>(colorsUsed, 256) : std::size_t{1} << bits;
    const std::size_t paletteAt = kBmpFileHeaderSize + infoSize;
    if (paletteAt + 4 * entries > bytes.size()) return Damaged("a palette cut short");
    for (std::size_t i = 0; i < entries; ++i) {
      const std::uint8_t* entry = &bytes[paletteAt + 4 * i];
      bitmap.Palette().push_back({entry[2], entry[1], entry[0], 0});
    }
  }
  const std::size_t stride = bitmap.Stride();
  // The offset is tested first so that the subtraction cannot wrap below zero.
  if (pixelOffset > bytes.size() ||
      stride * static_cast<std::size_t>(height) > bytes.size() - pixelOffset) {
    return Damaged("pixels cut short");
  }
  for (std::int32_t row = 0; row < height; ++row) {
    // In a bottom-up file of 3 rows, row 0 of the file goes to y = 2.
    const std::int32_t y = topDown ? row : height - 1 - row;
    std::memcpy(bitmap.Row(y), &bytes[pixelOffset + stride * static_cast<std::size_t>(row)],
                stride);
  }
  if (bits == 32) {
    // The fourth byte is unused in an uncompressed file: the pixels are opaque.
    for (std::int32_t y = 0; y < height; ++y) {
      for (std::int32_t x = 0; x < width; ++x) bitmap.Row(y)[4 * x + 3] = 0xFF;
    }
  }
  return bitmap;
}

std::vector<std::uint8_t> PackedDib(const TBitmap& bitmap) {
  constexpr std::uint32_t kInfoHeaderSize = 40;
  constexpr std::uint32_t kPixelsPerMetre = 3780;  // 96 per inch
  const int bits = bitmap.BitsPerPixel();
  const std::uint32_t colors =
      bitmap.HasPalette() ? static_cast<std::uint32_t>(bitmap.Palette().size()) : 0;
  std::vector<std::uint8_t> out;
  out.reserve(kInfoHeaderSize + colors * 4 + bitmap.ByteSize());
  PutLe32(out, kInfoHeaderSize);
  PutLe32(out, static_cast<std::uint32_t>(bitmap.Width()));
  // A positive height announces bottom-up rows, which the last loop delivers.
  PutLe32(out, static_cast<std::uint32_t>(bitmap.Height()));
  PutLe16(out, 1);
  PutLe16(out, static_cast<std::uint32_t>(bits));
  PutLe32(out, kUncompressed);
  PutLe32(out, static_cast<std::uint32_t>(bitmap.ByteSize()));
  PutLe32(out, kPixelsPerMetre);
  PutLe32(out, kPixelsPerMetre);
  PutLe32(out, colors);
  PutLe32(out, 0);
  for (const TPaletteEntry& entry : bitmap.HasPalette() ? bitmap.Palette()
                                                        : std::vector<TPaletteEntry>{}) {
    out.push_back(entry.blue);
    out.push_back(entry.green);
    out.push_back(entry.red);
    out.push_back(0);
  }
  // Our rows are padded as a bitmap file's are, only top first.
  for (std::int32_t y = bitmap.Height(); y-- > 0;) {
    const std::uint8_t* row = bitmap.Row(y);
    out.insert(out.end(), row, row + bitmap.Stride());
  }
  return out;
}

std::vector<std::uint8_t> SaveBmp(const TBitmap& bitmap) {
  const std::vector<std::uint8_t> dib = PackedDib(bitmap);
  // Header size and colour count come from bytes 0 and 32 of the block: 40 + 256 * 4 = 1064 for a
  // full 8-bit palette, so the pixels start at 1078 in the file.
  const std::uint32_t infoAndPalette = Le32(dib.data()) + Le32(dib.data() + 32) * 4;
  std::vector<std::uint8_t> out = {'B', 'M'};
  PutLe32(out, static_cast<std::uint32_t>(kBmpFileHeaderSize + dib.size()));
  PutLe32(out, 0);
  PutLe32(out, static_cast<std::uint32_t>(kBmpFileHeaderSize + infoAndPalette));
  out.insert(out.end(), dib.begin(), dib.end());
  return out;
}

}  // namespace qm
